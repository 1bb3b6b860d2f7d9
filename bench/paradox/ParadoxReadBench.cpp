// Reads one alpha column of a 1,000,000-record Paradox table and prints the
// records per second, the ratio to a plain sequential read of the same file
// and the memory the read took (it must not grow with the file).
//
//   paradox_bench [records] [directory]     writes the table, then measures it
//   paradox_bench --read FILE               measures an existing table
#include "engine/Cursor.h"
#include "engine/paradox/ParadoxDriver.h"
#include "paradoxwriter/ParadoxWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Resident memory high-water mark in KiB.
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double plainRead(const std::filesystem::path& file, std::size_t& bytes)
{
    std::vector<char> buffer(64 * 1024);
    const auto start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY);
    bytes = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        bytes += static_cast<std::size_t>(n);
    ::close(fd);
    return seconds(start);
}

int measure(const std::filesystem::path& file)
{
    using namespace kontrola::engine;
    const long rssBefore = peakRssKiB();
    std::size_t fileBytes = 0;
    double plain = 1e9;
    for (int i = 0; i < 3; ++i) // the first pass also warms the page cache
        plain = std::min(plain, plainRead(file, fileBytes));

    double best = 1e9;
    std::size_t records = 0, textBytes = 0;
    for (int pass = 0; pass < 3; ++pass) {
        const auto start = Clock::now();
        auto cursor = openParadoxTable(file, {});
        records = textBytes = 0;
        for (; !cursor->eof(); cursor->next()) {
            textBytes += cursor->text(0).size();
            ++records;
        }
        best = std::min(best, seconds(start));
    }
    const long rssAfter = peakRssKiB();
    std::printf("table:              %s (%.1f MiB)\n", file.c_str(), static_cast<double>(fileBytes) / (1 << 20));
    std::printf("records:            %zu (%zu bytes of text in column 1)\n", records, textBytes);
    std::printf("plain read:         %.3f s  (%.0f MiB/s)\n", plain, static_cast<double>(fileBytes) / (1 << 20) / plain);
    std::printf("one alpha column:   %.3f s  = %.2f million records/s (target: 5)\n", best,
                static_cast<double>(records) / best / 1e6);
    std::printf("ratio to plain read: %.2f (column read time / plain read time)\n", best / plain);
    std::printf("peak memory:        %ld KiB before reading, %ld KiB after (file: %zu KiB)\n", rssBefore, rssAfter,
                fileBytes / 1024);
    return 0;
}

std::filesystem::path writeTable(std::size_t records, const std::filesystem::path& directory)
{
    using namespace kontrola::paradoxwriter;
    ParadoxWriter w({.version = 12, .blockSizeKiB = 4, .codePage = 1250});
    w.addField("Naziv", 'A', 60);
    w.addField("Sifra", 'I');
    w.addField("Mesto", 'A', 30);
    w.addField("Vpisan", 'D');
    const char* names[] = {"Kovač d.o.o.", "Šumi Žalec s.p.", "Mizarstvo Čebular", "ZORVAK d.d."};
    for (std::size_t i = 0; i < records; ++i)
        w.addRecord({std::string(names[i % 4]) + " " + std::to_string(i), std::to_string(i), "Ljubljana",
                     "2001-02-03"});
    const auto file = directory / "SUBJEKT.DB";
    w.write(file);
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--read")
        return measure(argv[2]);
    const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    std::filesystem::path directory = argc > 2 ? std::filesystem::path(argv[2])
                                               : std::filesystem::temp_directory_path() / "kontrola-paradox-bench";
    std::filesystem::create_directories(directory);
    std::printf("writing %zu records...\n", records);
    std::fflush(stdout);
    const auto file = writeTable(records, directory);
    // A fresh process measures, so the writer's memory does not count.
    const std::string command = std::string("'") + argv[0] + "' --read '" + file.string() + "'";
    const int status = std::system(command.c_str());
    if (argc <= 2)
        std::filesystem::remove_all(directory);
    return status == 0 ? 0 : 1;
}
