/*
 * Decides from the arguments whether the program can answer on the terminal or has to open its
 * window. answerWithoutWindow sorts the request through startRequest, prints the help or version
 * text if asked, and otherwise checks for a display. An empty result tells the caller to go on to
 * the window; a number is the exit status.
 */
#include "app/CommandLine.h"

#include "app/Display.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifndef KONTROLA_VERSION
#define KONTROLA_VERSION "unknown"
#endif

namespace kontrola::app {

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 2;

int print(const std::string& text)
{
    // fputs may only fill the buffer, so the flush brings out a write error here, while it can
    // still change the exit status.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kontrola: cannot write to standard output: %s\n", std::strerror(errno));
        return exitFailure;
    }
    return exitSuccess;
}

} // namespace

StartRequest startRequest(int argc, char** argv)
{
    StartRequest request = StartRequest::Window;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h")
            return StartRequest::Help;
        // Noted but not returned, so the loop can still meet a help option: "-V -h" gives Help,
        // while "-V -- -h" stops at "--" and gives Version.
        if (arg == "--version" || arg == "-V")
            request = StartRequest::Version;
    }
    return request;
}

std::string helpText()
{
    return "Usage: kontrola\n"
           "       kontrola --help | --version\n"
           "\n"
           "Opens the window that finds business subjects whose names repeat, ignoring\n"
           "case, in table SUBJEKT of one database or of every company of the company\n"
           "register c:\\Podjetje.DB.\n"
           "\n"
           "A single-database Paradox check reads the alias's PATH; a directory chosen in\n"
           "the directory list (opened, or reached by choosing a drive) after the alias\n"
           "was last chosen is read instead. An alias without PATH reads the directory\n"
           "the list shows.\n"
           "\n"
           "The window needs a display. Without one, use kontrola-check, the same check\n"
           "from the command line.\n"
           "\n"
           "  -h, --help     print this help and exit\n"
           "  -V, --version  print the version and exit\n"
           "\n"
           "Exit status: 0 when the window is closed or after --help and --version;\n"
           "2 when there is no display.\n";
}

std::string versionText()
{
    return std::string("kontrola ") + KONTROLA_VERSION + "\n";
}

std::optional<int> answerWithoutWindow(int argc, char** argv)
{
    switch (startRequest(argc, argv)) {
    case StartRequest::Help:
        return print(helpText());
    case StartRequest::Version:
        return print(versionText());
    case StartRequest::Window:
        break;
    }
    // Reached for a Window request only, so help and version also work where there is no display.
    if (!displayAvailable(argc, argv)) {
        std::fputs(noDisplayText, stderr);
        return exitFailure;
    }
    // Empty rather than 0, because 0 is the status of a printed answer.
    return std::nullopt;
}

} // namespace kontrola::app
