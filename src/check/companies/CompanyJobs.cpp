#include "check/companies/CompanyJobs.h"

#include "check/companies/CompanyLines.h"
#include "check/companies/CompanyLoop.h"
#include "check/exact/KeyCollator.h"
#include "engine/Driver.h"
#include "engine/Error.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kontrola::check {

namespace {

// The window as it stood when the run began, for the workers: they read the
// alias, kind and directory, and repaint nothing.
class FixedWindow final : public CheckWindow {
public:
    explicit FixedWindow(const CheckWindow& window)
        : alias_(window.aliasText()), kind_(window.kind()), directory_(window.directory()),
          directoryChosen_(window.directoryChosen())
    {
    }
    std::string aliasText() const override { return alias_; }
    engine::DatabaseKind kind() const override { return kind_; }
    std::string directory() const override { return directory_; }
    bool directoryChosen() const override { return directoryChosen_; }
    bool allCompanies() const override { return true; }
    void offerAllCompanies() override {}
    void repaint() override {}

private:
    std::string alias_;
    engine::DatabaseKind kind_;
    std::string directory_;
    bool directoryChosen_;
};

struct CompanyJob {
    std::size_t index = 0;
    std::string company;
    std::string registerLine;
    // Under the board's lock: the lines found and not yet taken by the
    // writer, their bytes, and the bytes of those found before the
    // company's turn that are not yet written (the first lines, always).
    std::deque<KeptRepeat> lines;
    std::size_t lineBytes = 0;
    std::size_t earlyBytes = 0;
    std::exception_ptr failure;
    bool done = false;
    // Records read so far, counted by the worker and told by the writer.
    std::atomic<std::uint64_t> records{0};
};

// The jobs, which worker takes which, and the lines between the workers and
// the writer. The company whose turn it is has its lines handed to the
// writer while they come; the others keep theirs within the budget. So the
// turn's worker never waits for a later company, and a later company waits
// at most until the writing frees room or its own turn comes, which the
// turn's company always brings about by finishing; should the run end
// first (a failure, the writer leaving), stop() wakes every waiting worker.
class JobBoard {
public:
    // Lines of the company whose turn it is go to the writer in hand-overs
    // of this many, or after `handOverWait`: waking the writer for each line
    // cost more than checking a small company.
    static constexpr std::size_t handOverLines = 64;

    JobBoard(std::deque<CompanyJob>& jobs, std::size_t ahead, std::size_t budget,
        std::chrono::milliseconds handOverWait, CompanyJobs::Counters counters)
        : jobs_(jobs), ahead_(ahead), budget_(budget), handOverWait_(handOverWait), counters_(counters)
    {
    }
    // The workers are gone and the lines not written go with the run.
    ~JobBoard() { counters_.kept.store(0); }
    JobBoard(const JobBoard&) = delete;
    JobBoard& operator=(const JobBoard&) = delete;

    // Worker: the next job to do, or nullptr when there is none or the run
    // ended. Jobs are taken in register order, so the company whose turn it
    // is always has a worker.
    CompanyJob* take()
    {
        std::unique_lock lock(mutex_);
        workers_.wait(lock, [this] { return stopped_ || next_ >= jobs_.size() || next_ < turn_ + ahead_; });
        if (stopped_ || next_ >= jobs_.size())
            return nullptr;
        return &jobs_[next_++];
    }

    // Worker: keeps a line of `job`, first waiting for room. Leaves with the
    // silent abort when the run ends meanwhile: nobody will write the line.
    void keep(CompanyJob& job, KeptRepeat line)
    {
        const std::size_t bytes = line.bytes();
        std::unique_lock lock(mutex_);
        const auto fits = [&] {
            if (stopped_)
                return true;
            if (job.index == turn_) // a line longer than the hand-over alone passes
                return turnBytes_ == 0 || turnBytes_ + bytes <= CompanyJobs::turnBytes;
            return kept_ + bytes <= budget_;
        };
        if (!fits()) {
            counters_.waits.fetch_add(1);
            // The writer may be waiting for a fuller hand-over: what there is must go now.
            const bool turn = job.index == turn_;
            if (turn) {
                turnWaits_ = true;
                writer_.notify_one();
            }
            workers_.wait(lock, fits);
            if (turn)
                turnWaits_ = false;
        }
        if (stopped_)
            throw engine::Abort();
        if (job.index == turn_) {
            turnBytes_ += bytes;
        } else {
            kept_ += bytes;
            job.earlyBytes += bytes;
            counters_.kept.store(kept_);
            if (kept_ > counters_.peak.load())
                counters_.peak.store(kept_);
        }
        job.lines.push_back(std::move(line));
        job.lineBytes += bytes;
        const bool wake = job.index == turn_ && job.lines.size() == handOverLines;
        lock.unlock();
        if (wake)
            writer_.notify_one();
    }

    void finished(CompanyJob& job)
    {
        {
            const std::lock_guard lock(mutex_);
            job.done = true;
        }
        writer_.notify_one();
    }

    // Writer: the lines of the company whose turn it is found since it last
    // asked, once there are enough to be worth a hand-over, or its worker
    // waits for room, or a while went by, or the company ended; `done` when
    // they are its last. Their bytes stay counted until written().
    std::deque<KeptRepeat> takeLines(CompanyJob& job, std::size_t& bytes, bool& done)
    {
        std::unique_lock lock(mutex_);
        const auto ready = [&] {
            return job.done || job.lines.size() >= handOverLines || (turnWaits_ && !job.lines.empty());
        };
        while (!writer_.wait_for(lock, handOverWait_, ready) && job.lines.empty()) {
        }
        done = job.done;
        bytes = std::exchange(job.lineBytes, 0);
        return std::exchange(job.lines, {});
    }
    void written(CompanyJob& job, std::size_t bytes)
    {
        {
            const std::lock_guard lock(mutex_);
            const std::size_t early = std::min(job.earlyBytes, bytes);
            job.earlyBytes -= early;
            kept_ -= early;
            counters_.kept.store(kept_);
            turnBytes_ -= bytes - early;
        }
        workers_.notify_all();
    }
    // Writer: the company whose turn it was is written.
    void nextTurn()
    {
        {
            const std::lock_guard lock(mutex_);
            ++turn_;
        }
        workers_.notify_all();
    }

    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        workers_.notify_all();
    }

private:
    std::deque<CompanyJob>& jobs_;
    const std::size_t ahead_;
    const std::size_t budget_;
    const std::chrono::milliseconds handOverWait_;
    const CompanyJobs::Counters counters_;
    std::mutex mutex_;
    std::condition_variable workers_;
    std::condition_variable writer_;
    std::size_t next_ = 0;
    std::size_t turn_ = 0;
    std::size_t kept_ = 0;
    std::size_t turnBytes_ = 0;
    bool turnWaits_ = false; // the turn's worker waits for room
    bool stopped_ = false;
};

// A worker's report: each line goes to the board as it is found.
class JobLines final : public Report {
public:
    JobLines(JobBoard& board, CompanyJob& job) : board_(board), job_(job) {}
    // The check of a company never clears; the writer cleared the report.
    void clear() override {}
    void add(const Repeat& repeat) override { board_.keep(job_, KeptRepeat(repeat)); }
    void recordsRead(std::uint64_t more) override { job_.records.fetch_add(more, std::memory_order_relaxed); }
    // In its place among the lines, as the one-by-one run says it.
    void reread(const Repeat& repeat) override { board_.keep(job_, KeptRepeat(repeat, true)); }

private:
    JobBoard& board_;
    CompanyJob& job_;
};

// One worker: a connection and a SUBJEKT table of its own for every company it takes.
void work(JobBoard& board, const CheckWindow& window, const Logins& logins,
    const CheckOptions& options)
{
    engine::Database database;
    engine::Table tbSubj("tbSubj");
    engine::Table tbPodjetje("tbPodjetje"); // never opened: the caller reads the register
    const Components own{database, tbSubj, tbPodjetje};
    setUpComponents(own);
    while (CompanyJob* job = board.take()) {
        try {
            JobLines lines(board, *job);
            checkCompany(own, window, lines, logins, options, job->company, job->registerLine);
        } catch (...) {
            job->failure = std::current_exception();
        }
        board.finished(*job);
    }
}

// Stops and joins the workers however the caller leaves.
class Workers {
public:
    explicit Workers(JobBoard& board) : board_(board) {}
    ~Workers()
    {
        board_.stop();
        for (auto& thread : threads_)
            thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    template <typename F>
    void start(F f)
    {
        threads_.emplace_back(f);
    }

private:
    JobBoard& board_;
    std::vector<std::thread> threads_;
};

} // namespace

CompanyJobs::CompanyJobs(int jobs, std::size_t budget, std::chrono::milliseconds handOverWait)
    : jobs_(jobs), budget_(budget), handOverWait_(handOverWait)
{
}

bool CompanyJobs::run(const Components& components, CheckWindow& window, Report& report,
    const Logins& logins, const CheckOptions& options, const CompanyFailure& onFailure)
{
    report.clear();
    engine::Table& tbPodjetje = components.tbPodjetje;

    // The register read once for the workers. Should reading it fail, the
    // walk below meets the failure again where the one-by-one run meets it,
    // after the companies before it; until then the companies read are checked.
    std::deque<CompanyJob> companyJobs;
    std::exception_ptr registerFailure;
    try {
        for (tbPodjetje.first(); !tbPodjetje.eof(); tbPodjetje.next()) {
            CompanyJob& job = companyJobs.emplace_back();
            job.index = companyJobs.size() - 1;
            job.company = tbPodjetje.fieldText("Podjetje");
            job.registerLine = tbPodjetje.fieldText("DataBase");
        }
    } catch (...) {
        registerFailure = std::current_exception();
    }

    CheckOptions workerOptions = options;
    if (workerOptions.collationLocale.empty())
        workerOptions.collationLocale = userCollationLocale();
    const FixedWindow fixedWindow(window);
    const auto threads = static_cast<std::size_t>(std::clamp<int>(jobs_, 1, 1024));
    kept_ = 0;
    peak_ = 0;
    waits_ = 0;
    JobBoard board(companyJobs, threads * 2, budget_, handOverWait_, {kept_, peak_, waits_});
    engine::prepareDriversForWorkers();
    Workers workers(board);
    for (std::size_t i = 0; i < std::min(threads, companyJobs.size()); ++i)
        workers.start([&] { work(board, fixedWindow, logins, workerOptions); });

    bool anyFailed = false;
    std::size_t index = 0;
    for (tbPodjetje.first(); !tbPodjetje.eof(); tbPodjetje.next(), ++index) {
        if (index >= companyJobs.size()) {
            // The register read differently the second time.
            if (registerFailure)
                std::rethrow_exception(registerFailure);
            throw engine::Error("The company register changed while it was read");
        }
        CompanyJob& job = companyJobs[index];
        window.repaint(); // the company's turn, as the one-by-one run repaints before checking it
        std::uint64_t recordsTold = 0;
        for (bool done = false; !done;) {
            std::size_t bytes = 0;
            const std::deque<KeptRepeat> lines = board.takeLines(job, bytes, done);
            for (const KeptRepeat& line : lines) {
                if (line.reread())
                    report.reread(line.repeat());
                else
                    report.add(line.repeat());
            }
            board.written(job, bytes);
            if (const std::uint64_t records = job.records.load(std::memory_order_relaxed); records > recordsTold) {
                report.recordsRead(records - recordsTold);
                recordsTold = records;
            }
        }
        if (job.failure) {
            try {
                std::rethrow_exception(job.failure);
            } catch (const engine::Abort&) {
                throw;
            } catch (const std::exception& failure) {
                if (!onFailure)
                    throw;
                anyFailed = true;
                onFailure(job.company, failure);
            }
        }
        board.nextTurn();
    }
    return anyFailed;
}

bool runCompanyJobs(const Components& components, CheckWindow& window, Report& report,
    const Logins& logins, const CheckOptions& options, int jobs, const CompanyFailure& onFailure)
{
    return CompanyJobs(jobs).run(components, window, report, logins, options, onFailure);
}

} // namespace kontrola::check
