#include "db/backup_job.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vendara {

BackupJob::~BackupJob() { wait(); }

bool BackupJob::start(Work work, BackupProgressFn progress, std::function<void(const Result&)> done) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return false;
    if (thread_.joinable()) thread_.join();  // the last one has ended; only its thread is left
    running_ = true;
    thread_ = std::thread([this, work = std::move(work), progress = std::move(progress), done = std::move(done)] {
        // A copy of the whole store is the least urgent work of the till: sales come first.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
        Result r;
        try {
            r = work(progress ? progress : BackupProgressFn([](const BackupProgress&) {}));
        } catch (const std::exception& e) {
            r = Result::failure(e.what());
        } catch (...) {
            r = Result::failure("error desconocido");
        }
        if (done) {
            try {
                done(r);
            } catch (...) {
            }
        }
        running_ = false;
    });
    return true;
}

void BackupJob::wait() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // a job's own callback cannot wait for itself
            return;
        }
        thread_.join();
    }
}

}  // namespace vendara
