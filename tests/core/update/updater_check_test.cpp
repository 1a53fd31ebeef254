/*
 * Checks how Updater decides whether there is an update, what it tells the user, and how it
 * restarts the program. Version order, prompt text, feed parsing and address rules are tested as
 * plain calls. The CheckForUpdates tests serve feeds from a local fake HTTP server and read back
 * the notice, the error and the log file. The RestartApplication tests put recording hooks in
 * place of the process steps, so the test program itself is neither replaced nor ended.
 */
#include "update/updater.h"

#include <gtest/gtest.h>

#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "util/constants.h"

namespace vendara {
namespace {

using nlohmann::json;
using Kind = UpdateNotice::Kind;

TEST(IsNewer, VersionTable) {
    struct Case {
        const char* latest;
        const char* current;
        bool newer;
    };
    // Purely numeric versions compare part by part: 1.0.10 becomes 1, 0, 10 and beats 1, 0, 9,
    // although as text "1.0.10" would sort lower. The row with the very long numbers has more
    // digits than a 64-bit integer holds, so parsing the parts into a built-in integer would break
    // it. Equal versions count as not newer.
    const Case cases[] = {
        {"1.0.10", "1.0.9", true},  // numbers, not text
        {"1.1", "1.0.1", true},
        {"1.0.1.1", "1.0.1", true},  // the longer list wins on a common prefix
        {"1.0.1", "1.0.1", false},
        {"1.0.0", "1.0.1", false},
        {"1.0.1", "1.0.1.1", false},
        {"2.0-beta", "1.0.1", true},   // text comparison
        {"1.0.1-rc", "1.0.10", false},  // text: '-' comes before '0'
        {"1.0.10", "1.0.1-rc", true},
        {"10.0", "9.9", true},
        {"1.0.01", "1.0.1", false},  // 01 is the number 1
        {"1.100000000000000000000000000000", "1.99999999999999999999999999999", true},  // any size
        {"", "1.0.1", false},
        {"v1.0.2", "1.0.1", true},  // 'v' after '1' in code points
        {"1.0.2", "1.0.2 ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Updater::is_newer(c.latest, c.current), c.newer) << c.latest << " over " << c.current;
}

TEST(UpdatePrompt, CriticalWithoutChangelog) {
    // Without a changelog key the parser supplies one default note, so the prompt still has a
    // bullet under its notes heading. The critical flag adds its paragraph between the notes and
    // the question.
    UpdateFeed feed = parse_update_feed({{"version", "1.0.2"}, {"critical", true}});
    EXPECT_EQ(Updater::update_prompt_text(feed),
              "✨ ¡NUEVA VERSIÓN DISPONIBLE: v1.0.2! ✨\n"
              "\n"
              "Notas de esta versión:\n"
              "\n"
              "• Mejoras generales de estabilidad\n"
              "\n"
              "⚠️ ESTA ES UNA ACTUALIZACIÓN CRÍTICA RECOMENDADA.\n"
              "\n"
              "¿Desea aplicar la actualización ahora?\n"
              "(La aplicación se cerrará y se reiniciará automáticamente en segundos)");
}

TEST(UpdatePrompt, NotesInTheFeedsOrderAndNoCriticalLine) {
    // The inner braces hold plain strings rather than key and value pairs, so nlohmann::json
    // builds an array from them, which keeps its order. Each entry becomes one bullet.
    UpdateFeed feed = parse_update_feed({{"version", "1.1.0"}, {"changelog", {"Caja más rápida", "Tickets con RIF"}}});
    EXPECT_FALSE(feed.critical);
    EXPECT_EQ(Updater::update_prompt_text(feed),
              "✨ ¡NUEVA VERSIÓN DISPONIBLE: v1.1.0! ✨\n"
              "\n"
              "Notas de esta versión:\n"
              "\n"
              "• Caja más rápida\n"
              "• Tickets con RIF\n"
              "\n"
              "¿Desea aplicar la actualización ahora?\n"
              "(La aplicación se cerrará y se reiniciará automáticamente en segundos)");
}

TEST(UpdateFeedParse, DefaultsAndRefusals) {
    UpdateFeed empty = parse_update_feed(json::object());
    // A feed without a version takes the running version. A version is not newer than itself, so
    // such a feed offers nothing instead of failing.
    EXPECT_EQ(empty.version, VERSION);
    EXPECT_FALSE(empty.critical);
    EXPECT_EQ(empty.changelog, std::vector<std::string>{"Mejoras generales de estabilidad"});
    EXPECT_THROW(parse_update_feed(json::array()), std::runtime_error);
    // The version must be text: a number is refused, not converted.
    EXPECT_THROW(parse_update_feed({{"version", 2}}), std::runtime_error);
}

TEST(UpdaterOptions, FeedAddressIsASetting) {
    EXPECT_EQ(UpdaterOptions::from_settings(json::object()).update_url, UpdaterOptions::DEFAULT_UPDATE_URL);
    // Blanks around the address are trimmed, and an empty setting below falls back to the default
    // just as a missing one does.
    EXPECT_EQ(UpdaterOptions::from_settings({{"UPDATE_URL", " https://x.example/v.json "}}).update_url,
              "https://x.example/v.json");
    EXPECT_EQ(UpdaterOptions::from_settings({{"UPDATE_URL", ""}}).update_url, UpdaterOptions::DEFAULT_UPDATE_URL);
    EXPECT_FALSE(UpdaterOptions::from_settings(json::object()).allow_loopback_http);
    // rfind with position 0 can match only at the very start, which makes this a starts-with
    // check.
    EXPECT_EQ(std::string(UpdaterOptions::DEFAULT_UPDATE_URL).rfind("https://", 0), 0u);
}

TEST(UpdaterFeedAddress, OnlyHttpsUnlessLoopbackIsAllowedForTests) {
    struct Case {
        const char* url;
        bool normal;
        bool with_test_flag;
    };
    const Case cases[] = {
        {"https://updates.example/version.json", true, true},
        {"http://updates.example/version.json", false, false},
        {"http://127.0.0.1:8080/version.json", false, true},
        {"http://localhost/version.json", false, true},
        {"http://[::1]:81/v", false, true},
        {"http://localhost.evil.example/v", false, false},
        {"http://127.0.0.1.evil.example/v", false, false},
        {"ftp://127.0.0.1/v", false, false},
        {"file:///tmp/version.json", false, false},
    };
    for (const auto& c : cases) {
        UpdaterOptions normal;
        UpdaterOptions testing_opts;
        testing_opts.allow_loopback_http = true;
        EXPECT_EQ(Updater(normal).feed_url_allowed(c.url), c.normal) << c.url;
        EXPECT_EQ(Updater(testing_opts).feed_url_allowed(c.url), c.with_test_flag) << c.url;
    }
}

class CheckForUpdates : public ::testing::Test {
protected:
    // AppLogger is used through static calls, so its state belongs to the whole process. Each test
    // points it at its own folder before log_text reads the current file.
    void SetUp() override {
        AppLogger::set_console(false);
        logger_ = AppLogger::setup_logger(dir_.path());
    }
    // The fake server speaks plain HTTP, so without the loopback flag the check would stop before
    // it sent a request.
    Updater updater(const std::string& path) const {
        UpdaterOptions o;
        o.update_url = server_.base_url() + path;
        o.allow_loopback_http = true;
        return Updater(o, logger_);
    }
    std::string log_text() const { return test::read_text(AppLogger::current_file()); }

    // Declared first and so destroyed last: the folder with the log file outlives the logger and
    // the server.
    test::TempDir dir_;
    Logger logger_;
    test::FakeHttpServer server_;
};

TEST_F(CheckForUpdates, ANewerVersionIsOfferedInBothModes) {
    server_.reply_json("/version.json", {{"version", "1.0.2"}, {"critical", true}});
    // The silent flag holds back errors and the up-to-date message, but not a found update, which
    // has to ask the user either way.
    for (bool silent : {true, false}) {
        UpdateCheckResult r = updater("/version.json").check_for_updates(silent);
        EXPECT_TRUE(r.found);
        EXPECT_EQ(r.notice.kind, Kind::Question);
        EXPECT_EQ(r.notice.title, "Actualización de Sistema");
        EXPECT_EQ(r.notice.text, Updater::update_prompt_text(r.feed));
        EXPECT_NE(r.notice.text.find("• Mejoras generales de estabilidad\n"), std::string::npos);
    }
    const std::string log = log_text();
    EXPECT_NE(log.find("[INFO] ROV_Ivo: Buscando actualizaciones en " + server_.base_url() + "/version.json..."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[INFO] ROV_Ivo: Nueva versión detectada: v1.0.2"), std::string::npos) << log;
}

TEST_F(CheckForUpdates, AFeedWithoutVersionOffersNothing) {
    server_.reply_json("/version.json", {{"changelog", {"x"}}});
    // The two modes differ only in the notice: the silent check says nothing, while a check the
    // user asked for has to answer that the version is current.
    UpdateCheckResult silent = updater("/version.json").check_for_updates(true);
    EXPECT_FALSE(silent.found);
    EXPECT_EQ(silent.notice.kind, Kind::None);

    UpdateCheckResult asked = updater("/version.json").check_for_updates(false);
    EXPECT_FALSE(asked.found);
    EXPECT_EQ(asked.notice.kind, Kind::Information);
    EXPECT_EQ(asked.notice.title, "Sistema al Día");
    EXPECT_EQ(asked.notice.text, "Usted ya cuenta con la última versión (v1.0.1).");
}

TEST_F(CheckForUpdates, OtherStatusesAreSilentInBothModes) {
    // An error status counts neither as an update nor as a network error, so the error text stays
    // empty and even a user who asked gets no notice. The two hits on the missing path are one for
    // each mode, which also shows that the request is not repeated.
    server_.reply_text("/boom", "boom", 500);
    for (const char* path : {"/missing.json", "/boom"}) {
        for (bool silent : {true, false}) {
            UpdateCheckResult r = updater(path).check_for_updates(silent);
            EXPECT_FALSE(r.found) << path;
            EXPECT_EQ(r.notice.kind, Kind::None) << path << " silent=" << silent;
            EXPECT_TRUE(r.error.empty()) << path;
        }
    }
    EXPECT_EQ(server_.hits("/missing.json"), 2);
}

TEST_F(CheckForUpdates, InvalidAnswersAreNetworkErrorsShownOnlyWhenAsked) {
    // The first body is cut-off JSON and fails in the parser; the second is valid JSON but a list,
    // which parse_update_feed refuses. Both must end the same way: the error text is filled in
    // both modes, and the notice appears only when the user asked.
    server_.reply_text("/bad.json", "{\"version\": ");
    server_.reply_json("/list.json", json::array({"1.0.2"}));
    for (const char* path : {"/bad.json", "/list.json"}) {
        UpdateCheckResult silent = updater(path).check_for_updates(true);
        EXPECT_FALSE(silent.found);
        EXPECT_EQ(silent.notice.kind, Kind::None);
        EXPECT_FALSE(silent.error.empty());

        UpdateCheckResult asked = updater(path).check_for_updates(false);
        EXPECT_EQ(asked.notice.kind, Kind::Error);
        EXPECT_EQ(asked.notice.title, "Error de Red");
        EXPECT_EQ(asked.notice.text, "No se pudo conectar con el servidor de actualizaciones.\n" + asked.error);
    }
    EXPECT_NE(log_text().find("[ERROR] ROV_Ivo: Error en el chequeo de actualizaciones: "), std::string::npos);
}

TEST_F(CheckForUpdates, APlainHttpFeedIsRefusedWithoutBeingAsked) {
    // Version 9.9.9 would be offered if the feed were read. The zero hit count at the end shows
    // that the address is refused before any request goes out.
    server_.reply_json("/version.json", {{"version", "9.9.9"}});
    UpdaterOptions o;
    o.update_url = server_.base_url() + "/version.json";  // no test flag: the program's own behaviour
    UpdateCheckResult r = Updater(o, logger_).check_for_updates(false);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.notice.kind, Kind::Error);
    EXPECT_NE(r.error.find("HTTPS"), std::string::npos) << r.error;
    EXPECT_EQ(server_.hits("/version.json"), 0);
}

TEST_F(CheckForUpdates, AnUnreachableFeedIsAnError) {
    int port = 0;
    {
        // This server lives only long enough to be given a port. Once the scope ends nothing
        // should listen there, while a fixed port number might be in use on some machine.
        test::FakeHttpServer gone;
        port = gone.port();
    }
    UpdaterOptions o;
    o.update_url = "http://127.0.0.1:" + std::to_string(port) + "/version.json";
    o.allow_loopback_http = true;
    UpdateCheckResult r = Updater(o, logger_).check_for_updates(false);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.notice.title, "Error de Red");
}

TEST_F(CheckForUpdates, ALoopbackFeedMayNotRedirectElsewhere) {
    test::FakeReply moved;
    moved.status = 302;
    // The target is on the same loopback server and would be accepted as a feed address of its
    // own, so zero hits on it show that the redirect was not followed, rather than that its
    // address was refused.
    moved.headers = {{"Location", server_.base_url() + "/version.json"}};
    server_.reply("/moved.json", moved);
    server_.reply_json("/version.json", {{"version", "9.9.9"}});
    UpdateCheckResult r = updater("/moved.json").check_for_updates(true);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(server_.hits("/version.json"), 0);
}

// restart_application with the exec, spawn and exit steps recorded instead of run.
class RestartApplication : public ::testing::Test {
protected:
    // One recorded hook call. The code starts at -1, so an expected exit code of 0 cannot be a
    // leftover default.
    struct Call {
        std::string what, path;
        std::vector<std::string> argv;
        int code = -1;
    };
    void SetUp() override { AppLogger::set_console(false); }
    // All three hooks append to the same list, so their order can be checked as well as their
    // arguments. They capture the fixture, which outlives the Updater local to each test body.
    // spawn_ok is what the spawn hook reports back, and it decides whether the exit step may
    // follow.
    void hooks(Updater& u, bool spawn_ok) {
        u.set_restart_hooks(
            [this](const std::string& p, const std::vector<std::string>& a) { calls_.push_back({"exec", p, a}); },
            [this, spawn_ok](const std::string& p, const std::vector<std::string>& a) {
                calls_.push_back({"spawn", p, a});
                return spawn_ok;
            },
            [this](int code) { calls_.push_back({"exit", "", {}, code}); });
    }
    // /proc/self/exe links to the running binary, so this path depends neither on argv[0] nor on
    // the working directory.
    static std::string self_exe() { return std::filesystem::canonical("/proc/self/exe").string(); }
    std::vector<Call> calls_;
};

TEST_F(RestartApplication, ExecsTheSameProgramWithTheSameArguments) {
    Updater u;
    hooks(u, true);
    EXPECT_TRUE(u.restart_application());
    ASSERT_EQ(calls_.size(), 3u);
    EXPECT_EQ(calls_[0].what, "exec");
    EXPECT_EQ(calls_[0].path, self_exe());
    EXPECT_EQ(calls_[0].argv, ::testing::internal::GetArgvs());
    // The exec hook returned, as a failed exec does: a new process, then exit code 0.
    EXPECT_EQ(calls_[1].what, "spawn");
    EXPECT_EQ(calls_[1].path, self_exe());
    EXPECT_EQ(calls_[1].argv, ::testing::internal::GetArgvs());
    EXPECT_EQ(calls_[2].what, "exit");
    EXPECT_EQ(calls_[2].code, 0);
}

TEST_F(RestartApplication, KeepsRunningWhenNoNewProcessCouldStart) {
    Updater u;
    hooks(u, false);
    EXPECT_FALSE(u.restart_application());
    // Exec and spawn were tried and no exit followed. Ending the process here would leave the user
    // with no running program at all.
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[1].what, "spawn");
}

}  // namespace
}  // namespace vendara
