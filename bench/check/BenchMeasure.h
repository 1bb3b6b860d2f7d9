#pragma once
#include <chrono>
#include <cstddef>

namespace kontrola::checkbench {

// Seconds since construction.
class Stopwatch {
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Peak resident memory of this process in MB since the last reset.
void resetPeakMemory();
double peakMemoryMb();
double currentMemoryMb();

} // namespace kontrola::checkbench
