#pragma once
#include "engine/EngineConfig.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace kontrola::engine {

// Reads the engine's INI file into an EngineConfig. Every fault makes the
// engine unable to start; the error names the file and, where there is one,
// the line.
class EngineConfigParser {
public:
    // Stable codes of the start-up error, one per cause.
    enum Code : std::uint16_t {
        FileMissing = 0x2101,
        FileUnreadable = 0x2102,
        SyntaxError = 0x2103,
        BadSetting = 0x2104,
    };

    explicit EngineConfigParser(std::filesystem::path file);
    EngineConfig parse();

    // Called by the INI reader for every NAME = VALUE; false marks the line bad.
    bool onValue(const char* section, const char* name, const char* value);

private:
    [[noreturn]] void fail(Code code, const std::string& reason) const;
    void readSectionOrder();
    AliasConfig* aliasFor(const std::string& section);

    std::filesystem::path file_;
    EngineConfig config_;
    std::string firstFault_;
};

} // namespace kontrola::engine
