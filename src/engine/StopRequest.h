#pragma once
#include <functional>

namespace kontrola::engine {

// A request, from any thread, that the program end soon: drivers cut their
// running calls short and leave them with the silent Abort instead of an
// error, so the owner of the call unwinds quietly to its event loop.

// Sets the request and runs every stop hook. Safe from any thread.
void requestStop() noexcept;
bool stopRequested() noexcept;

// A driver's way of cutting its running calls short; run by requestStop in
// the thread that asks. A hook must not throw and must return promptly.
void addStopHook(std::function<void()> hook);

// Held while a driver may make calls that no stop hook can cut short (an
// ODBC connection: the driver manager has no way to interrupt a connect or
// a fetch waiting on a silent server). The owner of a stop then knows it
// may wait in vain and can end the program instead.
class UncuttableCalls {
public:
    UncuttableCalls() noexcept;
    ~UncuttableCalls();
    UncuttableCalls(const UncuttableCalls&) = delete;
    UncuttableCalls& operator=(const UncuttableCalls&) = delete;
};
// Whether any UncuttableCalls is held now. Safe from any thread.
bool uncuttableCallsMayRun() noexcept;

} // namespace kontrola::engine
