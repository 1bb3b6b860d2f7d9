#include "engine/firebird/FirebirdEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#ifndef KONTROLA_FIREBIRD_ROOT
#define KONTROLA_FIREBIRD_ROOT "/usr/lib/x86_64-linux-gnu/firebird/3.0"
#endif

namespace kontrola::engine {
namespace {

namespace fs = std::filesystem;

// A folder of this user's alone: made with mode 0700, or already there,
// owned by this user, a real folder (not a link) that nobody else may write.
bool privateFolder(const fs::path& folder)
{
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 022) == 0;
}

// $XDG_RUNTIME_DIR/kontrola/firebird, else /tmp/kontrola-UID/firebird;
// nothing when neither can be made this user's alone.
fs::path ourRootFolder()
{
    std::vector<fs::path> bases;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        bases.push_back(fs::path(runtime) / "kontrola");
    bases.push_back(fs::path("/tmp") / ("kontrola-" + std::to_string(::getuid())));
    for (const auto& base : bases)
        if (privateFolder(base) && privateFolder(base / "firebird"))
            return base / "firebird";
    return {};
}

// Replaces `path` with `content` in one step, so a process starting at the
// same moment reads the old or the new file, never half of one.
void writeFile(const fs::path& path, const std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    if (in && old.str() == content)
        return;
    const fs::path temporary = path.string() + "." + std::to_string(::getpid());
    std::ofstream(temporary, std::ios::binary | std::ios::trunc) << content;
    std::error_code ignored;
    fs::rename(temporary, path, ignored);
}

void linkTo(const fs::path& link, const fs::path& target)
{
    std::error_code error;
    if (fs::is_symlink(link, error) && fs::read_symlink(link, error) == target)
        return;
    const fs::path temporary = link.string() + "." + std::to_string(::getpid());
    fs::remove(temporary, error);
    fs::create_symlink(target, temporary, error);
    if (!error)
        fs::rename(temporary, link, error);
}

// A copy, not a link: the client library loads its character sets module
// (intl/libfbintl.so) only from a file that really lies in its root.
void copyIfChanged(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (fs::exists(to, error) && !fs::is_symlink(to, error) && fs::file_size(to, error) == fs::file_size(from, error)
        && fs::last_write_time(to, error) >= fs::last_write_time(from, error))
        return;
    const fs::path temporary = to.string() + "." + std::to_string(::getpid());
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(temporary, to, error);
}

void prepareFolder(const fs::path& ours, const fs::path& installed);

void prepareEntry(const fs::path& ours, const fs::path& installed)
{
    std::error_code error;
    if (installed.filename() == "intl" && fs::is_directory(installed, error)) {
        if (fs::is_symlink(ours, error))
            fs::remove(ours, error);
        fs::create_directory(ours, error);
        prepareFolder(ours, installed);
    } else if (installed.extension() == ".so" && installed.parent_path().filename() == "intl") {
        copyIfChanged(installed, ours);
    } else {
        linkTo(ours, installed);
    }
}

void prepareFolder(const fs::path& ours, const fs::path& installed)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(installed, error))
        prepareEntry(ours / entry.path().filename(), entry.path());
}

bool prepareOurRoot(const fs::path& root, const fs::path& installed)
{
    std::error_code error;
    if (!fs::is_directory(installed, error))
        return false;
    for (const auto& entry : fs::directory_iterator(installed, error))
        if (entry.path().filename() != "firebird.conf")
            prepareEntry(root / entry.path().filename(), entry.path());
    // The first value of a setting counts, so ours stands before the include.
    writeFile(root / "firebird.conf",
        "# Made by kontrola for its own processes; the installed settings follow.\n"
        "# SuperClassic: an embedded database may be open in several processes at once.\n"
        "ServerMode = SuperClassic\n"
        "include " + (installed / "firebird.conf").string() + "\n");
    return true;
}

} // namespace

bool embeddedEngineInstalled()
{
    // The client library loads its plugins from the installed root's folder,
    // whatever root $FIREBIRD names.
    std::error_code error;
    return fs::exists(fs::path(KONTROLA_FIREBIRD_ROOT) / "plugins" / "libEngine12.so", error);
}

void prepareFirebirdEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* own = std::getenv("FIREBIRD");
        if (own && *own)
            return; // the user's own root and configuration
        const fs::path root = ourRootFolder();
        if (!root.empty() && prepareOurRoot(root, KONTROLA_FIREBIRD_ROOT))
            ::setenv("FIREBIRD", root.c_str(), 1);
    });
}

} // namespace kontrola::engine
