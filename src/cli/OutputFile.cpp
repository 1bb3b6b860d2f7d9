#include "cli/OutputFile.h"

#include "cli/ExitStatus.h"
#include "cli/OutputError.h"
#include "cli/VisibleText.h"
#include "engine/Error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace kontrola::cli {

namespace {

namespace fs = std::filesystem;

// The temporary file not yet renamed, for the signal thread: the lock keeps
// a signal from removing it while it is being renamed.
std::mutex pendingLock;
std::string pending;

std::string shown(const fs::path& path)
{
    return messageText(path.string());
}

[[noreturn]] void fail(const std::string& file, const std::string& reason)
{
    throw engine::Error("Cannot write the report to " + messageText(file) + ": " + reason);
}

// The file a path names, its symbolic links followed; a missing part stays
// as written. A link that another user put in a folder everyone may write
// to (such as /tmp) is not followed, whatever the kernel's own
// protected_symlinks setting: it would let that user choose which file of
// ours (or, for root, of anyone) the report replaces.
fs::path followLinks(const std::string& file)
{
    std::deque<fs::path> rest;
    for (const fs::path& part : fs::absolute(file).relative_path())
        rest.push_back(part);
    fs::path resolved = "/";
    int links = 0;
    while (!rest.empty()) {
        const fs::path part = rest.front();
        rest.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        const fs::path next = resolved / part;
        struct stat link {};
        if (::lstat(next.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            resolved = next;
            continue;
        }
        if (++links > 40)
            fail(file, std::strerror(ELOOP));
        struct stat folder {};
        if (::stat(resolved.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0
            && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid)
            fail(file, "the symbolic link " + shown(next) + " belongs to another user, in a folder everyone may write to; "
                "it is not followed, so that user cannot choose which file the report replaces");
        std::error_code ec;
        const fs::path to = fs::read_symlink(next, ec);
        if (ec)
            fail(file, ec.message());
        std::vector<fs::path> parts;
        for (const fs::path& step : to.relative_path())
            parts.push_back(step);
        rest.insert(rest.begin(), parts.begin(), parts.end());
        if (to.is_absolute())
            resolved = "/";
    }
    return resolved;
}

} // namespace

OutputFile::OutputFile(const std::string& file)
{
    // Through a symbolic link to the file it names, so the link stays.
    target_ = followLinks(file);
    struct stat info {};
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    existed_ = exists;
    direct_ = exists && !S_ISREG(info.st_mode);
    if (exists && S_ISDIR(info.st_mode))
        fail(file, "it is a folder");
    int fd = -1;
    if (exists && !S_ISREG(info.st_mode)) {
        fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            fail(file, std::strerror(errno));
    } else {
        const fs::path folder = target_.parent_path();
        std::string name = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            fail(file, "no temporary file can be made in " + shown(folder) + " (" + std::strerror(errno) + ")");
        temporary_ = name;
        {
            const std::lock_guard lock(pendingLock);
            pending = name;
        }
        if (exists) {
            if (::geteuid() == 0 && ::fchown(fd, info.st_uid, info.st_gid) != 0) {
                // Root's own file then; its mode is still the old report's.
            }
            ::fchmod(fd, info.st_mode & 0777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
        }
    }
    std::fflush(stdout);
    const bool moved = ::dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
    const int error = errno;
    ::close(fd);
    if (!moved) {
        finish(exitFailure);
        fail(file, std::strerror(error));
    }
}

OutputFile::~OutputFile()
{
    if (!temporary_.empty())
        finish(exitFailure);
}

void OutputFile::finish(int status)
{
    if (temporary_.empty())
        return;
    const fs::path temporary = std::exchange(temporary_, {});
    const auto discard = [&] {
        const std::lock_guard lock(pendingLock);
        ::unlink(temporary.c_str());
        pending.clear();
    };
    if (status != exitNoRepeats && status != exitRepeatsFound && status != exitSomeCompaniesFailed) {
        discard();
        return;
    }
    const auto refuse = [&](const std::string& reason) {
        discard();
        throw OutputError("Cannot write the report to " + shown(target_) + ": " + reason);
    };
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        refuse(std::strerror(errno));
    // On disk before it takes the old report's place, so a crash leaves one or the other.
    if (::fsync(STDOUT_FILENO) != 0)
        refuse(std::strerror(errno));
    {
        const std::lock_guard lock(pendingLock);
        if (::rename(temporary.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            pending.clear();
            throw OutputError("Cannot replace the report " + shown(target_) + ": " + std::strerror(error));
        }
        pending.clear();
    }
    if (const int folder = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

std::string OutputFile::leftAsItWas() const
{
    if (direct_)
        return {};
    return existed_ ? "The previous report " + shown(target_) + " is left as it was"
                    : "Nothing was written to " + shown(target_);
}

bool discardUnfinishedOutput()
{
    const std::lock_guard lock(pendingLock);
    const bool any = !pending.empty();
    if (any)
        ::unlink(pending.c_str());
    pending.clear();
    return any;
}

} // namespace kontrola::cli
