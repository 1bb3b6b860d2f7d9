#include "cli/OutputFormat.h"

#include "cli/VisibleText.h"

#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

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

// A value as a JSON string, appended: valid UTF-8 with no control below
// 0x20 is written as it is but for a quote, a backslash and the
// bidirectional controls, which is what nlohmann-json and the escaping
// above make of it; anything else goes through them. Repeats are written by
// the hundred thousand, and most names take the first way.
void appendJsonString(std::string& out, std::string_view value)
{
    if (value.size() > static_cast<std::size_t>(INT32_MAX)) {
        out += jsonString(value);
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
    const auto length = static_cast<std::int32_t>(value.size());
    const std::size_t start = out.size();
    out += '"';
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0x20) { // a control, or not UTF-8 (negative)
            out.resize(start);
            out += jsonString(value);
            return;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (isBidiControl(static_cast<char32_t>(c))) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out.append(value.data() + at, static_cast<std::size_t>(i - at));
        }
    }
    out += '"';
}

// A record's key values as a JSON object of column to value; a column named
// twice keeps its first place and its last value, as a JSON object does.
void appendKeyObject(std::string& out, const check::RecordIdentity& record)
{
    std::vector<std::pair<std::string_view, std::string_view>> members;
    for (const check::KeyValue& part : record.key) {
        const auto same = std::find_if(members.begin(), members.end(),
            [&](const auto& member) { return member.first == part.column; });
        if (same != members.end())
            same->second = part.value;
        else
            members.emplace_back(part.column, part.value);
    }
    out += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, members[i].first);
        out += ':';
        appendJsonString(out, members[i].second);
    }
    out += '}';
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
    // A line moved into an ignore file must not read as its comment.
    std::string company = tsvField(repeat.company);
    if (company.starts_with('#'))
        company.replace(0, 1, "\\x23");
    std::string line = company + '\t' + tsvField(repeat.first) + '\t' + tsvField(repeat.name);
    if (repeat.firstRecord && repeat.record) {
        line += '\t' + std::to_string(repeat.firstRecord->position) + '\t' + std::to_string(repeat.record->position)
            + '\t' + tsvKey(*repeat.firstRecord) + '\t' + tsvKey(*repeat.record);
    }
    return line;
}

std::string jsonLine(const check::Repeat& repeat)
{
    std::string line = "{\"company\":";
    appendJsonString(line, repeat.company);
    line += ",\"first\":";
    appendJsonString(line, repeat.first);
    line += ",\"name\":";
    appendJsonString(line, repeat.name);
    if (repeat.firstRecord && repeat.record) {
        line += ",\"first_position\":" + std::to_string(repeat.firstRecord->position);
        line += ",\"position\":" + std::to_string(repeat.record->position);
        line += ",\"first_key\":";
        appendKeyObject(line, *repeat.firstRecord);
        line += ",\"key\":";
        appendKeyObject(line, *repeat.record);
    }
    if (!repeat.match.empty()) {
        line += ",\"match\":";
        appendJsonString(line, repeat.match);
        line += ",\"group\":";
        appendJsonString(line, repeat.group);
    }
    line += '}';
    return line;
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
    // A backslash is a letter of a name here, as in the window (a printer
    // share "\\EPSON\\" reads the same in both); only TSV, which scripts
    // split, escapes it.
    const std::string company = messageText(repeat.company);
    const std::string first = messageText(repeat.first);
    const std::string name = messageText(repeat.name);
    return check::reportLine(check::Repeat(company, first, name));
}

std::string tsvHeader()
{
    return "company\tfirst\tname\tfirst_position\tposition\tfirst_key\tkey";
}

std::string targetJson(const engine::DatabaseTarget& target)
{
    using Type = engine::DatabaseTarget::Type;
    Json object = Json::object();
    switch (target.type) {
    case Type::File:
    case Type::Folder:
        object["type"] = target.type == Type::File ? "file" : "folder";
        object["path"] = target.database;
        break;
    case Type::Server:
    case Type::DataSource:
        object["type"] = target.type == Type::Server ? "server" : "data-source";
        object["server"] = target.server;
        object["database"] = target.database;
        break;
    }
    if (!target.written.empty())
        object["written"] = target.written;
    if (!target.problem.empty())
        object["problem"] = target.problem;
    return dump(object);
}

std::string formatAlias(OutputFormat format, std::string_view name, std::string_view driverName,
    const engine::DatabaseTarget& target)
{
    if (format == OutputFormat::Json) {
        std::string line = "{\"name\":";
        appendJsonString(line, name);
        line += ",\"driver\":";
        appendJsonString(line, driverName);
        line += ",\"target\":" + targetJson(target) + "}";
        return line;
    }
    const auto field = format == OutputFormat::Tsv ? visibleText : messageText;
    return field(name) + '\t' + field(driverName) + '\t' + field(target.text());
}

std::string aliasTsvHeader()
{
    return "name\tdriver\ttarget";
}

} // namespace kontrola::cli
