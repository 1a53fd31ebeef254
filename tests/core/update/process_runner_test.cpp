/*
 * Runs real system programs through run_process and checks the ProcessResult that comes back:
 * output, error text, start failure and timeout. Each test stands alone. The programs are ordinary
 * Unix tools, and the timeout test also reads /proc, so the suite needs Linux.
 */
#include "util/process_runner.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/temp_dir.h"

namespace vendara {
namespace {

using namespace std::chrono_literals;

TEST(RunProcess, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
    test::TempDir dir;
    const std::string marker = (dir.path() / "created").string();
    // Either substitution would create the marker file if a shell saw this text, so the missing
    // file at the end shows that none did.
    const std::string tricky = "$(touch " + marker + "); `touch " + marker + "` ; | & > *";
    ProcessResult r = run_process({"printf", "%s|%s", tricky, "two words"}, 10s);
    ASSERT_TRUE(r.ok()) << r.start_error << r.err;
    EXPECT_EQ(r.out, tricky + "|two words");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunProcess, ExitCodeAndErrorOutputAreKeptApart) {
    ProcessResult r = run_process({"ls", "/definitely/not/here"}, 10s);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("/definitely/not/here"), std::string::npos) << r.err;
}

TEST(RunProcess, AProgramThatCannotStartIsReportedAsNotStarted) {
    ProcessResult r = run_process({"vendara-no-such-program"}, 10s);
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.start_error.find("vendara-no-such-program"), std::string::npos) << r.start_error;
    EXPECT_FALSE(run_process({}, 1s).started);
}

TEST(RunProcess, ExtraEnvironmentReplacesInheritedValues) {
    // Set in the parent first, so that the child has a value to inherit and the replacement can be
    // told from a plain addition.
    setenv("VENDARA_RUNNER_PROBE", "parent", 1);
    ProcessResult r = run_process({"env"}, 10s, {"VENDARA_RUNNER_PROBE=child", "VENDARA_RUNNER_NEW=1"});
    unsetenv("VENDARA_RUNNER_PROBE");
    ASSERT_TRUE(r.ok());
    EXPECT_NE(r.out.find("VENDARA_RUNNER_PROBE=child\n"), std::string::npos);
    EXPECT_EQ(r.out.find("VENDARA_RUNNER_PROBE=parent"), std::string::npos);
    EXPECT_NE(r.out.find("VENDARA_RUNNER_NEW=1\n"), std::string::npos);
}

TEST(RunProcess, TheLimitEndsTheChildAndWhatItStarted) {
    test::TempDir dir;
    // sh -c takes the first argument after the script as $0, so the path needs no quoting inside
    // the script text.
    const std::string pidfile = (dir.path() / "grandchild").string();
    // The shell starts a sleeping grandchild in the background, writes its pid, then waits.
    ProcessResult r = run_process({"sh", "-c", "sleep 60 & echo $! > \"$0\"; wait", pidfile}, 500ms);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    EXPECT_FALSE(r.ok());
    const std::string pid = test::read_text(pidfile);
    ASSERT_FALSE(pid.empty());
    // The kill is delivered asynchronously: wait (bounded) until the grandchild is gone or a
    // zombie waiting for init.
    const std::string stat = "/proc/" + std::to_string(std::stoi(pid)) + "/stat";
    // In /proc stat the state letter follows the closing parenthesis of the program name, so ") Z"
    // means a zombie.
    auto gone = [&] {
        const std::string state = test::read_text(stat);
        return state.empty() || state.find(") Z") != std::string::npos;
    };
    // 500 rounds of 10 ms bound the wait at about five seconds.
    for (int i = 0; i < 500 && !gone(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gone()) << test::read_text(stat);
}

}  // namespace
}  // namespace vendara
