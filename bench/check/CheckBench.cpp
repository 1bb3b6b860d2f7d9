// Speed and memory of the duplicate-name check: the whole check against the
// bare cursor scan of Naziv, against isql-fb printing the column and against
// the engine's own scan of the names (Firebird, embedded; with the names
// brought over in bulk beside it), records per second (Paradox), names keyed per
// second, peak memory, growth from 100,000 to 1,000,000 rows, and the plain
// list walk on 20,000 rows; the match modes' quality against the demo
// generator's truth and their speed beside exact mode. Prints figures;
// asserts nothing.
//
//   check_bench [--rows N] [--data DIR] [--field-data DIR]
//               [--part all|firebird|paradox|threshold|keying|match|field|field-pairs|numbered|quality|rare]
//               [--quality-rows N]
//               (defaults 1000000, /tmp/kontrola-check-bench, ../shared/field-data, all, 100000)
//
// `field` measures the match modes on the field data alone (in a second);
// `field-pairs` lists their wrong pairs and groups too, for tuning;
// `quality` prints the match modes' quality against the demo generator's
// truth alone; `rare` (not part of `all`: distance 2 takes a minute) the
// match modes' speed on a Paradox table of rare names (see rareName).
#include "BenchData.h"
#include "BenchMeasure.h"
#include "FieldFigures.h"
#include "MatchFigures.h"
#include "BareFetch.h"

#include "check/CheckRun.h"
#include "check/DuplicateCheck.h"
#include "check/Components.h"
#include "check/exact/KeyCollator.h"
#include "check/exact/SeenNameMap.h"
#include "check/exact/SeenNameWalk.h"
#include "engine/Database.h"
#include "engine/Table.h"

#include <unicode/ucol.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <unistd.h>
#include <iostream>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using namespace kontrola;
using namespace kontrola::checkbench;

namespace {

struct Timing {
    double seconds = 0;
    std::size_t count = 0; // records read, or lines found
    double peakMb = 0;
};

Timing bareScan(const std::string& alias)
{
    engine::Database database;
    engine::Table table("tbSubj");
    table.setDatabase(&database);
    table.setTableName("SUBJEKT");
    table.setColumnsRead({"Naziv"});
    database.setAliasName(alias);
    resetPeakMemory();
    Stopwatch watch;
    database.setConnected(true);
    table.open();
    std::size_t records = 0, bytes = 0;
    while (!table.eof()) {
        bytes += table.fieldText("Naziv").size();
        ++records;
        table.next();
    }
    table.close();
    Timing timing{watch.seconds(), records, peakMemoryMb()};
    if (bytes == 0)
        std::cerr << "warning: no text read from " << alias << "\n";
    return timing;
}

Timing wholeCheck(const std::string& alias, std::uint64_t readAheadAfter = check::CheckOptions::defaultReadAheadAfter,
    check::MatchMode match = check::MatchMode::Exact)
{
    engine::Database database;
    engine::Table tbSubj("tbSubj");
    engine::Table tbPodjetje("tbPodjetje");
    const check::Components components{database, tbSubj, tbPodjetje};
    check::setUpComponents(components);
    database.setAliasName(alias);
    CountingReport report;
    resetPeakMemory();
    Stopwatch watch;
    check::runDuplicateCheck(components, report, "", {.match = match, .readAheadAfter = readAheadAfter});
    return {watch.seconds(), report.lines, peakMemoryMb()};
}

double isqlPrint(const fs::path& dir, const fs::path& fdb)
{
    const fs::path script = dir / "select-naziv.sql";
    std::ofstream(script) << "SELECT NAZIV FROM SUBJEKT;\n";
    const std::string command = "isql-fb -user SYSDBA -i '" + script.string() + "' '" + fdb.string() + "' > /dev/null 2>&1";
    Stopwatch watch;
    const int status = std::system(command.c_str());
    const double seconds = watch.seconds();
    if (status != 0)
        std::cerr << "warning: isql-fb exited with status " << status << "\n";
    return seconds;
}

template <typename F>
Timing best(int runs, F f)
{
    Timing result = f();
    for (int i = 1; i < runs; ++i) {
        const Timing next = f();
        if (next.seconds < result.seconds)
            result = next;
    }
    return result;
}

void figure(const char* what, double value, const char* unit, const std::string& target = "", bool met = true)
{
    std::printf("  %-46s %12.3f %-10s %s%s\n", what, value, unit, target.c_str(),
        target.empty() ? "" : (met ? "  met" : "  NOT MET"));
}

constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

std::string atMost(double limit) { return "target <= " + std::to_string(limit).substr(0, 4); }

// The yardstick: a std::unordered_map from sort keys of UTF-16 copies.
double naiveKeying(const std::vector<std::string>& names, check::KeyCollator& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.actualLocale().c_str(), &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    std::unordered_map<std::string, std::string> seen;
    std::size_t repeats = 0;
    Stopwatch watch;
    for (const auto& name : names) {
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(check::KeyCollator::key(name));
        std::string key(static_cast<std::size_t>(ucol_getSortKey(collator, text.getBuffer(), text.length(), nullptr, 0)), '\0');
        ucol_getSortKey(collator, text.getBuffer(), text.length(), reinterpret_cast<uint8_t*>(key.data()),
            static_cast<int32_t>(key.size()));
        const auto [it, added] = seen.emplace(std::move(key), name);
        repeats += !added && !it->second.empty();
    }
    const double seconds = watch.seconds();
    ucol_close(collator);
    if (repeats == 0)
        std::cerr << "warning: the naive map found no repeat\n";
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--match-run")
        return matchRun(argv[2], argv[3], argc == 5 ? std::stoi(argv[4]) : 1);
    std::size_t rows = 1000000;
    fs::path dir = "/tmp/kontrola-check-bench";
    std::size_t quality = 100000;
    std::string part = "all"; // or firebird, paradox, threshold, keying, match, field, field-pairs, numbered, quality, rare
    fs::path fieldData = KONTROLA_FIELD_DATA;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rows")
            rows = std::stoul(argv[i + 1]);
        else if (option == "--data")
            dir = argv[i + 1];
        else if (option == "--quality-rows")
            quality = std::stoul(argv[i + 1]);
        else if (option == "--part")
            part = argv[i + 1];
        else if (option == "--field-data")
            fieldData = argv[i + 1];
    }
    const std::size_t small = rows / 10;
    const std::size_t walkRows = 20000;

    try {
        if (part == "field" || part == "field-pairs") {
            printFieldFigures(fieldData, part == "field-pairs");
            return 0;
        }
        if (part == "quality") {
            printMatchFigures(rows, quality, false);
            return 0;
        }
        if (part == "numbered") {
            printNumberedNamesFigures(rows);
            return 0;
        }
        ensureBenchData(dir, rows);
        ensureBenchData(dir, small);
        std::ofstream(dir / "engine.ini")
            << "[alias BenchFb]\nTYPE = INTRBASE\nSERVER NAME = " << firebirdFile(dir, rows).string()
            << "\nUSER NAME = SYSDBA\n\n[alias BenchFbSmall]\nTYPE = INTRBASE\nSERVER NAME = "
            << firebirdFile(dir, small).string() << "\nUSER NAME = SYSDBA\n\n[alias BenchPdx]\nTYPE = STANDARD\nPATH = "
            << paradoxDirectory(dir, rows).string() << "\n\n[alias BenchPdxSmall]\nTYPE = STANDARD\nPATH = "
            << paradoxDirectory(dir, small).string() << "\n";
        ::setenv("KONTROLA_ENGINE_CONFIG", (dir / "engine.ini").c_str(), 1);

        check::KeyCollator locale;
        {
            std::ifstream loadavg("/proc/loadavg");
            std::string load;
            std::getline(loadavg, load);
            std::printf("load average (1, 5, 15 min, runnable/all, last pid): %s on %ld processors\n", load.c_str(),
                ::sysconf(_SC_NPROCESSORS_ONLN));
        }
        std::printf("kontrola check bench: %zu rows (%zu distinct names), collation locale \"%s\" (ICU %s)\n",
            rows, rows / 5 * 3, check::userCollationLocale().c_str(), locale.actualLocale().c_str());

        const auto wanted = [&part](const char* name) { return part == "all" || part == name; };
        // Firebird, embedded: a warm-up scan first, so all three read from the page cache.
        if (wanted("firebird")) {
        bareScan("BenchFb");
        const Timing fbScan = best(2, [] { return bareScan("BenchFb"); });
        const Timing fbCheck = best(2, [] { return wholeCheck("BenchFb"); });
        const Timing fbAlone = best(2, [] { return wholeCheck("BenchFb", never); });
        const double isql = std::min(isqlPrint(dir, firebirdFile(dir, rows)), isqlPrint(dir, firebirdFile(dir, rows)));
        const Timing fbSmall = best(2, [] { return wholeCheck("BenchFbSmall"); });
        // The floors: the engine's own scan of every name, where no row
        // leaves the engine, and the client's fetch loop; and the names
        // brought over in bulk, as one blob of length-prefixed names.
        const std::string fdb = firebirdFile(dir, rows).string();
        const auto timed = [](auto f) {
            double fastest = 1e9;
            for (int run = 0; run < 2; ++run) {
                Stopwatch watch;
                f();
                fastest = std::min(fastest, watch.seconds());
            }
            return fastest;
        };
        const double engineScan = timed([&] { fbbench::runStatement(fdb, "SELECT MAX(NAZIV) FROM SUBJEKT"); });
        const double bareFetch = timed([&] { fbbench::bareFetch(fdb, "NAZIV", "SUBJEKT"); });
        const double bulk = timed([&] {
            fbbench::runStatement(fdb,
                "SELECT LIST(CHAR_LENGTH(COALESCE(NAZIV, '')) || ':' || COALESCE(NAZIV, ''), '') FROM SUBJEKT");
        });
        std::printf("\nFirebird (embedded), %zu rows, %zu repeats found\n", rows, fbCheck.count);
        figure("bare cursor scan of Naziv", fbScan.seconds, "s");
        figure("whole check, reading ahead", fbCheck.seconds, "s");
        figure("whole check in one thread", fbAlone.seconds, "s");
        figure("isql-fb printing Naziv", isql, "s");
        figure("whole check / bare scan", fbCheck.seconds / fbScan.seconds, "", atMost(1.1),
            fbCheck.seconds <= 1.1 * fbScan.seconds);
        figure("one thread / bare scan", fbAlone.seconds / fbScan.seconds, "");
        figure("whole check / isql-fb", fbCheck.seconds / isql, "", atMost(0.9), fbCheck.seconds <= 0.9 * isql);
        figure("records checked per second", rows / fbCheck.seconds / 1e6, "million");
        figure("engine's own scan: SELECT MAX(NAZIV)", engineScan, "s");
        figure("bare fetch loop of Naziv (the client's floor)", bareFetch, "s");
        figure("names in bulk: LIST of length-prefixed names", bulk, "s");
        figure("whole check / engine's own scan", fbCheck.seconds / engineScan, "", atMost(2.5),
            fbCheck.seconds <= 2.5 * engineScan);
        figure("bare fetch / engine's own scan", bareFetch / engineScan, "");
        figure("names in bulk / engine's own scan", bulk / engineScan, "");
        figure("peak memory of the whole check", fbCheck.peakMb, "MB", atMost(250), fbCheck.peakMb <= 250);
        figure("time 1,000,000 / 100,000 rows", fbCheck.seconds / fbSmall.seconds, "", atMost(12),
            fbCheck.seconds <= 12 * fbSmall.seconds);
        }

        if (wanted("paradox")) {
        bareScan("BenchPdx");
        const Timing pdxScan = best(3, [] { return bareScan("BenchPdx"); });
        const Timing pdxCheck = best(3, [] { return wholeCheck("BenchPdx"); });
        const Timing pdxAlone = best(3, [] { return wholeCheck("BenchPdx", never); });
        const Timing pdxSmall = best(3, [] { return wholeCheck("BenchPdxSmall"); });
        std::printf("\nParadox, %zu rows, %zu repeats found\n", rows, pdxCheck.count);
        figure("bare cursor scan of Naziv", pdxScan.seconds, "s");
        figure("whole check, reading ahead", pdxCheck.seconds, "s");
        figure("whole check in one thread", pdxAlone.seconds, "s");
        figure("bare scan: records read per second", rows / pdxScan.seconds / 1e6, "million");
        figure("records checked per second", rows / pdxCheck.seconds / 1e6, "million", "target >= 8",
            rows / pdxCheck.seconds >= 8e6);
        figure("records checked per second, one thread", rows / pdxAlone.seconds / 1e6, "million");
        figure("peak memory of the whole check", pdxCheck.peakMb, "MB", atMost(250), pdxCheck.peakMb <= 250);
        figure("time 1,000,000 / 100,000 rows", pdxCheck.seconds / pdxSmall.seconds, "", atMost(12),
            pdxCheck.seconds <= 12 * pdxSmall.seconds);
        }

        if (wanted("threshold")) {
        // Where reading ahead starts to pay: the first N records of the
        // Paradox table (a table that ends there), checked in one thread and
        // read ahead from the first record, best of many runs.
        const std::vector<std::size_t> sizes = {1000, 2000, 5000, 10000, 20000, 50000, 100000};
        for (const std::size_t n : sizes) {
            if (n > rows)
                break;
            ensureBenchData(dir, n);
            std::ofstream(dir / "engine.ini", std::ios::app) << "\n[alias BenchPdx" << n << "]\nTYPE = STANDARD\nPATH = "
                                                             << paradoxDirectory(dir, n).string() << "\n";
        }
        // Each match mode: the more a record costs to key, the sooner a
        // second thread pays.
        for (const auto& [mode, name] : {std::pair{check::MatchMode::Exact, "exact"},
                 std::pair{check::MatchMode::Fingerprint, "fingerprint"}, std::pair{check::MatchMode::Similar, "similar"}}) {
        std::printf("\nReading ahead from the first record against one thread, Paradox, first N rows, %s mode\n", name);
        for (const std::size_t n : sizes) {
            if (n > rows)
                break;
            const std::string alias = "BenchPdx" + std::to_string(n);
            const int runs = n <= 10000 ? 15 : 5;
            // Taking turns, so both see the machine alike.
            Timing alone = wholeCheck(alias, never, mode), ahead = wholeCheck(alias, 0, mode);
            for (int run = 1; run < runs; ++run) {
                if (const Timing t = wholeCheck(alias, never, mode); t.seconds < alone.seconds)
                    alone = t;
                if (const Timing t = wholeCheck(alias, 0, mode); t.seconds < ahead.seconds)
                    ahead = t;
            }
            std::printf("  %7zu rows: one thread %8.3f ms, reading ahead %8.3f ms, ratio %5.2f\n", n,
                alone.seconds * 1e3, ahead.seconds * 1e3, ahead.seconds / alone.seconds);
        }
        }
        }

        if (wanted("keying")) {
        // Keying alone, names in memory.
        std::vector<std::string> names;
        names.reserve(rows);
        for (std::size_t i = 0; i < rows; ++i)
            names.push_back(benchName(i));
        // In batches, as the check keys a table's names (looking a few names
        // ahead); one by one, as it keys the first records of a table.
        double mapSeconds = 1e9, oneByOneSeconds = 1e9;
        std::size_t mapBytes = 0;
        for (int run = 0; run < 3; ++run) {
            check::SeenNameMap map(locale);
            std::vector<std::string_view> views(4096);
            std::vector<check::Sighting> sightings(views.size());
            Stopwatch watch;
            for (std::size_t start = 0; start < names.size(); start += views.size()) {
                const std::size_t n = std::min(views.size(), names.size() - start);
                for (std::size_t i = 0; i < n; ++i)
                    views[i] = names[start + i];
                map.seeMany(std::span(views).first(n), std::span(sightings).first(n));
            }
            mapSeconds = std::min(mapSeconds, watch.seconds());
            mapBytes = map.memoryUsed();
            check::SeenNameMap oneByOne(locale);
            Stopwatch oneByOneWatch;
            for (const auto& name : names)
                oneByOne.firstNameFor(name);
            oneByOneSeconds = std::min(oneByOneSeconds, oneByOneWatch.seconds());
        }
        const double naiveSeconds = naiveKeying(names, locale);
        std::printf("\nKeying %zu names in memory\n", rows);
        figure("seen-names hash table: names keyed per second", rows / mapSeconds / 1e6, "million", "target >= 10",
            rows / mapSeconds >= 10e6);
        figure("  one by one (a table's first records)", rows / oneByOneSeconds / 1e6, "million");
        figure("unordered_map of UTF-16 copies, for comparison", rows / naiveSeconds / 1e6, "million");
        // The ratio holds however busy the machine is.
        figure("seen-names table / unordered_map", naiveSeconds / mapSeconds, "times");
        figure("memory held by the seen-names table", mapBytes / 1048576.0, "MB");

        // The plain walk on 20,000 rows beside the table on the same rows.
        const std::vector<std::string> few(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(walkRows));
        check::SeenNameWalk walk(locale);
        Stopwatch walkWatch;
        for (const auto& name : few)
            walk.firstNameFor(name);
        const double walkSeconds = walkWatch.seconds();
        check::SeenNameMap map(locale);
        Stopwatch mapWatch;
        for (const auto& name : few)
            map.firstNameFor(name);
        const double fewMapSeconds = mapWatch.seconds();
        std::printf("\nSeen-names list on %zu rows\n", walkRows);
        figure("list walk", walkSeconds, "s");
        figure("hash table", fewMapSeconds, "s");
        figure("walk / hash table", walkSeconds / fewMapSeconds, "times");
        }
        if (wanted("match")) {
            printFieldFigures(fieldData, false);
            printNumberedNamesFigures(rows);
            printMatchFigures(rows, quality);
        }
        if (part == "rare") {
            ensureRareBenchData(dir, rows);
            ensureRareBenchData(dir, small);
            std::ofstream(dir / "engine.ini", std::ios::app)
                << "\n[alias BenchRare]\nTYPE = STANDARD\nPATH = " << rareParadoxDirectory(dir, rows).string()
                << "\n\n[alias BenchRareSmall]\nTYPE = STANDARD\nPATH = " << rareParadoxDirectory(dir, small).string()
                << "\n";
            printMatchSpeed("Paradox, rare names (two words no other name has)", "BenchRare", rows);
        }
    } catch (const std::exception& error) {
        std::cerr << "check_bench: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
