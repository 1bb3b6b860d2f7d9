#include "process/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace kontrola::process {

void takeSignals(std::initializer_list<int> taken, std::function<void(int)> onSignal)
{
    sigset_t set;
    sigset_t ignored; // as the program was started: a shell runs a background job so
    sigemptyset(&set);
    sigemptyset(&ignored);
    for (int signal : taken) {
        sigaddset(&set, signal);
        struct sigaction inherited = {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            sigaddset(&ignored, signal);
    }
    // An ignored signal is blocked and taken too, so no handler a library
    // installs runs for it, and then dropped.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        std::thread([set, ignored, onSignal = std::move(onSignal)] {
            for (;;) {
                int signal = 0;
                if (sigwait(&set, &signal) == 0 && !sigismember(&ignored, signal))
                    onSignal(signal);
            }
        }).detach();
    } catch (const std::system_error&) {
        // Nobody would take them: the signals end the program as before.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        throw;
    }
}

} // namespace kontrola::process
