#pragma once
#include "engine/EngineConfig.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace kontrola::engine {

// Turns a path written on Windows into a local one: "X:\A\B" becomes the
// mapped directory of drive X followed by A/B; backslashes become slashes;
// a component that does not exist with its exact case is matched ignoring
// case. A native absolute path passes unchanged (with the same case matching);
// a relative path is taken from the working directory. An unmapped drive
// resolves to nothing; once a component is missing, the rest is kept as
// written. Something that exists but cannot be used on the way (a drive
// mapped to a file or to a symbolic-link loop, a folder that may not be
// listed or entered) is an Error naming the path and the reason, never
// taken for a missing path.
std::optional<std::filesystem::path> resolveLocalPath(std::string_view path, const DriveMap& drives);

// Finds `name` inside `directory`, exactly or else ignoring case; nothing
// when it is not there. Error when the directory cannot be searched.
std::optional<std::filesystem::path> findInDirectory(const std::filesystem::path& directory, std::string_view name);

// The local directory a data path stands for, ready to be entered; Error
// naming the path and the reason when it is no directory that can be entered.
std::filesystem::path resolveDirectory(std::string_view path, const DriveMap& drives);

// True when something other than a directory stands at the path: a regular
// file, or a special file or a dangling link that opening will refuse with
// its reason. False when nothing does (or the drive is not mapped) or a
// directory does. Error when the path cannot be examined (see resolveLocalPath).
bool fileExists(std::string_view path, const DriveMap& drives);

} // namespace kontrola::engine
