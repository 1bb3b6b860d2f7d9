#pragma once
#include "TextEncoder.h"

#include <string_view>

namespace kontrola::paradoxwriter {

// Stores one value in a record the way Paradox does: numbers big-endian with
// the sign bit flipped (negative floating point values fully inverted), so
// that all zero bytes mean null.
class FieldEncoder {
public:
    explicit FieldEncoder(const TextEncoder& text) : text_(text) {}
    // `out` has `width` bytes, all zero; `size` is the header's size byte.
    void encode(char type, int size, int width, std::string_view value, unsigned char* out) const;

private:
    const TextEncoder& text_;
};

} // namespace kontrola::paradoxwriter
