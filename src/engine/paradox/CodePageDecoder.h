#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <string>

struct UConverter;

namespace kontrola::engine {

// Decodes text of a Windows/DOS code page to UTF-8 with ICU. Single-byte code
// pages go through a 256-entry table built once; multibyte ones through the
// converter. A byte the code page does not map becomes U+FFFD.
class CodePageDecoder {
public:
    // nullptr when ICU knows no such code page.
    static std::unique_ptr<CodePageDecoder> create(int codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    int codePage() const { return codePage_; }
    // Appends the UTF-8 text of `length` bytes at `bytes` to `out`.
    void append(const unsigned char* bytes, std::size_t length, std::string& out) const;

private:
    struct Utf8 {
        char bytes[3];
        unsigned char length;
    };

    explicit CodePageDecoder(int codePage);
    // Writes the UTF-8 of a byte through the table at `o` (three bytes of
    // room); returns where it ends.
    char* putMapped(unsigned char byte, char* o) const
    {
        const Utf8& u = table_[byte];
        o[0] = u.bytes[0];
        o[1] = u.bytes[1];
        o[2] = u.bytes[2];
        return o + u.length;
    }
    void appendLong(const unsigned char* bytes, std::size_t length, std::string& out) const;
    void appendMultibyte(const unsigned char* bytes, std::size_t length, std::string& out) const;

    int codePage_;
    UConverter* converter_ = nullptr; // multibyte only
    std::array<Utf8, 256> table_{};
    bool asciiSame_ = false; // bytes below 0x80 are ASCII
};

} // namespace kontrola::engine
