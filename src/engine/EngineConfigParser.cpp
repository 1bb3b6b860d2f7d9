#include "engine/EngineConfigParser.h"

#include "engine/Error.h"

#include <ini.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace kontrola::engine {

namespace {

constexpr std::size_t maxAliasName = 31;
constexpr std::string_view aliasPrefix = "alias ";

std::string trim(std::string_view text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

bool isAliasSection(std::string_view section)
{
    return section.size() > aliasPrefix.size() && equalsIgnoreAsciiCase(section.substr(0, aliasPrefix.size()), aliasPrefix);
}

int handler(void* user, const char* section, const char* name, const char* value)
{
    return static_cast<EngineConfigParser*>(user)->onValue(section, name, value) ? 1 : 0;
}

} // namespace

EngineConfigParser::EngineConfigParser(std::filesystem::path file) : file_(std::move(file))
{
    config_.file_ = file_;
}

void EngineConfigParser::fail(Code code, const std::string& reason) const
{
    char head[128];
    std::snprintf(head, sizeof head,
        "An error occurred while attempting to initialize the Borland Database Engine (error $%.4x)",
        static_cast<unsigned>(code));
    throw Error(std::string(head) + "\n" + file_.string() + ": " + reason);
}

EngineConfig EngineConfigParser::parse()
{
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec))
        fail(FileMissing, "the engine configuration file does not exist");
    if (std::filesystem::is_directory(file_, ec))
        fail(FileUnreadable, "the engine configuration is a directory, not a file");
    FILE* f = std::fopen(file_.c_str(), "r");
    if (!f)
        fail(FileUnreadable, std::string("cannot read the engine configuration: ") + std::strerror(errno));

    readSectionOrder();
    // Values are kept as written (a ";" may be part of a path) and long lines
    // (a 255-character path) are read whole. The library's settings are the
    // process's, set once: connections may be made from several threads.
    static const bool configured = [] {
        ini_allow_inline_comments = false;
        ini_use_stack = false;
        ini_allow_realloc = true;
        ini_max_line = 8192;
        return true;
    }();
    (void)configured;
    const int result = ini_parse_file(f, handler, this);
    std::fclose(f);
    if (result < 0)
        fail(FileUnreadable, "cannot read the engine configuration");
    if (result > 0)
        fail(firstFault_.empty() ? SyntaxError : BadSetting,
            "line " + std::to_string(result) + ": " + (firstFault_.empty() ? "syntax error" : firstFault_));

    for (const auto& alias : config_.aliases_)
        if (alias.driverName.empty())
            fail(BadSetting, "alias " + alias.name + " has no TYPE");
    return std::move(config_);
}

// Aliases keep the order of their sections, and a section must be known even
// before (or without) any of its lines, so the headers are read first.
void EngineConfigParser::readSectionOrder()
{
    std::ifstream in(file_);
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        const std::string line = trim(text);
        if (line.size() < 2 || line.front() != '[' || line.find(']') == std::string::npos)
            continue;
        const std::string section = trim(std::string_view(line).substr(1, line.find(']') - 1));
        if (equalsIgnoreAsciiCase(section, "drives") || equalsIgnoreAsciiCase(section, "engine"))
            continue;
        const auto where = "line " + std::to_string(lineNo) + ": ";
        if (!isAliasSection(section))
            fail(BadSetting, where + "unknown section [" + section + "]; expected [drives], [engine] or [alias NAME]");
        const std::string name = trim(std::string_view(section).substr(aliasPrefix.size()));
        if (name.empty())
            fail(BadSetting, where + "an alias section without a name");
        if (name.size() > maxAliasName)
            fail(BadSetting, where + "the alias name " + name + " is longer than 31 characters");
        if (config_.findAlias(name))
            fail(BadSetting, where + "the alias " + name + " is defined twice");
        config_.aliases_.push_back(AliasConfig{name, {}, {}});
    }
}

AliasConfig* EngineConfigParser::aliasFor(const std::string& section)
{
    const std::string name = trim(std::string_view(section).substr(aliasPrefix.size()));
    for (auto& alias : config_.aliases_)
        if (alias.name == name)
            return &alias;
    return nullptr;
}

bool EngineConfigParser::onValue(const char* sectionText, const char* nameText, const char* valueText)
{
    const std::string section = trim(sectionText);
    const std::string name = nameText;
    const std::string value = valueText;
    auto fault = [&](std::string reason) {
        if (firstFault_.empty())
            firstFault_ = std::move(reason);
        return false;
    };
    if (section.empty())
        return fault("the parameter " + name + " stands outside a section");
    if (equalsIgnoreAsciiCase(section, "drives")) {
        if (name.size() != 1 || !std::isalpha(static_cast<unsigned char>(name[0])))
            return fault("a drive is one letter, not \"" + name + "\"");
        if (value.empty())
            return fault("the drive " + name + " maps to no directory");
        config_.drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))] = value;
        return true;
    }
    if (equalsIgnoreAsciiCase(section, "engine")) {
        if (equalsIgnoreAsciiCase(name, "CODE PAGE")) {
            char* end = nullptr;
            const long codePage = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || codePage <= 0 || codePage > 65535)
                return fault("CODE PAGE must be a code page number such as 1250, not \"" + value + "\"");
            config_.defaultCodePage_ = static_cast<int>(codePage);
            return true;
        }
        return fault("unknown engine setting " + name);
    }
    AliasConfig* alias = aliasFor(section);
    if (!alias)
        return fault("unknown section [" + section + "]");
    if (equalsIgnoreAsciiCase(name, "TYPE")) {
        if (!alias->driverName.empty())
            return fault("alias " + alias->name + " has TYPE twice");
        if (value.empty() || value.size() > maxAliasName)
            return fault("alias " + alias->name + " has no valid TYPE");
        alias->driverName = value;
        return true;
    }
    alias->params.push_back(Param{name, value});
    return true;
}

} // namespace kontrola::engine
