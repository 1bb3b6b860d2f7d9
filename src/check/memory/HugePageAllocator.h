#pragma once
#include "check/memory/LargeBuffer.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kontrola::check {

// For vectors of many thousand items touched once each: from a quarter of a
// megabyte on, whole huge pages straight from the system (mapHugePages),
// where each 4 KiB page would otherwise cost a page fault; smaller requests
// go to the usual heap, so a small company's check costs no mapping.
template <typename T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n * sizeof(T) < smallest)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(mapHugePages(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < smallest)
            std::allocator<T>().deallocate(p, n);
        else
            unmapHugePages(p, n * sizeof(T));
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t smallest = std::size_t{256} << 10;
};

template <typename T>
using HugeVector = std::vector<T, HugePageAllocator<T>>;

} // namespace kontrola::check
