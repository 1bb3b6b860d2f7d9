#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::aliases {

// The line rules that alias parameter lines are tested against.
bool isParadoxLine(std::string_view line);
bool isServerLine(std::string_view line);
bool isPathLine(std::string_view line);
// The data path of a path line: from the sixth character on, at most 255 characters.
std::string pathLineValue(std::string_view line);

// What one scan of an alias's lines finds.
struct AliasScan {
    bool found = false;   // the alias has at least one line
    bool paradox = false;
    bool server = false;
    std::string dataPath; // of the last path line
};

AliasScan scanAliasLines(const std::vector<std::string>& lines);

} // namespace kontrola::aliases
