/*
 * Reads a dump file into memory for comparison with a table: a JSON header line, a line of field
 * descriptions, then one JSON value per record. A small recursive parser turns each JSON line into
 * a JsonValue tree, moving a single position through the text. Bad text is reported by exceptions,
 * not by return values.
 */
#include "ExpectedDump.h"

#include <fstream>
#include <stdexcept>

namespace kontrola::testing {

namespace {

// Keeps only a reference to the text, so the string must outlive the parser; parseJson uses it up
// within one expression. Each parsing method starts at i_ and leaves it just past what it
// consumed.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}

    JsonValue parse()
    {
        JsonValue v = value();
        skip();
        // One line must hold exactly one value, with nothing but white space after it.
        if (i_ != s_.size())
            throw std::runtime_error("trailing text in JSON: " + s_);
        return v;
    }

private:
    void skip()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
    }

    void expect(char c)
    {
        skip();
        if (i_ >= s_.size() || s_[i_] != c)
            throw std::runtime_error(std::string("JSON: expected ") + c + " in " + s_);
        ++i_;
    }

    // Moves on only when the whole word matches, so value() can try null, true and false in turn
    // from the same position.
    bool literal(const char* word)
    {
        const std::string w(word);
        if (s_.compare(i_, w.size(), w) == 0) {
            i_ += w.size();
            return true;
        }
        return false;
    }

    // Writes one to four bytes, six bits in each continuation byte. U+010D (č) takes the second
    // branch: 0xC0 | 4 and 0x80 | 0x0D give C4 8D.
    static void appendUtf8(unsigned cp, std::string& out)
    {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    unsigned hex4()
    {
        const unsigned v = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
        i_ += 4;
        return v;
    }

    std::string string()
    {
        expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c != '\\') {
                // Bytes outside escapes are copied unchanged, so UTF-8 in the dump stays UTF-8.
                out.push_back(c);
                continue;
            }
            c = s_[i_++];
            switch (c) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(i_, 2, "\\u") == 0) {
                    i_ += 2;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
                }
                appendUtf8(cp, out);
                break;
            }
            // Covers the escaped quote, backslash and slash, which stand for themselves.
            default: out.push_back(c);
            }
        }
        expect('"');
        return out;
    }

    JsonValue value()
    {
        skip();
        // Starts as Null, which is why the branch for null below has nothing to set.
        JsonValue v;
        if (i_ >= s_.size())
            throw std::runtime_error("JSON ends early: " + s_);
        const char c = s_[i_];
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = string();
        } else if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            ++i_;
            skip();
            // An empty array is handled here because the loop below expects a value first.
            if (s_[i_] == ']') {
                ++i_;
                return v;
            }
            for (;;) {
                v.items.push_back(value());
                skip();
                if (s_[i_++] == ']')
                    break;
            }
        } else if (c == '{') {
            v.kind = JsonValue::Kind::Object;
            ++i_;
            skip();
            if (s_[i_] == '}') {
                ++i_;
                return v;
            }
            for (;;) {
                std::string key = string();
                expect(':');
                // When a key occurs twice, the later value replaces the earlier one.
                v.members[key] = value();
                skip();
                if (s_[i_++] == '}')
                    break;
            }
        } else if (literal("null")) {
        } else if (literal("true")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
        } else if (literal("false")) {
            v.kind = JsonValue::Kind::Bool;
        } else {
            v.kind = JsonValue::Kind::Number;
            const std::size_t start = i_;
            // Takes any run of number characters and leaves the checking to std::stod, which
            // throws if it finds no number at the start.
            while (i_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[i_]) != std::string_view::npos)
                ++i_;
            v.text = s_.substr(start, i_ - start);
            v.number = std::stod(v.text);
        }
        return v;
    }

    const std::string& s_;
    std::size_t i_ = 0;
};

} // namespace

const JsonValue& JsonValue::at(const std::string& key) const
{
    // find rather than operator[], which would need a non-const map and would add the missing key.
    const auto it = members.find(key);
    if (it == members.end())
        throw std::runtime_error("no member " + key);
    return it->second;
}

JsonValue parseJson(const std::string& text)
{
    return JsonParser(text).parse();
}

ExpectedDump ExpectedDump::load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    ExpectedDump dump;
    std::string line;
    std::getline(in, line);
    dump.header = parseJson(line);
    std::getline(in, line);
    const std::string prefix = "fields: ";
    // rfind with position 0 tests only the start of the line, so this is a prefix check.
    if (line.rfind(prefix, 0) != 0)
        throw std::runtime_error("no field line in " + file.string());
    std::string rest = line.substr(prefix.size());
    while (!rest.empty()) {
        // Takes one item per turn: "Naziv A60, Datum D" gives "Naziv A60" and then "Datum D".
        // Without a further comma, rest becomes empty and the loop ends.
        const std::size_t comma = rest.find(", ");
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 2);
        // The last space separates name and type, since a name may hold spaces itself: "Kraj poste
        // A20" gives Kraj poste, A and 20. For "Datum D" the size is empty.
        const std::size_t space = item.rfind(' ');
        DumpField f;
        f.latin1Name = item.substr(0, space);
        f.type = item[space + 1];
        f.size = item.substr(space + 2);
        dump.fields.push_back(f);
    }
    // Lines that are empty or only spaces are not records.
    while (std::getline(in, line))
        if (line.find_first_not_of(' ') != std::string::npos)
            dump.records.push_back(parseJson(line));
    return dump;
}

} // namespace kontrola::testing
