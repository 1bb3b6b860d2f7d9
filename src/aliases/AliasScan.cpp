/*
 * Reduces an alias's parameter lines to a few flags and a data path, testing each line against
 * every rule in one pass. Flags only ever turn on, while a later path line replaces the path found
 * before.
 */
#include "aliases/AliasScan.h"

#include "engine/ParamLine.h"

namespace kontrola::aliases {

namespace {
constexpr std::size_t maxDataPath = 255;
}

bool isParadoxLine(std::string_view line)
{
    return line == "DEFAULT DRIVER=PARADOX";
}

bool isServerLine(std::string_view line)
{
    return line.substr(0, 11) == "SERVER NAME";
}

bool isPathLine(std::string_view line)
{
    // Only the prefix counts, in either case: "path=C:\A" passes, and so does "PATHS".
    return line.size() >= 4 && engine::equalsIgnoreAsciiCase(line.substr(0, 4), "PATH");
}

std::string pathLineValue(std::string_view line)
{
    // The fifth character (normally "=") is skipped whatever it is.
    if (line.size() <= 5)
        return {};
    return std::string(line.substr(5, maxDataPath));
}

AliasScan scanAliasLines(const std::vector<std::string>& lines)
{
    AliasScan scan;
    for (const auto& line : lines) {
        scan.found = true;
        if (isParadoxLine(line))
            scan.paradox = true;
        // An empty value replaces too: "PATH=C:\A" followed by "PATH=" leaves dataPath empty.
        if (isPathLine(line))
            scan.dataPath = pathLineValue(line);
        if (isServerLine(line))
            scan.server = true;
    }
    return scan;
}

} // namespace kontrola::aliases
