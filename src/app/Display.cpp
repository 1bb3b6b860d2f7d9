#include "app/Display.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace kontrola::app {

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt's lines while the platform starts; shown after the message when it fails.
std::string& startLines()
{
    static std::string lines;
    return lines;
}

void onStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    startLines() += message.toLocal8Bit().toStdString() + "\n";
    if (type != QtFatalMsg)
        return;
    std::fputs(noDisplayText, stderr);
    std::fputs(startLines().c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(2);
}

} // namespace

bool platformCanShow(std::string_view platforms, bool display, bool waylandDisplay)
{
    if (platforms.empty())
        return display || waylandDisplay;
    // Qt tries the platforms of the list in order.
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        const std::string_view entry = platforms.substr(0, end);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            if (display)
                return true;
        } else if (name.starts_with("wayland")) {
            if (waylandDisplay)
                return true;
        } else if (!name.empty()) {
            return true;
        }
        platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
    }
    return false;
}

bool displayAvailable(int argc, char** argv)
{
    std::string_view platforms;
    if (const char* fromEnvironment = std::getenv("QT_QPA_PLATFORM"))
        platforms = fromEnvironment;
    // Qt's own argument wins over the variable, with one dash or two.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg == "--platform")
            platforms = argv[i + 1];
    }
    return platformCanShow(platforms, isSet("DISPLAY"), isSet("WAYLAND_DISPLAY"));
}

DisplayFailureGuard::DisplayFailureGuard() : previous_(qInstallMessageHandler(onStartMessage)) {}

DisplayFailureGuard::~DisplayFailureGuard()
{
    qInstallMessageHandler(previous_);
    // The platform started: Qt's lines so far go out as they would have.
    if (!startLines().empty())
        std::fputs(startLines().c_str(), stderr);
    startLines().clear();
}

} // namespace kontrola::app
