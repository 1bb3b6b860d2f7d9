#include "check/CompanyJobs.h"

#include "check/CompanyLines.h"
#include "check/CompanyLoop.h"
#include "check/KeyCollator.h"
#include "engine/Error.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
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
    std::string company;
    std::string registerLine;
    CompanyLines lines;
    std::exception_ptr failure;
    bool done = false;
};

// The jobs, which worker takes which, and how far ahead of the writing the
// workers may run (so kept lines stay few).
class JobBoard {
public:
    JobBoard(std::deque<CompanyJob>& jobs, std::size_t ahead) : jobs_(jobs), ahead_(ahead) {}

    // Worker: the next job to do, or nullptr when there is none or the run ended.
    CompanyJob* take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopped_ || next_ >= jobs_.size() || next_ < written_ + ahead_; });
        if (stopped_ || next_ >= jobs_.size())
            return nullptr;
        return &jobs_[next_++];
    }
    void finished(CompanyJob& job)
    {
        {
            const std::lock_guard lock(mutex_);
            job.done = true;
        }
        changed_.notify_all();
    }
    // Caller: waits for the job at `index`.
    CompanyJob& await(std::size_t index)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return jobs_[index].done; });
        return jobs_[index];
    }
    void written()
    {
        {
            const std::lock_guard lock(mutex_);
            ++written_;
        }
        changed_.notify_all();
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
    std::deque<CompanyJob>& jobs_;
    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::size_t written_ = 0;
    bool stopped_ = false;
};

// One worker: a connection and a SUBJEKT table of its own for every company it takes.
void work(JobBoard& board, const CheckWindow& window, const std::string& interbasePassword,
    const CheckOptions& options)
{
    engine::Database database;
    engine::Table tbSubj("tbSubj");
    engine::Table tbPodjetje("tbPodjetje"); // never opened: the caller reads the register
    const Components own{database, tbSubj, tbPodjetje};
    setUpComponents(own);
    while (CompanyJob* job = board.take()) {
        try {
            checkCompany(own, window, job->lines, interbasePassword, options, job->company, job->registerLine);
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

bool runCompanyJobs(const Components& components, CheckWindow& window, Report& report,
    const std::string& interbasePassword, const CheckOptions& options, int jobs, const CompanyFailure& onFailure)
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
    const auto threads = static_cast<std::size_t>(std::clamp<int>(jobs, 1, 1024));
    JobBoard board(companyJobs, threads * 2);
    Workers workers(board);
    for (std::size_t i = 0; i < std::min(threads, companyJobs.size()); ++i)
        workers.start([&] { work(board, fixedWindow, interbasePassword, workerOptions); });

    bool anyFailed = false;
    std::size_t index = 0;
    for (tbPodjetje.first(); !tbPodjetje.eof(); tbPodjetje.next(), ++index) {
        if (index >= companyJobs.size()) {
            // The register read differently the second time.
            if (registerFailure)
                std::rethrow_exception(registerFailure);
            throw engine::Error("The company register changed while it was read");
        }
        CompanyJob& job = board.await(index);
        window.repaint();
        job.lines.replay(report);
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
        job.lines.clear();
        board.written();
    }
    return anyFailed;
}

} // namespace kontrola::check
