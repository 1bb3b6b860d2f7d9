#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace kontrola::engine {

// The bytes of one Paradox file: an open file, read with positioned reads
// (opened read-only, never locked), or a buffer in memory the caller keeps alive.
class ParadoxSource {
public:
    // Error naming the file when it cannot be opened.
    static ParadoxSource openFile(const std::filesystem::path& file);
    ParadoxSource(std::span<const unsigned char> bytes, std::string name);
    ~ParadoxSource();
    ParadoxSource(ParadoxSource&& other) noexcept;
    ParadoxSource& operator=(ParadoxSource&&) = delete;
    ParadoxSource(const ParadoxSource&) = delete;
    ParadoxSource& operator=(const ParadoxSource&) = delete;

    const std::string& name() const { return name_; }
    std::uint64_t size() const { return size_; }
    // Reads exactly `length` bytes at `offset` into `out`; Error when the
    // file is shorter or the read fails.
    void read(std::uint64_t offset, std::size_t length, unsigned char* out) const;

private:
    ParadoxSource() = default;

    std::string name_;
    int fd_ = -1;
    std::span<const unsigned char> memory_;
    std::uint64_t size_ = 0;
};

} // namespace kontrola::engine
