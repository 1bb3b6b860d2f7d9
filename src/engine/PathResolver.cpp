#include "engine/PathResolver.h"

#include "engine/Error.h"
#include "engine/ParamLine.h"

#include <unistd.h>

#include <cctype>
#include <vector>

namespace kontrola::engine {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> splitComponents(std::string_view path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

bool startsWithDrive(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

} // namespace

std::optional<fs::path> findInDirectory(const fs::path& directory, std::string_view name)
{
    std::error_code ec;
    const fs::path exact = directory / fs::path(std::string(name));
    if (fs::exists(fs::symlink_status(exact, ec)))
        return exact;
    fs::directory_iterator it(directory, ec);
    if (ec)
        return std::nullopt;
    for (const auto& entry : it) {
        const std::string entryName = entry.path().filename().string();
        if (equalsIgnoreAsciiCase(entryName, name))
            return entry.path();
    }
    return std::nullopt;
}

std::optional<fs::path> resolveLocalPath(std::string_view path, const DriveMap& drives)
{
    fs::path base;
    std::string_view rest = path;
    if (startsWithDrive(path)) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        const auto drive = drives.find(letter);
        if (drive == drives.end())
            return std::nullopt;
        base = drive->second;
        rest = path.substr(2);
    } else if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        base = "/";
    } else {
        std::error_code ec;
        base = fs::current_path(ec);
        if (ec)
            return std::nullopt;
    }

    // Walk down one component at a time so that each can be matched ignoring
    // case; once a component is missing the rest is kept as written.
    bool found = true;
    for (const auto& part : splitComponents(rest)) {
        if (part == ".")
            continue;
        if (part == "..") {
            base = base.parent_path();
            continue;
        }
        if (found) {
            if (auto match = findInDirectory(base, part)) {
                base = *match;
                continue;
            }
            found = false;
        }
        base /= part;
    }
    return base;
}

fs::path resolveDirectory(std::string_view path, const DriveMap& drives)
{
    const std::string text(path);
    const auto local = resolveLocalPath(path, drives);
    if (!local)
        throw Error("Cannot change to the directory " + text + ": the drive " + text.substr(0, 2) + " is not mapped");
    std::error_code ec;
    if (!fs::is_directory(*local, ec))
        throw Error("Cannot change to the directory " + text + ": " + local->string()
            + (fs::exists(*local, ec) ? " is not a directory" : " does not exist"));
    if (::access(local->c_str(), X_OK) != 0)
        throw Error("Cannot change to the directory " + text + ": " + local->string() + " cannot be entered");
    return *local;
}

bool fileExists(std::string_view path, const DriveMap& drives)
{
    const auto local = resolveLocalPath(path, drives);
    std::error_code ec;
    return local && fs::is_regular_file(*local, ec);
}

} // namespace kontrola::engine
