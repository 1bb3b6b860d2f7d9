#include "engine/paradox/ParadoxStandardDriver.h"

#include "engine/Error.h"
#include "engine/ParamLine.h"
#include "engine/PathResolver.h"
#include "engine/paradox/ParadoxConnection.h"

#include <charconv>
#include <system_error>

namespace kontrola::engine {

namespace {

int aliasCodePage(const ConnectRequest& request)
{
    const Param* p = findParam(request.params, "CODE PAGE");
    if (!p || p->value.empty())
        return 0;
    int codePage = 0;
    const auto [end, ec] = std::from_chars(p->value.data(), p->value.data() + p->value.size(), codePage);
    if (ec != std::errc() || end != p->value.data() + p->value.size() || codePage <= 0 || codePage > 65535)
        throw Error("Alias " + request.aliasName + ": CODE PAGE \"" + p->value + "\" is not a code page number");
    return codePage;
}

} // namespace

std::unique_ptr<Connection> ParadoxStandardDriver::connect(const ConnectRequest& request)
{
    const Param* pathParam = findParam(request.params, "PATH");
    const std::string path = pathParam ? pathParam->value : std::string();
    std::filesystem::path directory;
    if (path.empty()) {
        std::error_code ec;
        directory = std::filesystem::current_path(ec);
        if (ec)
            throw Error("Alias " + request.aliasName + ": the working directory cannot be read: " + ec.message());
    } else {
        const auto resolved = resolveLocalPath(path, request.drives);
        if (!resolved)
            throw Error("Alias " + request.aliasName + ": path " + path + " does not exist");
        directory = *resolved;
    }
    std::error_code ec;
    if (!std::filesystem::exists(directory, ec))
        throw Error("Alias " + request.aliasName + ": path " + path + " does not exist");
    if (!std::filesystem::is_directory(directory, ec))
        throw Error("Alias " + request.aliasName + ": path " + (path.empty() ? directory.string() : path)
                    + " is not a directory");
    ParadoxOpenOptions options;
    options.forcedCodePage = aliasCodePage(request);
    if (request.defaultCodePage > 0)
        options.fallbackCodePage = request.defaultCodePage;
    return std::make_unique<ParadoxConnection>(std::move(directory), options);
}

std::unique_ptr<Driver> makeParadoxDriver()
{
    return std::make_unique<ParadoxStandardDriver>();
}

} // namespace kontrola::engine
