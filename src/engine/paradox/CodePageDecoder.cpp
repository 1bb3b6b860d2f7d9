#include "engine/paradox/CodePageDecoder.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kontrola::engine {

namespace {

UConverter* openConverter(int codePage)
{
    for (const char* prefix : {"cp", "windows-", "ibm-"}) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* c = ucnv_open((prefix + std::to_string(codePage)).c_str(), &status);
        if (U_SUCCESS(status) && c)
            return c;
        if (c)
            ucnv_close(c);
    }
    return nullptr;
}

void putUtf8(UChar32 c, char* out, unsigned char& length)
{
    std::int32_t i = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(out), i, 3, c, error);
    length = static_cast<unsigned char>(i);
    if (error) {
        out[0] = '\xEF', out[1] = '\xBF', out[2] = '\xBD';
        length = 3;
    }
}

} // namespace

CodePageDecoder::CodePageDecoder(int codePage) : codePage_(codePage) {}

CodePageDecoder::~CodePageDecoder()
{
    if (converter_)
        ucnv_close(converter_);
}

std::unique_ptr<CodePageDecoder> CodePageDecoder::create(int codePage)
{
    if (codePage <= 0)
        return nullptr;
    UConverter* converter = openConverter(codePage);
    if (!converter)
        return nullptr;
    std::unique_ptr<CodePageDecoder> decoder(new CodePageDecoder(codePage));
    UErrorCode status = U_ZERO_ERROR;
    // Unmapped bytes must surface as U+FFFD, not as a substitute control character.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (ucnv_getMaxCharSize(converter) > 1) {
        decoder->converter_ = converter;
        return decoder;
    }
    decoder->asciiSame_ = true;
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        UChar out[4];
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        const std::int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &status);
        UChar32 c = 0xFFFD;
        if (U_SUCCESS(status) && n == 1 && !U16_IS_SURROGATE(out[0]))
            c = out[0];
        // ICU maps the holes of the Windows code pages (0x81 in 1250, ...)
        // to C1 controls; no table holds those as text, so they count as unmapped.
        if (b >= 0x80 && c >= 0x80 && c <= 0x9F)
            c = 0xFFFD;
        putUtf8(c, decoder->table_[b].bytes, decoder->table_[b].length);
        if (b < 0x80 && c != b)
            decoder->asciiSame_ = false;
    }
    ucnv_close(converter);
    return decoder;
}

namespace {

constexpr std::uint64_t highBits = 0x8080808080808080ULL;
// Texts up to this size are decoded on the stack and appended in one piece.
constexpr std::size_t shortText = 256;

} // namespace

void CodePageDecoder::append(const unsigned char* bytes, std::size_t length, std::string& out) const
{
    if (converter_) {
        appendMultibyte(bytes, length, out);
        return;
    }
    if (!asciiSame_ || length > shortText) {
        appendLong(bytes, length, out);
        return;
    }
    // Runs of ASCII eight bytes at a time (a word with a byte of the upper
    // half still gives the bytes before it), the rest through the table.
    char decoded[shortText * 3 + 8];
    char* o = decoded;
    std::size_t i = 0;
    while (i < length) {
        while (i + 8 <= length) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            std::memcpy(o, &word, 8);
            const std::uint64_t upper = word & highBits;
            const std::size_t taken = upper ? static_cast<std::size_t>(__builtin_ctzll(upper) / 8) : 8;
            o += taken;
            i += taken;
            if (taken < 8)
                break;
        }
        while (i < length && bytes[i] < 0x80)
            *o++ = static_cast<char>(bytes[i++]);
        if (i == length)
            break;
        o = putMapped(bytes[i++], o);
    }
    out.append(decoded, static_cast<std::size_t>(o - decoded));
}

void CodePageDecoder::appendLong(const unsigned char* bytes, std::size_t length, std::string& out) const
{
    const std::size_t start = out.size();
    out.resize(start + length * 3);
    char* o = out.data() + start;
    std::size_t i = 0;
    while (i < length) {
        if (asciiSame_) {
            while (i < length && bytes[i] < 0x80)
                *o++ = static_cast<char>(bytes[i++]);
            if (i == length)
                break;
        }
        o = putMapped(bytes[i++], o);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

void CodePageDecoder::appendMultibyte(const unsigned char* bytes, std::size_t length, std::string& out) const
{
    // Byte by byte with a stop at every unmapped sequence, so that each bad
    // sequence becomes one U+FFFD and the rest of the text survives.
    UConverter* c = converter_;
    ucnv_reset(c);
    std::vector<UChar> units(2 * length + 8); // room for surrogate pairs and one-to-many mappings
    const char* in = reinterpret_cast<const char*>(bytes);
    const char* end = in + length;
    while (in < end) {
        UErrorCode status = U_ZERO_ERROR;
        UChar* target = units.data();
        const char* before = in;
        ucnv_toUnicode(c, &target, units.data() + units.size(), &in, end, nullptr, true, &status);
        for (UChar* u = units.data(); u < target; ++u) {
            UChar32 cp = *u;
            if (U16_IS_LEAD(*u) && u + 1 < target && U16_IS_TRAIL(u[1])) {
                cp = U16_GET_SUPPLEMENTARY(*u, u[1]);
                ++u;
            } else if (U16_IS_SURROGATE(*u)) {
                cp = 0xFFFD;
            }
            char buf[4];
            std::int32_t n = 0;
            UBool error = false;
            U8_APPEND(reinterpret_cast<std::uint8_t*>(buf), n, 4, cp, error);
            (void)error; // a UTF-16 code point always fits in four bytes
            out.append(buf, static_cast<std::size_t>(n));
        }
        if (U_FAILURE(status)) {
            out.append("\xEF\xBF\xBD");
            ucnv_reset(c);
            if (in == before)
                ++in;
        }
    }
}

} // namespace kontrola::engine
