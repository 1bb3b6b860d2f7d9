// How the operations that read the engine configuration scale with the
// number of aliases. Each operation reads and parses the file once, so each
// should cost about one raw parse, whatever the number of aliases; the goal
// is 10,000 aliases listed by kontrola-check in under 0.5 s.
//
//   aliases_bench [counts...]      default: 1000 3000 10000
#include "aliases/AliasDiscovery.h"
#include "aliases/AliasWindow.h"
#include "engine/Database.h"
#include "engine/EngineConfig.h"
#include "engine/Session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Seconds per run of `f`, the best of a few runs.
template <typename F>
double best(F&& f, int runs = 3)
{
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return fastest;
}

// A window that only keeps what discovery gives it (sorted on insert, as the
// alias box keeps its list).
class ListWindow : public kontrola::aliases::AliasWindow {
public:
    void addAlias(const std::string& name) override { names.push_back(name); }
    std::string aliasText() const override { return text; }
    void setAliasText(const std::string& value) override { text = value; }
    kontrola::engine::DatabaseKind kind() const override { return kindValue; }
    void setKind(kontrola::engine::DatabaseKind value) override { kindValue = value; }
    void setDirectory(const std::string&) override {}
    void setDirectoryControlsVisible(bool) override {}
    void forgetDirectoryChoice() override {}

    std::vector<std::string> names;
    std::string text = "IBZorvak";
    kontrola::engine::DatabaseKind kindValue{};
};

// Every third alias of each kind, a few parameters each, as installations have them.
void writeConfig(const fs::path& file, int aliases)
{
    std::ofstream out(file, std::ios::trunc);
    out << "[drives]\nC = /srv/zorvak/c\n\n[engine]\nCODE PAGE = 1250\n\n";
    for (int i = 0; i < aliases; ++i) {
        out << "[alias Firma" << i << "]\n";
        switch (i % 3) {
        case 0:
            out << "TYPE = INTRBASE\nSERVER NAME = localhost:/srv/zorvak/firma" << i << ".fdb\nUSER NAME = SYSDBA\n"
                << "CHARACTER SET = WIN1250\n\n";
            break;
        case 1:
            out << "TYPE = MSSQL\nSERVER NAME = sql" << i << "\nDATABASE NAME = Zorvak\nUSER NAME = sa\n\n";
            break;
        default:
            out << "TYPE = STANDARD\nPATH = C:\\ZORVAK\\FIRMA" << i << "\nDEFAULT DRIVER = PARADOX\n\n";
            break;
        }
    }
}

#ifdef KONTROLA_CHECK_EXE
// The real program with one option, its output thrown away.
void runProgram(const char* option)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stdout))
            ::_exit(127);
        ::execl(KONTROLA_CHECK_EXE, KONTROLA_CHECK_EXE, option, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kontrola-check %s failed\n", option);
        std::exit(2);
    }
}
#endif

} // namespace

int main(int argc, char** argv)
{
    using namespace kontrola;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 3000, 10000};

    char pattern[] = "/tmp/kontrola-aliases-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 2;
    const fs::path dir = pattern;
    const fs::path file = dir / "engine.ini";
    ::setenv("KONTROLA_ENGINE_CONFIG", file.c_str(), 1);

#ifdef KONTROLA_CHECK_EXE
    // Baseline of the program: starting it and printing its version.
    const double start = best([] { runProgram("--version"); });
    std::printf("kontrola-check --version (start-up alone): %.4fs\n", start);
#else
    const double start = 0;
#endif
    std::printf("%8s %9s | %10s %10s %10s %10s %12s | %s\n", "aliases", "file KiB", "raw parse", "discovery",
        "detection", "connect", "list-aliases", "list - start-up");
    bool goalMet = true;
    for (const int count : counts) {
        writeConfig(file, count);
        const double kib = static_cast<double>(fs::file_size(file)) / 1024.0;
        const std::string last = "Firma" + std::to_string(count - 1);

        // Baseline: one read and parse of the file, nothing asked of it.
        const double raw = best([&] { engine::EngineConfig::loadFrom(file); });
        const engine::Session session;
        const double discovery = best([&] {
            ListWindow window;
            aliases::discoverAliases(session, window);
            if (window.names.size() != static_cast<std::size_t>(count))
                std::exit(2);
        });
        const double detection = best([&] {
            ListWindow window;
            window.text = last;
            aliases::detectAliasKind(session, window, last);
        });
        const double connect = best([&] {
            engine::Database database;
            database.setAliasName(last);
            database.params().push_back("USER NAME=SYSDBA");
            database.connectRequest();
        });
#ifdef KONTROLA_CHECK_EXE
        const double list = best([] { runProgram("--list-aliases"); });
#else
        const double list = 0;
#endif
        std::printf("%8d %9.0f | %9.4fs %9.4fs %9.4fs %9.4fs %11.4fs | %.4fs\n", count, kib, raw, discovery, detection,
            connect, list, list - start);
        if (count >= 10000 && list >= 0.5)
            goalMet = false;
    }
    std::printf("goal: 10,000 aliases listed by kontrola-check in under 0.5 s: %s\n", goalMet ? "met" : "MISSED");
    fs::remove_all(dir);
    return goalMet ? 0 : 1;
}
