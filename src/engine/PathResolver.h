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
// resolves to nothing.
std::optional<std::filesystem::path> resolveLocalPath(std::string_view path, const DriveMap& drives);

// Finds `name` inside `directory`, exactly or else ignoring case.
std::optional<std::filesystem::path> findInDirectory(const std::filesystem::path& directory, std::string_view name);

// The local directory a data path stands for, ready to be entered; Error
// naming the path when it is no directory that can be entered.
std::filesystem::path resolveDirectory(std::string_view path, const DriveMap& drives);

// True only for an existing regular file (never a directory).
bool fileExists(std::string_view path, const DriveMap& drives);

} // namespace kontrola::engine
