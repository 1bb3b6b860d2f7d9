#include "check/ReadAhead.h"

#include "check/RecordKey.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kontrola::check {

namespace {

// Records per batch and text per batch: large enough that the hand-over
// costs nothing per record, small enough that the keying thread starts soon
// and the batches in flight stay a few hundred KiB.
constexpr std::size_t batchRecords = 4096;
constexpr std::size_t batchText = 256 << 10;
// Batches in flight: the reader may run this far ahead of the keying.
constexpr std::size_t batchCount = 4;

struct Batch {
    std::string text;
    std::vector<std::uint32_t> ends; // where each record's name ends in text
    std::vector<std::vector<KeyValue>> keys;
    std::vector<std::string_view> names; // into text, once the batch is full
    std::unique_ptr<PreparedNames> prepared;
    bool isPrepared = false;
    // Set on the batch where reading failed, after the names read before it.
    std::exception_ptr failure;
    bool last = false;

    void reset()
    {
        text.clear();
        ends.clear();
        names.clear();
        isPrepared = false;
        failure = nullptr;
        last = false;
    }
};

// Batches go from the worker to the caller through `full` and come back
// through `free`.
class Handover {
public:
    explicit Handover(const NamePreparer* preparer)
    {
        for (auto& batch : batches_) {
            if (preparer)
                batch.prepared = preparer->newBatch();
            batch.text.reserve(batchText + 256);
            batch.ends.reserve(batchRecords);
            batch.names.reserve(batchRecords); // so naming a batch after a failure allocates nothing
            free_.push_back(&batch);
        }
    }

    // Worker: a batch to fill, or nullptr once the caller stopped.
    Batch* takeFree()
    {
        std::unique_lock lock(mutex_);
        if (free_.empty() && !stopped_ && share_ < shareSteps)
            ++share_; // the caller is the slower: the worker prepares more
        changed_.wait(lock, [this] { return stopped_ || !free_.empty(); });
        if (stopped_)
            return nullptr;
        Batch* batch = free_.front();
        free_.pop_front();
        return batch;
    }
    void pushFull(Batch* batch)
    {
        {
            const std::lock_guard lock(mutex_);
            full_.push_back(batch);
        }
        changed_.notify_all();
    }
    // Caller: the next batch in reading order.
    Batch* takeFull()
    {
        std::unique_lock lock(mutex_);
        if (full_.empty() && share_ > 0)
            --share_; // the worker is the slower: the caller prepares more
        changed_.wait(lock, [this] { return !full_.empty(); });
        Batch* batch = full_.front();
        full_.pop_front();
        return batch;
    }
    void giveBack(Batch* batch)
    {
        batch->reset();
        {
            const std::lock_guard lock(mutex_);
            free_.push_back(batch);
        }
        changed_.notify_all();
    }
    // How many of a batch's names the worker prepares, by which thread
    // waited for the other last: the rest the caller prepares itself.
    std::size_t preparedShare(std::size_t names)
    {
        const std::lock_guard lock(mutex_);
        return names * share_ / shareSteps;
    }
    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

private:
    std::array<Batch, batchCount> batches_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch*> free_;
    std::deque<Batch*> full_;
    bool stopped_ = false;
    static constexpr std::size_t shareSteps = 16;
    std::size_t share_ = shareSteps / 2;
};

// The names of a batch, into its text.
void nameBatch(Batch& batch)
{
    batch.names.clear();
    std::uint32_t start = 0;
    for (const std::uint32_t end : batch.ends) {
        batch.names.push_back(std::string_view(batch.text).substr(start, end - start));
        start = end;
    }
}

// A batch of the records from the cursor on, named.
void fillBatch(engine::Table& table, bool identity, Batch& batch)
{
    while (!table.eof() && batch.ends.size() < batchRecords && batch.text.size() < batchText) {
        const std::size_t index = batch.ends.size();
        if (identity) {
            if (batch.keys.size() <= index)
                batch.keys.resize(index + 1);
            readRecordKey(table, batch.keys[index]);
        }
        table.appendFieldText("Naziv", batch.text);
        batch.ends.push_back(static_cast<std::uint32_t>(batch.text.size()));
        table.next();
    }
    nameBatch(batch);
}

void readBatches(engine::Table& table, bool identity, NamePreparer* preparer, Handover& handover)
{
    Batch* batch = nullptr;
    try {
        while (!table.eof()) {
            batch = handover.takeFree();
            if (!batch)
                return;
            fillBatch(table, identity, *batch);
            if (preparer) {
                const std::span<const std::string_view> names = batch->names;
                preparer->prepare(names.first(handover.preparedShare(names.size())), *batch->prepared);
                batch->isPrepared = true;
            }
            handover.pushFull(std::exchange(batch, nullptr));
        }
        batch = handover.takeFree();
        if (!batch)
            return;
        batch->last = true;
    } catch (...) {
        if (!batch)
            batch = handover.takeFree();
        if (!batch)
            return;
        batch->failure = std::current_exception();
        batch->last = true;
        // Its names read before the failure go unprepared.
        nameBatch(*batch);
        batch->isPrepared = false;
    }
    handover.pushFull(batch);
}

// Stops and joins the worker however the caller leaves.
class Worker {
public:
    Worker(engine::Table& table, bool identity, NamePreparer* preparer, Handover& handover)
        : handover_(handover),
          thread_([&table, identity, preparer, &handover] { readBatches(table, identity, preparer, handover); })
    {
    }
    ~Worker()
    {
        handover_.stop();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

private:
    Handover& handover_;
    std::thread thread_;
};

} // namespace

void readAhead(engine::Table& table, bool identity, std::uint64_t position, NamePreparer* preparer,
    const ReadBatch& each)
{
    Handover handover(preparer);
    std::optional<Worker> worker;
    try {
        worker.emplace(table, identity, preparer, handover);
    } catch (const std::system_error&) {
        // No thread can be started (a limit of tasks or memory): the same
        // batches, read on this thread.
        Batch batch;
        while (!table.eof()) {
            batch.reset();
            std::exception_ptr failure;
            try {
                fillBatch(table, identity, batch);
            } catch (...) {
                // The names read before it first, as from the worker.
                failure = std::current_exception();
                nameBatch(batch);
            }
            each(batch.names, position + 1, std::span(batch.keys).first(identity ? batch.names.size() : 0), nullptr);
            position += batch.names.size();
            if (failure)
                std::rethrow_exception(failure);
        }
        return;
    }
    for (;;) {
        Batch* batch = handover.takeFull();
        const std::span<const std::string_view> names = batch->names;
        each(names, position + 1, std::span(batch->keys).first(identity ? names.size() : 0),
            batch->isPrepared ? batch->prepared.get() : nullptr);
        position += names.size();
        if (batch->failure)
            std::rethrow_exception(batch->failure);
        if (batch->last)
            return;
        handover.giveBack(batch);
    }
}

} // namespace kontrola::check
