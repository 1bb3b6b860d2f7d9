// The check with reading and keying in two threads against the check in one:
// the same report, the same failures at the same record.
#include "CheckFixture.h"
#include "check/CheckRun.h"
#include "check/DuplicateCheck.h"
#include "check/exact/KeyCollator.h"
#include "engine/Error.h"
#include "paradoxwriter/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <limits>
#include <system_error>

namespace kontrola::checktest {
namespace {

using Lines = std::vector<std::string>;
constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

// Each repeat with the positions and key values of its two records.
class IdentityReport : public check::Report {
public:
    void clear() override { lines.clear(); }
    void add(const check::Repeat& repeat) override
    {
        std::string line = check::reportLine(repeat);
        for (const check::RecordIdentity* record : {repeat.firstRecord, repeat.record}) {
            if (!record)
                continue;
            line += " #" + std::to_string(record->position);
            for (const auto& key : record->key)
                line += " " + key.column + "=" + key.value;
        }
        if (!repeat.match.empty())
            line += " [" + std::string(repeat.match) + ": " + std::string(repeat.group) + "]";
        lines.push_back(line);
    }
    Lines lines;
};

// A report whose sink fails at its n-th line, as a full disk would.
class FailingReport : public check::Report {
public:
    explicit FailingReport(std::size_t failAt) : failAt_(failAt) {}
    void clear() override { lines.clear(); }
    void add(const check::Repeat& repeat) override
    {
        if (lines.size() + 1 == failAt_)
            throw engine::Error("Cannot write the report: No space left on device");
        lines.push_back(check::reportLine(repeat));
    }
    Lines lines;

private:
    std::size_t failAt_;
};

// Row i of a large table: a new name in three rows of five, the others an
// earlier name in another case; some empty, some with letters beyond ASCII.
std::string largeName(std::size_t i)
{
    static const char* const stems[] = {"Mlin", "Žaga Kovač", "Avtoprevozništvo", "Čevljarstvo Šuštar", "Straße",
        "Ml\u00ADin \u2013 Kranj", "Cena"};
    const std::size_t n = i % 5 < 3 ? i : i / 3;
    std::string name = std::string(stems[n % 7]) + " " + std::to_string(n);
    if (n % 97 == 0)
        name.clear();
    if (i % 5 == 3)
        name = check::KeyCollator::key(name);
    return name;
}

struct Outcome {
    Lines lines;
    std::string failure;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

class PipelinedCheckTest : public CheckFixture {
protected:
    PipelinedCheckTest()
    {
        writeEngineConfig("[alias ZorvakPdx]\nTYPE = STANDARD\nPATH = C:\\ZORVAK\\PARADOX\nDEFAULT DRIVER = PARADOX\n");
        database.setAliasName("ZorvakPdx");
        std::filesystem::create_directories(subjekt().parent_path());
    }

    std::filesystem::path subjekt() const { return onDriveC("ZORVAK\\PARADOX\\SUBJEKT.DB"); }

    // A keyed SUBJEKT.DB of `rows` rows: a code, Naziv, a town.
    paradoxwriter::ParadoxWriter largeTable(std::size_t rows, int recordsPerBlock = 0)
    {
        paradoxwriter::ParadoxWriter writer({.version = 12, .codePage = 1250, .keyed = true,
            .maxRecordsPerBlock = recordsPerBlock, .tableName = "SUBJEKT.DB"});
        writer.addField("Sifra", 'I');
        writer.addField("Naziv", 'A', 60);
        writer.addField("Kraj", 'A', 20);
        for (std::size_t i = 0; i < rows; ++i)
            writer.addRecord({std::to_string(i + 1), largeName(i), "Kranj"});
        return writer;
    }

    template <typename R>
    Outcome run(R& into, check::CheckOptions options)
    {
        Outcome outcome;
        try {
            database.setConnected(false);
            check::runDuplicateCheck(components(), into, "Alfa", options);
        } catch (const engine::Error& error) {
            outcome.failure = error.what();
        }
        outcome.lines = into.lines;
        return outcome;
    }

    Outcome run(std::uint64_t readAheadAfter, bool identity = false)
    {
        IdentityReport into;
        return run(into, {.recordIdentity = identity, .readAheadAfter = readAheadAfter});
    }
};

// The default threshold, reading ahead from the start or after a record,
// against never: tables of several batches, with and without record identity.
TEST_F(PipelinedCheckTest, ALargeTableGivesTheSameReportInTwoThreads)
{
    const std::size_t rows = 3 * check::CheckOptions::defaultReadAheadAfter + 1234;
    largeTable(rows).write(subjekt());
    for (const bool identity : {false, true}) {
        const Outcome alone = run(never, identity);
        ASSERT_TRUE(alone.failure.empty()) << alone.failure;
        ASSERT_GT(alone.lines.size(), rows / 5);
        for (const std::uint64_t after : {check::CheckOptions::defaultReadAheadAfter, std::uint64_t{0},
                 std::uint64_t{1}, std::uint64_t{4097}})
            EXPECT_EQ(run(after, identity), alone) << "read ahead after " << after << ", identity " << identity;
    }
    EXPECT_FALSE(tbSubj.active());
}

// Fingerprints made by both threads (as many by each as keeps both busy)
// and by one: the same report in each match mode, with and without the
// records' positions and key values.
TEST_F(PipelinedCheckTest, EachMatchModeGivesTheSameReportInTwoThreads)
{
    const std::size_t rows = 2 * check::CheckOptions::defaultReadAheadAfter + 777;
    largeTable(rows).write(subjekt());
    for (const auto match : {check::MatchMode::Fingerprint, check::MatchMode::Similar})
        for (const bool identity : {false, true}) {
            IdentityReport aloneInto;
            const Outcome alone =
                run(aloneInto, {.match = match, .recordIdentity = identity, .readAheadAfter = never});
            ASSERT_TRUE(alone.failure.empty()) << alone.failure;
            ASSERT_GT(alone.lines.size(), rows / 5);
            for (const std::uint64_t after :
                {check::CheckOptions::defaultReadAheadAfter, std::uint64_t{0}, std::uint64_t{1}})
                for (int round = 0; round < 2; ++round) {
                    IdentityReport into;
                    EXPECT_EQ(run(into, {.match = match, .recordIdentity = identity, .readAheadAfter = after}), alone)
                        << "match mode " << static_cast<int>(match) << ", identity " << identity
                        << ", read ahead after " << after;
                }
        }
}

// Where no thread can be started (a limit of tasks or memory), the check
// reads on its own thread: the same report, not a failure.
TEST_F(PipelinedCheckTest, WithoutAThreadToReadAheadTheCheckReadsAlone)
{
    const std::size_t rows = check::CheckOptions::defaultReadAheadAfter + 5000;
    largeTable(rows).write(subjekt());
    for (const auto match : {check::MatchMode::Exact, check::MatchMode::Similar}) {
        IdentityReport aloneInto;
        const Outcome alone = run(aloneInto, {.match = match, .recordIdentity = true, .readAheadAfter = never});
        ASSERT_TRUE(alone.failure.empty()) << alone.failure;
        // New threads get a stack larger than any mapping, so none starts.
        pthread_attr_t attributes, before;
        ASSERT_EQ(pthread_getattr_default_np(&before), 0);
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, std::size_t{1} << 50);
        ASSERT_EQ(pthread_setattr_default_np(&attributes), 0);
        IdentityReport into;
        Outcome outcome;
        try {
            outcome = run(into, {.match = match, .recordIdentity = true, .readAheadAfter = 0});
        } catch (const std::system_error& failure) {
            outcome.failure = failure.what();
        }
        pthread_setattr_default_np(&before);
        pthread_attr_destroy(&attributes);
        pthread_attr_destroy(&before);
        EXPECT_EQ(outcome.failure, "") << "match mode " << static_cast<int>(match);
        EXPECT_EQ(outcome.lines, alone.lines) << "match mode " << static_cast<int>(match);
    }
}

// The file ends inside a block far into the table: the lines before the
// cut, then the reader's own error, whichever thread read it.
TEST_F(PipelinedCheckTest, ATruncatedTableFailsAtTheSameRecord)
{
    const std::size_t rows = 2 * check::CheckOptions::defaultReadAheadAfter + 5000;
    auto writer = largeTable(rows, 40);
    const int lastBlock = static_cast<int>(rows / 40);
    for (const int cutBlock : {3, lastBlock / 2, lastBlock - 3}) {
        writer.faults().truncateTo = writer.blockOffset(cutBlock) + 100;
        writer.write(subjekt());
        const Outcome alone = run(never);
        ASSERT_FALSE(alone.failure.empty()) << "cut in block " << cutBlock;
        EXPECT_GE(alone.lines.size(), static_cast<std::size_t>(cutBlock) * 40 / 10) << "cut in block " << cutBlock;
        for (const std::uint64_t after : {check::CheckOptions::defaultReadAheadAfter, std::uint64_t{0}})
            EXPECT_EQ(run(after), alone) << "cut in block " << cutBlock << ", read ahead after " << after;
        EXPECT_TRUE(tbSubj.active());
        // Fingerprints made by both threads: the lines found before the cut, the same error.
        IdentityReport fingerprintsAlone;
        const Outcome expected = run(fingerprintsAlone, {.match = check::MatchMode::Fingerprint, .readAheadAfter = never});
        EXPECT_EQ(expected.failure, alone.failure);
        IdentityReport fingerprintsAhead;
        EXPECT_EQ(run(fingerprintsAhead, {.match = check::MatchMode::Fingerprint, .readAheadAfter = 0}), expected)
            << "fingerprints, cut in block " << cutBlock;
    }
}

// The report's sink fails: the same lines and error, and the reader stops
// (the check returns at all) though the table goes on.
TEST_F(PipelinedCheckTest, AFailingReportStopsTheReader)
{
    largeTable(100000).write(subjekt());
    for (const std::size_t failAt : {std::size_t{1}, std::size_t{5000}, std::size_t{20000}}) {
        FailingReport alone(failAt);
        const Outcome expected = run(alone, {.readAheadAfter = never});
        ASSERT_EQ(expected.failure, "Cannot write the report: No space left on device");
        ASSERT_EQ(expected.lines.size(), failAt - 1);
        for (const std::uint64_t after : {check::CheckOptions::defaultReadAheadAfter, std::uint64_t{0}}) {
            FailingReport pipelined(failAt);
            EXPECT_EQ(run(pipelined, {.readAheadAfter = after}), expected) << "fail at " << failAt;
        }
    }
}

} // namespace
} // namespace kontrola::checktest
