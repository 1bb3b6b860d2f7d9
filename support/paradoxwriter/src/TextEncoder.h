#pragma once
#include <string>
#include <string_view>

namespace kontrola::paradoxwriter {

// UTF-8 text to the bytes of a code page (ICU).
class TextEncoder {
public:
    explicit TextEncoder(int codePage);
    // std::invalid_argument for a character the code page lacks.
    std::string encode(std::string_view utf8) const;

private:
    std::string converterName_;
};

} // namespace kontrola::paradoxwriter
