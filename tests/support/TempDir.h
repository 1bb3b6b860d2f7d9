#pragma once
#include <filesystem>
#include <string>

namespace kontrola::testing {

// A folder of its own under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes a text file (creating its folders) and returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& text) const;
    std::filesystem::path makeDir(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

// The whole of a file, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool hadValue_ = false;
    std::string oldValue_;
};

} // namespace kontrola::testing
