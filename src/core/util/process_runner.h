#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace vendara {

struct ProcessResult {
    bool started = false;    // false: the program could not be run at all (start_error says why)
    bool timed_out = false;  // killed, with its whole process group, at the time limit
    int exit_code = -1;      // the exit status when it ended normally, else -1
    std::string out;
    std::string err;
    std::string start_error;
    bool ok() const { return started && !timed_out && exit_code == 0; }
};

// Runs argv[0] (looked up on PATH) with the argument vector as given, never through a shell,
// with stdin from /dev/null and stdout/stderr captured. `extra_env` entries ("NAME=value")
// replace or add to the inherited environment. The child gets its own process group so a
// timeout ends everything it started.
ProcessResult run_process(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                          const std::vector<std::string>& extra_env = {});

}  // namespace vendara
