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

} // namespace kontrola::engine
