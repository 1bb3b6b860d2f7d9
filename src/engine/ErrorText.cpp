#include "engine/ErrorText.h"

#include <new>

namespace kontrola::engine {

std::string errorBoxText(const std::string& message)
{
    if (message.empty())
        return message;
    // Compared as a byte: the last byte of a UTF-8 sequence is always above 0x7F.
    if (static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

std::string failureMessage(const std::exception& failure)
{
    return dynamic_cast<const std::bad_alloc*>(&failure) ? "Out of memory" : failure.what();
}

} // namespace kontrola::engine
