#include "cli/OutputFormat.h"

#include "cli/VisibleText.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace kontrola::cli {

namespace {

// Keeps the members in the order they are written.
using Json = nlohmann::ordered_json;

// nlohmann-json writes every code point above U+007F as UTF-8; the
// bidirectional controls are escaped afterwards. Their UTF-8 bytes can only
// stand for themselves inside a string of the dump, never for JSON syntax.
std::string escapeBidiControls(std::string text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 == 0xE2 && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            const char32_t codePoint = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && isBidiControl(codePoint)) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(codePoint));
                out += escaped;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string dump(const Json& value)
{
    return escapeBidiControls(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json keyObject(const check::RecordIdentity& record)
{
    Json key = Json::object();
    for (const check::KeyValue& part : record.key)
        key[part.column] = part.value;
    return key;
}

// A key part for a TSV field: ";" and "=" are escaped too, so the pairs can
// be split again.
std::string keyPart(std::string_view text)
{
    std::string out;
    for (char c : visibleText(text)) {
        if (c == ';')
            out += "\\x3b";
        else if (c == '=')
            out += "\\x3d";
        else
            out += c;
    }
    return out;
}

std::string tsvKey(const check::RecordIdentity& record)
{
    std::string out;
    for (const check::KeyValue& part : record.key) {
        if (!out.empty())
            out += ';';
        out += keyPart(part.column) + '=' + keyPart(part.value);
    }
    return out;
}

std::string tsvLine(const check::Repeat& repeat)
{
    std::string line = tsvField(repeat.company) + '\t' + tsvField(repeat.first) + '\t' + tsvField(repeat.name);
    if (repeat.firstRecord && repeat.record) {
        line += '\t' + std::to_string(repeat.firstRecord->position) + '\t' + std::to_string(repeat.record->position)
            + '\t' + tsvKey(*repeat.firstRecord) + '\t' + tsvKey(*repeat.record);
    }
    return line;
}

std::string jsonLine(const check::Repeat& repeat)
{
    Json line = Json::object();
    line["company"] = std::string(repeat.company);
    line["first"] = std::string(repeat.first);
    line["name"] = std::string(repeat.name);
    if (repeat.firstRecord && repeat.record) {
        line["first_position"] = repeat.firstRecord->position;
        line["position"] = repeat.record->position;
        line["first_key"] = keyObject(*repeat.firstRecord);
        line["key"] = keyObject(*repeat.record);
    }
    if (!repeat.match.empty()) {
        line["match"] = std::string(repeat.match);
        line["group"] = std::string(repeat.group);
    }
    return dump(line);
}

} // namespace

std::string tsvField(std::string_view value)
{
    return visibleText(value);
}

std::string jsonString(std::string_view value)
{
    return dump(Json(std::string(value)));
}

std::string formatRepeat(OutputFormat format, const check::Repeat& repeat)
{
    switch (format) {
    case OutputFormat::Tsv:
        return tsvLine(repeat);
    case OutputFormat::Json:
        return jsonLine(repeat);
    case OutputFormat::Text:
        break;
    }
    const std::string company = visibleText(repeat.company);
    const std::string first = visibleText(repeat.first);
    const std::string name = visibleText(repeat.name);
    return check::reportLine(check::Repeat(company, first, name));
}

std::string formatAlias(OutputFormat format, std::string_view name, std::string_view driverName)
{
    if (format == OutputFormat::Json) {
        Json line = Json::object();
        line["name"] = std::string(name);
        line["driver"] = std::string(driverName);
        return dump(line);
    }
    return visibleText(name) + '\t' + visibleText(driverName);
}

} // namespace kontrola::cli
