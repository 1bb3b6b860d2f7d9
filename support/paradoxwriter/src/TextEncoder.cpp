/*
 * Converts UTF-8 to a code page through ICU, failing rather than losing text. The constructor only
 * proves that a converter exists and keeps its name; encode opens fresh converters on each call,
 * so no conversion state carries over.
 */
#include "TextEncoder.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kontrola::paradoxwriter {

namespace {
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;
} // namespace

// Code page 0 falls back to 1250, giving the converter name "cp1250".
TextEncoder::TextEncoder(int codePage)
    : converterName_("cp" + std::to_string(codePage == 0 ? 1250 : codePage))
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr probe(ucnv_open(converterName_.c_str(), &status));
    if (U_FAILURE(status))
        throw std::invalid_argument("no converter for code page " + std::to_string(codePage));
}

std::string TextEncoder::encode(std::string_view utf8) const
{
    // ICU calls do nothing once status holds a failure, so the single check after the conversion
    // also covers the opens and callbacks.
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr target(ucnv_open(converterName_.c_str(), &status));
    ConverterPtr source(ucnv_open("UTF-8", &status));
    // Refuse characters the code page lacks instead of writing a substitute.
    ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Malformed UTF-8 stops the conversion as well.
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::vector<char> out(utf8.size() * 4 + 16);
    char* outPtr = out.data();
    const char* inPtr = utf8.data();
    ucnv_convertEx(target.get(), source.get(), &outPtr, out.data() + out.size(), &inPtr,
                   utf8.data() + utf8.size(), nullptr, nullptr, nullptr, nullptr, true, true, &status);
    if (U_FAILURE(status))
        throw std::invalid_argument("text \"" + std::string(utf8) + "\" cannot be written in " + converterName_);
    return std::string(out.data(), outPtr);
}

} // namespace kontrola::paradoxwriter
