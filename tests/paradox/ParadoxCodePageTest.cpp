// Text is decoded from the table's code page, or from the one the caller
// gives when the header names none (or one nobody knows), or the forced one.
#include "engine/Error.h"
#include "engine/paradox/CodePageDecoder.h"
#include "engine/paradox/ParadoxDriver.h"
#include "paradoxwriter/ParadoxWriter.h"

#include "CursorRows.h"
#include "SampleTables.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

using namespace kontrola;
using namespace kontrola::testing;
using paradoxwriter::ParadoxWriter;
using paradoxwriter::WriterConfig;

namespace {

const std::string kSlovene = "Čebelarstvo Šmarje Žalec č š ž Č Š Ž";

void writeBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A one-field table "Šifra" holding `text`, written in `codePage`.
std::filesystem::path slovenianTable(const TempDir& dir, int version, int codePage, const std::string& text)
{
    ParadoxWriter w({.version = version, .codePage = codePage});
    w.addField("Šifra", 'A', 60);
    w.addRecord({text});
    const auto file = dir / "T.DB";
    w.write(file);
    return file;
}

TEST(ParadoxCodePage, ChoosesHeaderForcedOrFallbackCodePage)
{
    struct Case {
        const char* what;
        int version;        // 4: 3.5, no code page in the header
        int writtenIn;      // code page of the bytes (and of the header from 4.x on)
        int forced;
        int fallback;
        int readAs;         // the code page the text must come out decoded from
    };
    const std::vector<Case> cases = {
        {"header 1250", 12, 1250, 0, 1252, 1250},
        {"header 852", 9, 852, 0, 1250, 852},
        {"forced beats the header", 12, 1250, 852, 1250, 852},
        {"no code page in a 3.5 header: fallback", 4, 852, 0, 852, 852},
        {"no code page in a 3.5 header: 1250 by default", 4, 1250, 0, 1250, 1250},
        {"no code page in a 3.5 header: forced", 4, 852, 852, 1250, 852},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = slovenianTable(dir, c.version, c.writtenIn, kSlovene);
        engine::ParadoxOpenOptions options{.forcedCodePage = c.forced, .fallbackCodePage = c.fallback};
        auto cursor = engine::openParadoxTable(file, options);
        // What the bytes mean in the code page the reader must use.
        ParadoxWriter probe({.codePage = c.writtenIn});
        std::string bytes;
        {
            probe.addField("x", 'A', 60);
            probe.addRecord({kSlovene});
            const auto all = probe.bytes();
            const auto* record = all.data() + probe.blockOffset(1) + 6;
            bytes.assign(reinterpret_cast<const char*>(record), std::string_view(reinterpret_cast<const char*>(record)).size());
        }
        const std::string expected = decodeWithIcu(bytes, c.readAs);
        if (c.readAs == c.writtenIn) {
            EXPECT_EQ(expected, kSlovene);
        }
        EXPECT_EQ(readRows(*cursor), (Rows{{expected}}));
        cursor->first();
        EXPECT_EQ(cursor->fields()[0].name, decodeWithIcu(c.writtenIn == 1250 ? "\x8A" "ifra" : "\xE6" "ifra", c.readAs));
    }
}

TEST(ParadoxCodePage, UnknownHeaderCodePageFallsBackAndUnknownForcedOneFails)
{
    TempDir dir;
    ParadoxWriter w({.codePage = 1250});
    w.addField("Naziv", 'A', 40);
    w.addRecord({kSlovene});
    auto bytes = w.bytes();
    bytes[0x6A] = 0x0F; // 9999: no such code page
    bytes[0x6B] = 0x27;
    const auto file = dir / "T.DB";
    writeBytes(file, bytes);
    auto cursor = engine::openParadoxTable(file, {.forcedCodePage = 0, .fallbackCodePage = 1250});
    EXPECT_EQ(readRows(*cursor), (Rows{{kSlovene}}));

    try {
        engine::openParadoxTable(file, {.forcedCodePage = 4242, .fallbackCodePage = 1250});
        FAIL() << "no error";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find("code page 4242"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

// A byte the code page does not map becomes U+FFFD; the field and the
// fields after it are kept.
TEST(ParadoxCodePage, UnmappedByteBecomesReplacementCharacter)
{
    TempDir dir;
    ParadoxWriter w({.codePage = 1250});
    w.addField("Naziv", 'A', 20);
    w.addField("Mesto", 'A', 20);
    w.addRecord({"Ab#cš", "Ptuj"});
    auto bytes = w.bytes();
    const std::size_t at = w.blockOffset(1) + 6 + 2; // the '#'
    ASSERT_EQ(bytes[at], '#');
    bytes[at] = 0x81; // a hole of code page 1250
    bytes[at + 3] = 0x98; // another one, after the š
    const auto file = dir / "T.DB";
    writeBytes(file, bytes);
    auto cursor = engine::openParadoxTable(file, {});
    EXPECT_EQ(readRows(*cursor), (Rows{{"Ab\uFFFDcš\uFFFD", "Ptuj"}}));
}

TEST(ParadoxCodePage, MultibyteCodePage)
{
    TempDir dir;
    ParadoxWriter w({.codePage = 932});
    w.addField("Name", 'A', 20);
    w.addRecord({"日本語テキスト"});
    w.addRecord({"abc"});
    auto bytes = w.bytes();
    // The second record: a lead byte with no trail byte the code page knows.
    const std::size_t second = w.blockOffset(1) + 6 + w.recordSize();
    bytes[second + 1] = 0x81;
    bytes[second + 2] = 0x20;
    const auto file = dir / "T.DB";
    writeBytes(file, bytes);
    auto cursor = engine::openParadoxTable(file, {});
    const Rows rows = readRows(*cursor);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "日本語テキスト");
    EXPECT_EQ(rows[1][0].substr(0, 1), "a");
    EXPECT_NE(rows[1][0].find("\uFFFD"), std::string::npos) << rows[1][0];
}

// The 3.5 sample whose text is Cyrillic in DOS code page 866, read with 866
// forced and with the default 1250.
TEST(ParadoxCodePage, CyrillicSampleNeedsItsCodePage)
{
    const auto file = sample("celebithil+Rparadox__of.db");
    auto right = engine::openParadoxTable(file, {.forcedCodePage = 866, .fallbackCodePage = 1250});
    EXPECT_EQ(std::string(right->text(3)), "АП-Т УЗТ-ПЕРЕНОСНОЙ");
    auto wrong = engine::openParadoxTable(file, {});
    // The same bytes in 1250; 0x90 is one of its holes.
    EXPECT_EQ(std::string(wrong->text(3)), "€Ź-’ “‡’-Ź…\uFFFD…ŤŽ‘ŤŽ‰");
    EXPECT_NE(std::string(wrong->text(3)), std::string(right->text(3)));
}

} // namespace

// ASCII is copied eight bytes at a time around the bytes that are not, and
// long texts go another way: a byte of the upper half at every position of
// names of every length up to past two words, and near both ends of texts
// about the long way's threshold, decodes as ICU's own converter decodes it.
TEST(ParadoxCodePage, UpperHalfByteAtEveryPositionDecodesAsIcu)
{
    for (const int codePage : {1250, 852, 866}) {
        const auto decoder = engine::CodePageDecoder::create(codePage);
        ASSERT_TRUE(decoder);
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(("cp" + std::to_string(codePage)).c_str(), &status);
        ASSERT_TRUE(U_SUCCESS(status)) << codePage;
        std::vector<std::size_t> lengths;
        for (std::size_t length = 0; length <= 20; ++length)
            lengths.push_back(length);
        lengths.insert(lengths.end(), {255, 256, 257, 300});
        for (const std::size_t length : lengths) {
            for (std::size_t at = 0; at <= length; at += at == 20 && length > 40 ? length - 21 : 1) { // at == length: ASCII throughout
                std::string bytes(length, 'k');
                for (std::size_t i = 0; i < length; ++i)
                    bytes[i] = static_cast<char>('A' + i % 26);
                if (at < length)
                    bytes[at] = '\xE8';
                UChar units[512];
                status = U_ZERO_ERROR;
                const int32_t n = ucnv_toUChars(converter, units, 512, bytes.data(), static_cast<int32_t>(length), &status);
                ASSERT_TRUE(U_SUCCESS(status));
                std::string expected;
                icu::UnicodeString(units, n).toUTF8String(expected);
                std::string decoded = "prefix ";
                decoder->append(reinterpret_cast<const unsigned char*>(bytes.data()), length, decoded);
                EXPECT_EQ(decoded, "prefix " + expected) << "code page " << codePage << ", length " << length << ", at " << at;
            }
        }
        ucnv_close(converter);
    }
}
