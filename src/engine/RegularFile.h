#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace kontrola::engine {

// An open file descriptor, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

// What opening a file for reading found. The file is opened without
// blocking, so a FIFO or a device in its place can never hang the program,
// and only a regular file is accepted.
struct OpenedFile {
    FileDescriptor fd;        // set only when the file is a readable regular file
    bool absent = false;      // nothing of that name exists (a dangling link is not absent)
    std::string problem;      // when fd is not set: what is wrong, to follow the file's name
                              // ("is a FIFO (named pipe), not a regular file", "cannot be opened: ...")
    std::uint64_t size = 0;
};

OpenedFile openRegularFile(const std::filesystem::path& file);

// "a directory", "a FIFO (named pipe)", "a character device", ... for a st_mode.
std::string fileTypeText(unsigned mode);

// The whole content of an open regular file; `problem` gets the reason on a
// read error (and the result is then incomplete).
std::string readWholeFile(const FileDescriptor& fd, std::string& problem);

} // namespace kontrola::engine
