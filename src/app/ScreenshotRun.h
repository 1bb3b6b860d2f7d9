#pragma once
#include <QString>

namespace kontrola::app {

class TMain;

// An unattended run for the screenshot check, enabled by the environment
// variable KONTROLA_SCREENSHOT=file.png: error boxes are written to standard
// error instead of being shown, the check button is pressed once the window
// is up, the window is saved as a picture and the program ends, with status
// 1 when any error box came up.
class ScreenshotRun {
public:
    // Installs the error-box hook when the variable is set; before the window
    // exists, so that start-up failures are caught too.
    ScreenshotRun();
    bool enabled() const { return !path_.isEmpty(); }
    // Presses the check button, saves the picture and quits the event loop.
    void start(TMain& window);

private:
    QString path_;
};

} // namespace kontrola::app
