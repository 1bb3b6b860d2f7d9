#include "cli/OutputFormat.h"

#include <cstdio>

namespace kontrola::cli {

std::string tsvField(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string jsonString(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string formatRepeat(OutputFormat format, const check::Repeat& repeat)
{
    switch (format) {
    case OutputFormat::Tsv:
        return tsvField(repeat.company) + '\t' + tsvField(repeat.first) + '\t' + tsvField(repeat.name);
    case OutputFormat::Json:
        return "{\"company\":" + jsonString(repeat.company) + ",\"first\":" + jsonString(repeat.first)
            + ",\"name\":" + jsonString(repeat.name) + '}';
    case OutputFormat::Text:
        break;
    }
    return check::reportLine(repeat);
}

std::string formatAlias(OutputFormat format, std::string_view name, std::string_view driverName)
{
    switch (format) {
    case OutputFormat::Json:
        return "{\"name\":" + jsonString(name) + ",\"driver\":" + jsonString(driverName) + '}';
    case OutputFormat::Tsv:
        return tsvField(name) + '\t' + tsvField(driverName);
    case OutputFormat::Text:
        break;
    }
    return std::string(name) + '\t' + std::string(driverName);
}

} // namespace kontrola::cli
