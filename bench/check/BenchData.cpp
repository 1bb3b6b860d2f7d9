#include "BenchData.h"

#include "fbtestdb/SampleNames.h"
#include "fbtestdb/SubjektDatabase.h"
#include "paradoxwriter/ParadoxWriter.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kontrola::checkbench {

namespace fs = std::filesystem;

std::string benchName(std::size_t i)
{
    const std::size_t block = i / 5;
    const std::size_t within = i % 5;
    if (within < 3)
        return fbtestdb::sampleSubjectName(block * 3 + within);
    // Repeat a name of an earlier row, chosen by a multiplicative hash.
    const std::size_t earlier = block == 0 ? 0 : (block * 2654435761u) % (block * 3);
    const std::string original = fbtestdb::sampleSubjectName(earlier);
    std::string out;
    switch ((i * 7) % 4) {
    case 0: icu::UnicodeString::fromUTF8(original).toUpper(icu::Locale("sl")).toUTF8String(out); break;
    case 1: icu::UnicodeString::fromUTF8(original).toLower(icu::Locale("sl")).toUTF8String(out); break;
    case 2: icu::UnicodeString::fromUTF8(original).toTitle(nullptr, icu::Locale("sl")).toUTF8String(out); break;
    default: out = original; break;
    }
    return out;
}

fs::path firebirdFile(const fs::path& dir, std::size_t rows)
{
    return dir / ("subjekt-" + std::to_string(rows) + ".fdb");
}

fs::path paradoxDirectory(const fs::path& dir, std::size_t rows)
{
    return dir / ("pdx-" + std::to_string(rows));
}

namespace {

// Runs `make` in a child process; `done` marks a finished result.
template <typename Make>
void inChild(const fs::path& done, const std::string& what, Make make)
{
    if (fs::exists(done))
        return;
    std::cerr << "writing " << what << " ..." << std::endl;
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        try {
            make();
            std::FILE* f = std::fopen(done.c_str(), "w");
            if (f)
                std::fclose(f);
            std::_Exit(0);
        } catch (const std::exception& error) {
            std::cerr << "writing " << what << " failed: " << error.what() << std::endl;
            std::_Exit(1);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("writing " + what + " failed");
}

} // namespace

void ensureBenchData(const fs::path& dir, std::size_t rows)
{
    fs::create_directories(dir);
    const fs::path fdb = firebirdFile(dir, rows);
    inChild(fs::path(fdb.string() + ".done"), fdb.string(), [&] {
        fs::remove(fdb);
        fbtestdb::createSubjektDatabase(fdb, rows, benchName);
    });
    const fs::path pdx = paradoxDirectory(dir, rows);
    inChild(pdx / "SUBJEKT.done", (pdx / "SUBJEKT.DB").string(), [&] {
        fs::create_directories(pdx);
        paradoxwriter::ParadoxWriter writer({.version = 12, .blockSizeKiB = 32, .codePage = 1250,
            .tableName = "SUBJEKT.DB"});
        writer.addField("Sifra", 'I');
        writer.addField("Naziv", 'A', 80);
        writer.addField("Kraj", 'A', 20);
        for (std::size_t i = 0; i < rows; ++i)
            writer.addRecord({std::to_string(i + 1), benchName(i), "Ljubljana"});
        writer.write(pdx / "SUBJEKT.DB");
    });
}

} // namespace kontrola::checkbench
