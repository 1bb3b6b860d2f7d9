#include "cli/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace kontrola::cli {

namespace {

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// open() takes the lowest free descriptor: with the lower ones open, that is `fd`.
void openOnDevNull(int fd)
{
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
}

} // namespace

bool openStandardDescriptors()
{
    bool outputOpen = true;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (isOpen(fd))
            continue;
        if (fd == STDOUT_FILENO)
            outputOpen = false;
        openOnDevNull(fd);
    }
    return outputOpen;
}

} // namespace kontrola::cli
