/*
 * Converts one field value from UTF-8 text to the bytes it has in a table record. encode() picks
 * the conversion by type letter: a parser checks the text and yields a number or a byte string,
 * and a put function writes it to the caller's slot. Values that do not parse or fit end in bad(),
 * which throws std::invalid_argument. The slot must arrive zeroed, since short text and the end of
 * a blob field are not padded here.
 */
#include "FieldEncoder.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kontrola::paradoxwriter {

namespace {

[[noreturn]] void bad(char type, std::string_view value)
{
    throw std::invalid_argument(std::string("value \"") + std::string(value) + "\" does not fit a field of type " + type);
}

void putBigEndian(std::uint64_t bits, int bytes, unsigned char* out)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(bits & 0xFF);
        bits >>= 8;
    }
}

std::int64_t parseInteger(char type, std::string_view value, std::int64_t low, std::int64_t high)
{
    std::int64_t v = 0;
    // from_chars stops at the first character it cannot use, so the comparison of `end` is what
    // rejects "12x". It takes no leading blank or plus sign either.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || end != value.data() + value.size() || v < low || v > high)
        bad(type, value);
    return v;
}

// Flipping the sign bit makes unsigned byte order follow numeric order. In two bytes, 17 becomes
// 80 11 and -1 becomes 7F FF.
void putSignedInteger(std::int64_t v, int bytes, unsigned char* out)
{
    const std::uint64_t signBit = std::uint64_t{1} << (bytes * 8 - 1);
    // Shifting a 64-bit value by 64 is undefined, hence the separate case for 8 bytes.
    const std::uint64_t mask = bytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bytes * 8)) - 1;
    putBigEndian((static_cast<std::uint64_t>(v) & mask) ^ signBit, bytes, out);
}

void putDouble(double d, unsigned char* out)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // The bits of a negative double grow with its magnitude, so inverting them all reverses that
    // order; a positive one only gets its top bit set. -1.0 then starts with 40 0F, 0 with 80 00
    // and 1.0 with BF F0, which sorts correctly byte by byte.
    if (bits >> 63)
        bits = ~bits;
    else
        bits ^= std::uint64_t{1} << 63;
    putBigEndian(bits, 8, out);
}

double parseDouble(char type, std::string_view value)
{
    double d = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), d);
    if (ec != std::errc() || end != value.data() + value.size())
        bad(type, value);
    return d;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as the last months of the previous year, which puts the leap day
    // at the end.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Paradox counts days from 0001-01-01, which is day 1.
std::int64_t paradoxDay(char type, std::string_view value)
{
    int y = 0, m = 0, d = 0, n = 0;
    const std::string text(value.substr(0, 10));
    // %n does not count in sscanf's result, so three matches plus n == 10 mean that the date
    // filled all ten characters; "2024-2-3" stops at 8.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &n) != 3 || n != 10 || m < 1 || m > 12 || d < 1 || d > 31)
        bad(type, value);
    // 1970-01-01 gives 0 + 719162 + 1 = 719163.
    return daysFromCivil(y, m, d) - daysFromCivil(1, 1, 1) + 1;
}

std::int64_t millisOfDay(char type, std::string_view value)
{
    int h = 0, mi = 0, s = 0, ms = 0, n = 0;
    const std::string text(value);
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &mi, &s, &n) != 3 || h > 23 || mi > 59 || s > 59)
        bad(type, value);
    if (static_cast<std::size_t>(n) != text.size()) {
        // ".5" is 500 ms: up to three digits of a second.
        const std::string fraction = text.substr(static_cast<std::size_t>(n));
        if (fraction.size() < 2 || fraction.size() > 4 || fraction[0] != '.'
            || fraction.find_first_not_of("0123456789", 1) != std::string::npos)
            bad(type, value);
        // Zeros are appended before the cut to three digits, so "5" becomes "500" and "25" becomes
        // "250". 10:30:05.5 comes out as 37,805,500.
        ms = std::stoi((fraction.substr(1) + "00").substr(0, 3));
    }
    return ((h * 60 + mi) * 60 + s) * 1000LL + ms;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string fromHex(char type, std::string_view value)
{
    if (value.size() % 2)
        bad(type, value);
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); i += 2) {
        const int hi = hexDigit(value[i]), lo = hexDigit(value[i + 1]);
        if (hi < 0 || lo < 0)
            bad(type, value);
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

// BCD: a byte of sign (0x80 when positive), 0x40 and the number of decimals,
// then 32 digits as nibbles; a negative value has every digit nibble inverted.
void putBcd(int decimals, std::string_view value, unsigned char* out)
{
    bool negative = false;
    std::string_view v = value;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    const auto dot = v.find('.');
    std::string whole(v.substr(0, dot));
    std::string fraction(dot == std::string_view::npos ? std::string_view() : v.substr(dot + 1));
    if (whole.empty() && fraction.empty())
        bad('#', value);
    for (char c : whole + fraction)
        if (c < '0' || c > '9')
            bad('#', value);
    // Has to come before the padding: the lengths are unsigned, and a part that is too long would
    // make the subtractions below wrap to huge counts. Leading zeros count as digits.
    if (static_cast<int>(fraction.size()) > decimals || static_cast<int>(whole.size()) > 32 - decimals)
        bad('#', value);
    fraction.append(decimals - fraction.size(), '0');
    const std::string digits = std::string(32 - decimals - whole.size(), '0') + whole + fraction;
    // 12.5 with 2 decimals is stored as C2, fourteen 00 bytes, 12 50; -12.5 as 42, fourteen FF
    // bytes, ED AF.
    out[0] = static_cast<unsigned char>((negative ? 0x00 : 0x80) | 0x40 | decimals);
    for (int i = 0; i < 16; ++i) {
        int hi = digits[2 * i] - '0', lo = digits[2 * i + 1] - '0';
        if (negative) {
            hi = 15 - hi;
            lo = 15 - lo;
        }
        out[1 + i] = static_cast<unsigned char>(hi * 16 + lo);
    }
}

void putBlob(const std::string& data, int width, unsigned char* out)
{
    // ParadoxWriter::addField() accepts no blob size below 10, so this does not go negative. With
    // width 20 and 25 bytes of data, the first 10 are stored and the length still says 25.
    const std::size_t inline_ = static_cast<std::size_t>(width - 10);
    std::memcpy(out, data.data(), std::min(inline_, data.size()));
    // The 10 bytes after the inline part are little-endian: .MB offset and
    // index (0 when all of it is inline), length, modification number.
    const std::uint32_t offset = data.size() <= inline_ ? 0 : 0x10FF;
    const auto length = static_cast<std::uint32_t>(data.size());
    unsigned char* tail = out + inline_;
    for (int i = 0; i < 4; ++i) {
        tail[i] = static_cast<unsigned char>(offset >> (8 * i));
        tail[4 + i] = static_cast<unsigned char>(length >> (8 * i));
    }
    tail[8] = 1;
}

} // namespace

void FieldEncoder::encode(char type, int size, int width, std::string_view value, unsigned char* out) const
{
    switch (type) {
    case 'A': {
        // The limit applies to encoded bytes: "č" takes two bytes in UTF-8 but one in code page
        // 1250.
        const std::string bytes = text_.encode(value);
        if (bytes.size() > static_cast<std::size_t>(width))
            bad(type, value);
        std::memcpy(out, bytes.data(), bytes.size());
        return;
    }
    // The lowest value of the type is refused because flipping its sign bit leaves only zero
    // bytes, which mean null.
    case 'S': putSignedInteger(parseInteger(type, value, INT16_MIN + 1, INT16_MAX), 2, out); return;
    case 'I':
    case '+': putSignedInteger(parseInteger(type, value, INT32_MIN + 1, INT32_MAX), 4, out); return;
    case 'N':
    case '$': putDouble(parseDouble(type, value), out); return;
    case 'D': {
        // paradoxDay() looks at the first ten characters only, so trailing text must be caught
        // here.
        if (value.size() != 10)
            bad(type, value);
        putSignedInteger(paradoxDay(type, value), 4, out);
        return;
    }
    case 'T': putSignedInteger(millisOfDay(type, value), 4, out); return;
    case '@': {
        // The length is tested first so that value[10] and substr(11) are valid.
        if (value.size() < 19 || value[10] != 'T')
            bad(type, value);
        // Milliseconds since the day before day 1: 1970-01-01T00:00:01 gives 719163 * 86,400,000 +
        // 1000 = 62,135,683,201,000, far below 2^53 and therefore exact in a double.
        const double ms = static_cast<double>(paradoxDay(type, value.substr(0, 10))) * 86400000.0
            + static_cast<double>(millisOfDay(type, value.substr(11)));
        putDouble(ms, out);
        return;
    }
    case 'L':
        // The high bit keeps False distinct from null.
        if (value == "True" || value == "true")
            out[0] = 0x81;
        else if (value == "False" || value == "false")
            out[0] = 0x80;
        else
            bad(type, value);
        return;
    case '#': putBcd(size, value, out); return;
    case 'M':
    case 'F': putBlob(text_.encode(value), width, out); return;
    case 'B':
    case 'G':
    case 'O': putBlob(fromHex(type, value), width, out); return;
    case 'Y': {
        const std::string bytes = fromHex(type, value);
        if (bytes.size() > static_cast<std::size_t>(width))
            bad(type, value);
        std::memcpy(out, bytes.data(), bytes.size());
        return;
    }
    default: bad(type, value);
    }
}

} // namespace kontrola::paradoxwriter
