#pragma once
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace kontrola::check {

// Runs work(0) ... work(count - 1), each on a thread of its own, work(0) on
// this one; the first failure is thrown here once all have ended. Work
// whose thread cannot be started runs here too.
template <typename Work>
void onThreads(unsigned count, const Work& work)
{
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&](unsigned t) {
        try {
            work(t);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    std::vector<unsigned> here{0};
    for (unsigned t = 1; t < count; ++t) {
        try {
            others.emplace_back(run, t);
        } catch (const std::system_error&) {
            here.push_back(t);
        }
    }
    for (const unsigned t : here)
        run(t);
    for (std::thread& thread : others)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace kontrola::check
