#include "cli/ReviewFileLines.h"

#include "engine/Error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kontrola::cli {

namespace {

// Far beyond any report line (a company and two names of a few hundred
// bytes, a key of a few columns): a file without line breaks, such as
// /dev/zero, fails at once instead of taking the memory.
constexpr std::size_t longestLine = std::size_t{16} << 20;
// Some hundred thousand repeats, far more than anyone reviews; each takes
// several times its bytes in memory, so a file of gigabytes would end the
// run by the memory it takes instead of a message.
constexpr std::uint64_t largestFile = std::uint64_t{128} << 20;

const char* specialFileKind(mode_t mode)
{
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return nullptr;
}

} // namespace

void forEachLine(const std::string& path, const std::string& what,
    const std::function<void(std::size_t number, std::string_view line)>& line)
{
    const auto cannotRead = [&] {
        throw engine::Error("Cannot read the " + what + " " + path + ": " + std::strerror(errno));
    };
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!file)
        cannotRead();
    // A pipe is read (as from <(zcat baseline.json.gz)); a device never ends.
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) == 0)
        if (const char* kind = specialFileKind(info.st_mode))
            throw engine::Error("Cannot read the " + what + " " + path + ": it is " + kind + ", not a file");
    std::size_t number = 0;
    std::uint64_t total = 0;
    std::string pending; // the line read so far
    const auto tooLong = [&] {
        lineFailure(path, number + 1, "longer than any line of a report (16 MiB), so this is no " + what);
    };
    char block[1 << 16];
    errno = 0;
    for (std::size_t length; (length = std::fread(block, 1, sizeof block, file.get())) > 0;) {
        total += length;
        if (total > largestFile)
            throw engine::Error("Cannot read the " + what + " " + path + ": it holds more than 128 MiB, "
                "far more than a report of repeats anyone reviews");
        std::string_view text(block, length);
        // A Windows editor may start the file with a byte order mark, which is no part of the line.
        if (total == length && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
            if (pending.size() + end > longestLine)
                tooLong();
            if (pending.empty()) {
                line(++number, text.substr(0, end));
            } else {
                pending.append(text.substr(0, end));
                line(++number, pending);
                pending.clear();
            }
            text.remove_prefix(end + 1);
        }
        if (pending.size() + text.size() > longestLine)
            tooLong();
        pending.append(text);
    }
    // A read that failed is no end of the file, or the run would go on without the rest.
    if (std::ferror(file.get()) != 0)
        cannotRead();
    if (!pending.empty())
        line(++number, pending);
}

void lineFailure(const std::string& path, std::size_t number, const std::string& message)
{
    throw engine::Error(path + ": line " + std::to_string(number) + ": " + message);
}

} // namespace kontrola::cli
