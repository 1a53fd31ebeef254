#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "db/backup_archive.h"
#include "util/result.h"

namespace vendara {

// One backup or restore at a time, on its own thread, so neither the window nor the exit waits
// for a copy of the whole store. `progress` and `done` run on the job's thread: the caller posts
// them to its own (the GUI's), and must not touch a widget from them.
class BackupJob {
public:
    using Work = std::function<Result(const BackupProgressFn& progress)>;
    BackupJob() = default;
    BackupJob(const BackupJob&) = delete;
    BackupJob& operator=(const BackupJob&) = delete;
    // Waits for a job still running.
    ~BackupJob();

    // Starts `work` unless a job is running (false then: nothing starts).
    bool start(Work work, BackupProgressFn progress, std::function<void(const Result&)> done);
    bool running() const { return running_; }
    // Blocks until the running job, if any, has finished (its `done` has run).
    void wait();

private:
    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace vendara
