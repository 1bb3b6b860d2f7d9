#pragma once
#include <map>
#include <string>
#include <vector>

namespace kontrola::clitest {

// How to start a program for a test: its arguments, environment changes,
// what its standard input gets, and which of its standard streams are the
// slave side of a pseudo-terminal instead of pipes.
struct ChildSetup {
    std::vector<std::string> args; // args[0] is the program
    std::map<std::string, std::string> environment; // set on top of the test's own
    std::string input;
    bool stdinTerminal = false;
    bool stdoutTerminal = false;
    bool stderrTerminal = false;
    // When set, standard output goes to this file (e.g. /dev/full) instead.
    std::string stdoutFile;
    // With stdinTerminal: the input is typed only once the terminal shows this text.
    std::string typeAfter;
    // The program starts with these standard descriptors closed (0, 1, 2).
    std::vector<int> closedDescriptors;
    // Standard output is a pipe nobody reads any more, and the program starts
    // with SIGPIPE ignored, so each write fails with EPIPE.
    bool stdoutReaderGone = false;
    // When above 0, the program may write files of at most this many bytes
    // (RLIMIT_FSIZE), and starts with SIGXFSZ ignored: a write beyond fails
    // with EFBIG, as on a disk that fills.
    long fileSizeLimit = 0;
    // When set, the program starts with a stack limit (RLIMIT_STACK) larger
    // than any mapping: glibc gives each new thread a stack of that size, so
    // no thread can be started, as under a full limit of tasks or memory.
    bool noThreads = false;
    // When set, the program starts in this folder instead of the test's.
    std::string workingDirectory;
};

struct ChildResult {
    int exitStatus = -1; // -1 when the program did not exit normally
    std::string out;      // standard output, when it was a pipe
    std::string err;      // standard error, when it was a pipe
    std::string terminal; // everything the pseudo-terminal showed
    bool terminalEchoes = false; // whether the terminal echoed typing when the program left it
};

// Runs the program to its end and collects what it wrote.
ChildResult runChild(const ChildSetup& setup);

} // namespace kontrola::clitest
