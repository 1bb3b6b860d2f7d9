#include "process/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <thread>

namespace kontrola::process {

void takeSignals(std::initializer_list<int> taken, std::function<void(int)> onSignal)
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : taken)
        sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, onSignal = std::move(onSignal)] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0)
                onSignal(signal);
        }
    }).detach();
}

} // namespace kontrola::process
