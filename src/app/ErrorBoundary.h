#pragma once
#include <functional>
#include <string>

class QMessageBox;
class QWidget;

namespace kontrola::app {

// The event boundary: runs one event's work (the creation handler, a click,
// a control's reaction to the user) and lets no exception out of it. The
// silent abort passes unreported; every other failure cancels a mouse capture
// and shows one modal error box. Whatever the work did before it failed stays.
void guarded(QWidget* window, const std::function<void()>& work) noexcept;

// The error box of a failure's message: text after the "." rule, always plain
// text, the application title as caption, one OK button, the stop icon.
void showErrorBox(QWidget* window, const std::string& message);

// While set, every error box is handed to the hook fully built instead of
// being shown; an empty hook shows boxes again. For tests and unattended runs.
using ErrorBoxHook = std::function<void(QMessageBox& box)>;
void setErrorBoxHook(ErrorBoxHook hook);

} // namespace kontrola::app
