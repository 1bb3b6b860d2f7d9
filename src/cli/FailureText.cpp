#include "cli/FailureText.h"

#include "engine/Error.h"
#include "engine/ErrorText.h"

#include <cerrno>
#include <cstring>

#include <cstdio>

namespace kontrola::cli {

std::string failureText(const std::string& message)
{
    return engine::errorBoxText(message) + '\n';
}

std::string companyFailureText(std::string_view company, const std::string& message)
{
    std::string text;
    if (!company.empty()) {
        text += "Pod: ";
        text += company;
        text += " <---> ";
    }
    return text + failureText(message);
}

void flushStandardOutput()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw engine::Error(std::string("Cannot write the report: ") + std::strerror(errno));
}

void printToStandardError(const std::string& text)
{
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace kontrola::cli
