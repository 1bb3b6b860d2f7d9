#pragma once
#include <cstddef>

namespace kontrola::check {

// Zeroed memory straight from the system, on huge pages where it is large
// enough: the seen-names tables touch many megabytes once each, and with
// small pages every 4 KiB costs a page fault. Memory a buffer frees is kept
// (up to 64 MB in all) for the next buffer of its size, zeroed again. A
// buffer under 64 KiB is the heap's.
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(std::size_t size);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Gives the memory back to the system now, not kept for another buffer:
    // for memory freed while a large step is still to come, which would
    // otherwise stay beside the step's own. The buffer is then empty.
    void giveBack() noexcept;
    // Gives back the memory kept from freed buffers (a table's old slots as
    // it grew), for the same reason.
    static void giveBackKept();

    void* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

// Memory for a buffer that grows (a vector of many thousand items): whole
// huge pages from the system, on a huge-page boundary, so it costs a page
// fault per 2 MiB instead of one per 4 KiB. Not zeroed beyond what the
// system gives. mapHugePages throws std::bad_alloc; unmapHugePages takes
// the same size.
void* mapHugePages(std::size_t bytes);
void unmapHugePages(void* data, std::size_t bytes) noexcept;

} // namespace kontrola::check
