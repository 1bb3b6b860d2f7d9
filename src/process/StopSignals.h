#pragma once
#include <functional>
#include <initializer_list>

namespace kontrola::process {

// Takes the signals that end a program away from every other thread and
// hands them to `onSignal`, in a thread of their own (so it may lock, write
// and post as any thread may; it runs once per signal received).
//
// Call it first thing in main, before any library starts a thread: the
// signals are blocked in the calling thread and so in every thread started
// after it, and a handler a library installs later (the Firebird client
// catches SIGINT and SIGTERM) never runs. A signal the program was started
// with ignored (a background job's SIGINT) stays ignored.
//
// std::system_error, the signals left as they were, when the thread cannot
// be started.
void takeSignals(std::initializer_list<int> taken, std::function<void(int)> onSignal);

} // namespace kontrola::process
