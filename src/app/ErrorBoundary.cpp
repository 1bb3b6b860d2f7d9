#include "app/ErrorBoundary.h"

#include "engine/Error.h"
#include "engine/ErrorText.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>

namespace kontrola::app {

namespace {

ErrorBoxHook& hook()
{
    static ErrorBoxHook installed;
    return installed;
}

} // namespace

void setErrorBoxHook(ErrorBoxHook newHook)
{
    hook() = std::move(newHook);
}

void showErrorBox(QWidget* window, const std::string& message)
{
    // A box over a window that is not shown yet (a failure at start-up) stands alone.
    QWidget* parent = window && window->isVisible() ? window : nullptr;
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
        QString::fromStdString(engine::errorBoxText(message)), QMessageBox::Ok, parent);
    // Names and server messages are shown as typed, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (hook())
        hook()(box);
    else
        box.exec();
}

void guarded(QWidget* window, const std::function<void()>& work) noexcept
{
    std::string message;
    try {
        work();
        return;
    } catch (const engine::Abort&) {
        return;
    } catch (const std::exception& failure) {
        message = engine::failureMessage(failure);
    } catch (...) {
        message = "Unknown failure";
    }
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    showErrorBox(window, message);
}

} // namespace kontrola::app
