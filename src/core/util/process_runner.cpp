/*
 * Runs a child program and collects its stdout and stderr through two pipes under a deadline.
 * run_process prepares arguments and environment, spawns the child in its own process group, then
 * polls the pipes until both close, the time runs out, or the child has ended and they fall
 * silent. The child is then reaped, and the result carries either its outcome or a start_error
 * when nothing was launched.
 */
#include "util/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace vendara {

namespace {

constexpr std::size_t kMaxCapture = 1024 * 1024;

std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> vars;
    std::vector<std::string> order;
    auto put = [&](const std::string& entry) {
        auto eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) return;
        std::string name = entry.substr(0, eq);
        // The first sighting fixes a variable's place and the last one its value, so an extra
        // entry replaces the inherited one instead of adding a duplicate.
        if (!vars.count(name)) order.push_back(name);
        vars[name] = entry;
    };
    for (char** e = environ; e && *e; ++e) put(*e);
    for (const auto& entry : extra) put(entry);
    std::vector<std::string> out;
    out.reserve(order.size());
    for (const auto& name : order) out.push_back(vars[name]);
    return out;
}

std::vector<char*> c_vector(std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    // The pointers lead into the strings of items, which must outlive the result and stay
    // unchanged while it is used.
    for (auto& s : items) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv_in, std::chrono::milliseconds timeout,
                          const std::vector<std::string>& extra_env) {
    ProcessResult result;
    if (argv_in.empty()) {
        result.start_error = "sin programa";
        return result;
    }
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipe ends out of spawned programs; the dup2 copies on 1 and 2 do not
    // carry the flag, so the child keeps those.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        result.start_error = std::strerror(errno);
        return result;
    }
    // Wrapped at once, so a failure of the second pipe still closes the first.
    Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        result.start_error = std::strerror(errno);
        return result;
    }
    Fd err_r{err_pipe[0]}, err_w{err_pipe[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input sees end of file at once instead of waiting on the parent's
    // stdin.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_w.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_w.fd, 2);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    // A child inherits blocked and ignored signals; the empty mask and the default actions undo
    // that for it.
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Group 0 means a new group whose id is the child's pid, which is what lets kill(-pid) below
    // reach its descendants too.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> args = argv_in;
    std::vector<std::string> env = merged_environment(extra_env);
    std::vector<char*> c_args = c_vector(args);
    std::vector<char*> c_env = c_vector(env);

    pid_t pid = -1;
    // The error comes back as the return value, not through errno.
    int rc = posix_spawnp(&pid, c_args[0], &actions, &attr, c_args.data(), c_env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.start_error = std::string(argv_in[0]) + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;
    // While the parent holds a write end, read would never report end of file.
    out_w.reset();
    err_w.reset();

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out_r.fd, POLLIN, 0}, {err_r.fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    bool reaped = false;
    int status = 0;
    char buf[8192];
    while (open_count > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // If the child was already reaped, only some other holder of the pipes is left, which
            // is not a timeout.
            result.timed_out = !reaped;
            break;
        }
        // Slices of at most 100 ms let the waitpid below notice an ended child even while the
        // pipes stay silent.
        int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) {
            // Nothing to read: a child that already ended may have left a grandchild holding
            // the pipes open; what it wrote before ending has been read.
            if (reaped) break;
            pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid) reaped = true;
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report POLLHUP without POLLIN; the read then returns 0 and retires
            // it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                // Output past the cap is still read and dropped, so the child does not block on a
                // full pipe. The size is tested before the append, so a capture may exceed the cap
                // by less than one buffer.
                if (sinks[i]->size() < kMaxCapture) sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // poll skips negative descriptors; out_r and err_r still close the real ones.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    if (!reaped) {
        if (result.timed_out) ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // After a timeout or a death by signal, exit_code keeps its initial value.
    if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

}  // namespace vendara
