#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "app_context.h"
#include "settings/app_paths.h"
#include "settings/config_location.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace vendara;
using namespace vendara::test;
namespace fs = std::filesystem;

namespace {

// Runs `body` in a child that cannot write where its permission bits say no: as root the child
// becomes nobody (root ignores the bits). The child's exit code is the answer: 0 when right.
int as_unprivileged(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        int code = 91;
        try {
            code = body();
        } catch (...) {
            code = 92;
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
}

// Hands a folder (and what is in it) to nobody when the test runs as root, so that the child
// may write there; the folder's own bits then decide.
void give_away(const fs::path& dir) {
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    if (::geteuid() != 0) return;
    for (const auto& e : fs::recursive_directory_iterator(dir)) (void)::chown(e.path().c_str(), 65534, 65534);
    (void)::chown(dir.c_str(), 65534, 65534);
}

constexpr auto read_only_dir = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

std::unique_ptr<AppContext> start_in(const fs::path& program) {
    StartOptions o;
    o.program_dir = program;
    o.secrets = std::make_shared<NullCredentialStore>();
    o.optimize_database = false;
    return AppContext::start(o);
}

}  // namespace

// The per-user folder: APPDATA on Windows, else XDG_CONFIG_HOME, else ~/.config.
TEST(ConfigLocation, TheUserFolderFollowsTheEnvironment) {
    struct Case {
        const char *appdata, *xdg, *home, *expected;
    } cases[] = {
        {"/w/AppData/Roaming", "/x/cfg", "/h", "/w/AppData/Roaming/VendaraPOS"},
        {"", "/x/cfg", "/h", "/x/cfg/VendaraPOS"},
        {"", "", "/h", "/h/.config/VendaraPOS"},
    };
    for (const auto& c : cases) {
        ScopedEnv a("APPDATA", c.appdata), x("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(user_config_dir(), fs::path(c.expected)) << c.appdata << "|" << c.xdg;
    }
}

// Which file a load reads and a save writes, for each state of the two folders.
TEST(ConfigLocation, AWritableFolderKeepsItsFileElseTheUserFolderTakesOverReadingTheOldFileFirst) {
    struct Case {
        const char* what;
        bool usual_allowed, usual_file, user_file, usual_missing;
        const char *write, *read;  // "usual" or "user"
    } cases[] = {
        {"writable, nothing yet", true, false, false, false, "usual", "usual"},
        {"writable, file there", true, true, false, false, "usual", "usual"},
        {"writable wins over an older per-user copy", true, true, true, false, "usual", "usual"},
        {"not allowed, nothing yet", false, false, false, false, "user", "user"},
        {"not allowed, old file beside is read until a copy exists", false, true, false, false, "user", "usual"},
        {"not allowed, the per-user copy is the newer one", false, true, true, false, "user", "user"},
        {"folder missing", true, false, false, true, "user", "user"},
    };
    for (const auto& c : cases) {
        TempDir root;
        fs::path usual = root / "program", user = root / "cfg";
        if (!c.usual_missing) fs::create_directories(usual);
        fs::create_directories(user);
        if (c.usual_file) write_text(usual / "settings.json", "{}");
        if (c.user_file) write_text(user / "settings.json", "{}");
        auto loc = locate_config_file(usual, user, "settings.json", c.usual_allowed);
        auto place = [&](const char* which) { return (std::string(which) == "usual" ? usual : user) / "settings.json"; };
        EXPECT_EQ(loc.write, place(c.write)) << c.what;
        EXPECT_EQ(loc.read, place(c.read)) << c.what;
    }
}

// A program folder the user cannot write (an installation in /usr/bin, a shared folder):
// the start reads the settings.json left there, the first save goes to the per-user folder
// carrying every old key, the old file stays as it was, and later loads read the new copy.
// login_config.json does the same when the data folder takes no writes.
TEST(ConfigLocation, AReadOnlyProgramFolderSendsSavesToTheUserFolderAfterReadingTheOldFile) {
    TempDir root;
    const fs::path program = root / "program", data = root / "datos", cfg = root / "cfg", home = root / "home";
    for (const auto& d : {program, data, cfg, home}) fs::create_directories(d);
    const std::string old_settings = "{\n    \"appearance_mode\": \"Dark\",\n    \"data_dir\": \"" + data.string() + "\"\n}\n";
    write_text(program / "settings.json", old_settings);
    give_away(root.path());
    fs::permissions(program, read_only_dir);
    ScopedEnv x("XDG_CONFIG_HOME", cfg.string()), a("APPDATA", ""), l("LOCALAPPDATA", (root / "appdata").string());
    ScopedEnv h("HOME", home.string());

    int code = as_unprivileged([&] {
        auto ctx = start_in(program);
        if (ctx->data_dir != data) return 1;                           // the old file was read
        if (ctx->settings.value("appearance_mode", "") != "Dark") return 2;
        if (ctx->settings_location.write != cfg / "VendaraPOS" / "settings.json") return 3;
        ctx->save_setting("backup_dir", "/respaldos");
        auto copy = SettingsFile(cfg / "VendaraPOS" / "settings.json").load();
        if (copy.value("appearance_mode", "") != "Dark" || copy.value("backup_dir", "") != "/respaldos") return 4;
        if (read_text(program / "settings.json") != old_settings) return 5;  // untouched
        if (ctx->settings_file().load().value("backup_dir", "") != "/respaldos") return 6;
        // The data folder still takes writes: the login file stays there.
        ctx->login_config().save(true, "ana", "");
        if (!fs::exists(data / "login_config.json") || ctx->login_config().load().username != "ana") return 7;
        return 0;
    });
    EXPECT_EQ(code, 0) << "1-2: old settings not read, 3-6: saves not in the per-user folder, 7: login file, "
                          "90: could not drop root";

    // A data folder that takes no writes keeps the login file in the per-user folder, reading
    // the one left in the data folder until then.
    write_text(data / "login_config.json", R"({"remember":true,"username":"beto","password":""})");
    give_away(data);
    fs::permissions(data, read_only_dir);
    code = as_unprivileged([&] {
        auto loc = locate_config_file(data, user_config_dir(), "login_config.json");
        NullCredentialStore none;
        LoginConfigFile file(loc.write, loc.read, none);
        if (file.load().username != "beto") return 1;
        file.save(true, "carla", "");
        if (loc.write != cfg / "VendaraPOS" / "login_config.json" || !fs::exists(loc.write)) return 2;
        if (file.load().username != "carla") return 3;
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: old login file not read, 2-3: not saved in the per-user folder";
    fs::permissions(program, fs::perms::owner_all);
    fs::permissions(data, fs::perms::owner_all);
}

// A writable program folder (a build, a portable copy) keeps settings.json beside the program.
TEST(ConfigLocation, AWritableProgramFolderKeepsSettingsBesideTheProgram) {
    TempDir root;
    const fs::path program = root / "program", cfg = root / "cfg";
    fs::create_directories(program);
    ScopedEnv x("XDG_CONFIG_HOME", cfg.string()), a("APPDATA", ""), l("LOCALAPPDATA", (root / "appdata").string());
    auto ctx = start_in(program);
    ctx->save_setting("appearance_mode", "Light");
    EXPECT_EQ(SettingsFile(program / "settings.json").load().value("appearance_mode", ""), "Light");
    EXPECT_FALSE(fs::exists(cfg / "VendaraPOS" / "settings.json"));
}

// An unpacked or installed package: bin/ beside share/vendara-pos/. Resources come from there,
// and settings never go into bin/, even for root who could write there.
TEST(ConfigLocation, AnInstalledLayoutFindsItsResourcesInShareAndKeepsSettingsPerUser) {
    TempDir root;
    const fs::path bin = root / "usr/bin", share = root / "usr/share/vendara-pos", cfg = root / "cfg";
    fs::create_directories(bin);
    fs::create_directories(share / "fonts");
    fs::create_directories(share / "icons");
    write_text(share / "fonts/Montserrat-Regular.ttf", "x");
    write_text(share / "icons/lock.svg", "<svg/>");
    EXPECT_TRUE(installed_layout(bin));
    EXPECT_EQ(resource_path(bin, "resources/fonts/Montserrat-Regular.ttf"), share / "fonts/Montserrat-Regular.ttf");
    EXPECT_EQ(resource_path(bin, "resources/icons"), share / "icons");

    ScopedEnv x("XDG_CONFIG_HOME", cfg.string()), a("APPDATA", ""), l("LOCALAPPDATA", (root / "appdata").string());
    auto ctx = start_in(bin);
    ctx->save_setting("appearance_mode", "Dark");
    EXPECT_FALSE(fs::exists(bin / "settings.json"));
    EXPECT_EQ(SettingsFile(cfg / "VendaraPOS" / "settings.json").load().value("appearance_mode", ""), "Dark");

    // A build's own resources/ beside the program win, and then it is no installed layout.
    fs::create_directories(bin / "resources/fonts");
    write_text(bin / "resources/fonts/Montserrat-Regular.ttf", "y");
    EXPECT_FALSE(installed_layout(bin));
    EXPECT_EQ(resource_path(bin, "resources/fonts/Montserrat-Regular.ttf"), bin / "resources/fonts/Montserrat-Regular.ttf");
}
