#include "check/memory/LargeBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace kontrola::check {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;
constexpr std::size_t page = 4096;
// Below this a buffer comes from the heap: a small table is made and freed
// for every company of a run, and mapping it afresh each time costs page
// faults and, with other threads running, a TLB shootdown on every unmap,
// which doubled the processor time of a run over many small companies.
constexpr std::size_t smallestMapped = std::size_t{64} << 10;

// Mappings freed, kept for the next buffer of the same size: fresh memory
// costs 1.5 to 2.8 ms per MB in page faults and zeroing on the machines we
// measured, memory already mapped some 0.1 ms per MB to zero again. A table
// that grows frees its old slots as its names need new blocks of that size,
// and the next table checked (the next company) needs what the last had.
// At most 64 MB are kept, so an idle window holds little.
class KeptMappings {
public:
    void* take(std::size_t mapped)
    {
        const std::lock_guard lock(mutex_);
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
            if (it->second == mapped) {
                void* data = it->first;
                kept_.erase(std::next(it).base());
                total_ -= mapped;
                return data;
            }
        return nullptr;
    }
    bool keep(void* data, std::size_t mapped)
    {
        const std::lock_guard lock(mutex_);
        if (total_ + mapped > (std::size_t{64} << 20))
            return false;
        kept_.emplace_back(data, mapped);
        total_ += mapped;
        return true;
    }
    void giveBack()
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [data, mapped] : kept_)
            ::munmap(data, mapped);
        kept_.clear();
        total_ = 0;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<void*, std::size_t>> kept_;
    std::size_t total_ = 0;
};

KeptMappings& keptMappings()
{
    static auto* kept = new KeptMappings; // used until the very end, by any thread
    return *kept;
}

// Zeroes a kept mapping: the pages in memory by writing zeros, which costs
// far less than faulting them in again; the others (never touched, or
// swapped out with what was written there) by giving them back.
void zeroTouchedPages(void* data, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(data);
    std::vector<unsigned char> resident;
    try {
        resident.resize(size / page);
    } catch (const std::bad_alloc&) {
        resident.clear();
    }
    if (resident.empty() || ::mincore(data, size, resident.data()) != 0) {
        std::memset(bytes, 0, size);
        return;
    }
    for (std::size_t i = 0; i < resident.size();) {
        const bool inMemory = resident[i] & 1;
        std::size_t end = i + 1;
        while (end < resident.size() && bool(resident[end] & 1) == inMemory)
            ++end;
        if (inMemory)
            std::memset(bytes + i * page, 0, (end - i) * page);
        else if (::madvise(bytes + i * page, (end - i) * page, MADV_DONTNEED) != 0)
            std::memset(bytes + i * page, 0, (end - i) * page);
        i = end;
    }
}

// `mapped` 0: the buffer is the heap's.
void release(void* data, std::size_t mapped) noexcept
{
    if (!data)
        return;
    if (mapped == 0) {
        std::free(data);
        return;
    }
    bool kept = false;
    try {
        kept = keptMappings().keep(data, mapped);
    } catch (...) {
    }
    if (!kept)
        ::munmap(data, mapped);
}

// `size` bytes (whole pages) mapped from a huge-page boundary on, and
// advised to live on huge pages.
void* mapOnHugePageBoundary(std::size_t size)
{
    void* mapping = ::mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + hugePage - 1) & ~(hugePage - 1);
    // Give back the parts before and after the aligned range.
    if (aligned > start)
        ::munmap(mapping, aligned - start);
    if (const std::size_t tail = hugePage - (aligned - start); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

LargeBuffer::LargeBuffer(std::size_t size) : size_(size)
{
    if (size == 0)
        return;
    if (size < smallestMapped) {
        data_ = std::calloc(1, size);
        if (!data_)
            throw std::bad_alloc();
        return;
    }
    size = (size + page - 1) & ~(page - 1);
    if (void* kept = keptMappings().take(size)) {
        zeroTouchedPages(kept, size);
        data_ = kept;
        mapped_ = size;
        return;
    }
    mapped_ = size;
    if (size >= hugePage) {
        data_ = mapOnHugePageBoundary(size);
        return;
    }
    data_ = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data_ == MAP_FAILED) {
        data_ = nullptr;
        throw std::bad_alloc();
    }
}

void* mapHugePages(std::size_t bytes)
{
    return mapOnHugePageBoundary((bytes + hugePage - 1) & ~(hugePage - 1));
}

void unmapHugePages(void* data, std::size_t bytes) noexcept
{
    if (data)
        ::munmap(data, (bytes + hugePage - 1) & ~(hugePage - 1));
}

LargeBuffer::~LargeBuffer()
{
    release(data_, mapped_);
}

void LargeBuffer::giveBackKept()
{
    keptMappings().giveBack();
}

void LargeBuffer::giveBack() noexcept
{
    if (mapped_ != 0)
        ::munmap(data_, mapped_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0))
{
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept
{
    if (this != &other) {
        release(data_, mapped_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

} // namespace kontrola::check
