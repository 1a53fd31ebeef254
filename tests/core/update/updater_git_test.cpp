/*
 * Runs Updater::perform_silent_update against real git repositories and real GnuPG signatures in
 * temporary folders. An update travels through three repositories: a developer checkout commits
 * and pushes to a bare origin, and the installation's checkout pulls from there. The key homes are
 * made once for the suite and shared through a global pointer, while the repositories are built
 * anew for each test. Which signatures count as trusted depends on the GNUPGHOME handed to git.
 * The search for the repository folder is tested separately on plain directories.
 */
#include "update/updater.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include "support/temp_dir.h"
#include "util/process_runner.h"
#include "util/strings.h"

namespace vendara {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Throw-away GnuPG homes: "trusted" holds the release key the installation trusts; "stranger"
// holds a key the installation has never seen.
struct Keys {
    test::TempDir dir;
    fs::path home, trusted, stranger;
    std::string trusted_fpr, stranger_fpr;
};
// Set by GitUpdate's suite setup and null again after its teardown. The helpers that read it,
// base_env among them, work only inside GitUpdate tests.
Keys* keys = nullptr;

// A separate HOME and no system configuration keep the git settings of the machine out of the
// tests; a global commit.gpgsign, for example, would sign the commits meant to be unsigned.
// LC_ALL=C keeps git's messages in English, which the refusal cases search for.
std::vector<std::string> base_env(const fs::path& gnupg) {
    return {"HOME=" + keys->home.string(), "GIT_CONFIG_NOSYSTEM=1", "GNUPGHOME=" + gnupg.string(), "LC_ALL=C"};
}

// Uses EXPECT because gtest's fatal assertions work only in functions that return void. A failed
// command therefore marks the test as failed, but the caller still goes on with the result.
ProcessResult must(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    ProcessResult r = run_process(argv, 60s, env);
    EXPECT_TRUE(r.ok()) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << ": " << r.start_error << r.err;
    return r;
}

std::string make_key(const fs::path& gnupg, const std::string& uid) {
    fs::create_directories(gnupg);
    // gpg warns about a home folder that other users can access.
    fs::permissions(gnupg, fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> env = {"GNUPGHOME=" + gnupg.string()};
    // Batch mode with an empty passphrase creates the key without a prompt and later lets git sign
    // unattended.
    must({"gpg", "--batch", "--passphrase", "", "--quick-gen-key", uid, "ed25519", "sign", "never"}, env);
    ProcessResult list = must({"gpg", "--batch", "--with-colons", "--list-secret-keys"}, env);
    // The colon format prints one record per line, and the first fpr record belongs to the primary
    // key. If there is none the function returns an empty string, which SetUp turns into a
    // failure.
    auto pos = list.out.find("\nfpr:");
    if (pos == std::string::npos) return {};
    std::string line = list.out.substr(pos + 1, list.out.find('\n', pos + 1) - pos - 1);
    // fpr:::::::::FINGERPRINT:
    auto last = line.find_last_not_of(':');
    // For "fpr:::::::::ABCD:" the last character that is not a colon is D at 15, and the colon
    // before the value is at 11, so the result is the 4 characters from 12, "ABCD".
    auto first = line.rfind(':', last);
    return line.substr(first + 1, last - first);
}

class GitUpdate : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        keys = new Keys;
        keys->home = keys->dir / "home";
        keys->trusted = keys->dir / "trusted";
        keys->stranger = keys->dir / "stranger";
        fs::create_directories(keys->home);
        keys->trusted_fpr = make_key(keys->trusted, "Vendara Release <release@vendara.invalid>");
        keys->stranger_fpr = make_key(keys->stranger, "Somebody Else <else@vendara.invalid>");
    }
    static void TearDownTestSuite() {
        // gpg leaves an agent running for each home. It is stopped before the key folders are
        // given up; the result is ignored because there may be no agent left.
        for (const auto& g : {keys->trusted, keys->stranger})
            run_process({"gpgconf", "--kill", "all"}, 10s, {"GNUPGHOME=" + g.string()});
        delete keys;
        keys = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(keys->trusted_fpr.empty());
        ASSERT_FALSE(keys->stranger_fpr.empty());
        AppLogger::set_console(false);
        logger_ = AppLogger::setup_logger(dir_ / "logs");
        origin_ = dir_ / "origin.git";
        dev_ = dir_ / "dev";
        app_ = dir_ / "app";
        const auto env = base_env(keys->trusted);
        must({"git", "init", "-q", "--bare", "-b", "main", origin_.string()}, env);
        must({"git", "init", "-q", "-b", "main", dev_.string()}, env);
        git(dev_, {"config", "user.name", "Vendara Dev"});
        git(dev_, {"config", "user.email", "dev@vendara.invalid"});
        git(dev_, {"remote", "add", "origin", origin_.string()});
        // The first commit has to be pushed before the clone. That way the installation starts at
        // base_ with its main branch tracking origin/main, which a pull relies on.
        commit(dev_, "README", "v1.0.1\n", Sign::Trusted);
        git(dev_, {"push", "-q", "origin", "main"});
        base_ = head(dev_);
        must({"git", "clone", "-q", origin_.string(), app_.string()}, env);
        // The installation needs an identity of its own because the case that is not a
        // fast-forward commits there.
        git(app_, {"config", "user.name", "Tienda"});
        git(app_, {"config", "user.email", "tienda@vendara.invalid"});
    }

    enum class Sign { None, Trusted, Stranger };

    // The arguments are taken by value so that the common prefix can go in front: {"push"} becomes
    // git -C repo push. The sign value only selects the key home here; None uses the trusted home,
    // and it is commit that leaves the signature out.
    ProcessResult git(const fs::path& repo, std::vector<std::string> args, Sign sign = Sign::Trusted) {
        args.insert(args.begin(), {"git", "-C", repo.string()});
        return must(args, base_env(sign == Sign::Stranger ? keys->stranger : keys->trusted));
    }
    void commit(const fs::path& repo, const std::string& file, const std::string& text, Sign sign) {
        test::write_text(repo / file, text);
        git(repo, {"add", file}, sign);
        std::vector<std::string> args = {"commit", "-q", "-m", "Cambio en " + file};
        if (sign != Sign::None) {
            // git accepts -c only before the subcommand, so it goes in front of "commit", while -S
            // is an option of commit and goes to the end. git() then puts its own prefix before
            // both.
            args.insert(args.begin(), {"-c", "user.signingkey=" +
                                                 (sign == Sign::Trusted ? keys->trusted_fpr : keys->stranger_fpr)});
            args.push_back("-S");
        }
        git(repo, args, sign);
    }
    void publish(const std::string& text, Sign sign) {
        commit(dev_, "README", text, sign);
        git(dev_, {"push", "-q", "origin", "main"});
    }
    std::string head(const fs::path& repo) { return trim(git(repo, {"rev-parse", "HEAD"}).out); }

    Updater updater(const fs::path& repo) const {
        UpdaterOptions o;
        o.repo_dir = repo;
        // The updater gets the trusted home whatever key signed the commit, so a commit by the
        // stranger meets a key ring that lacks its key.
        o.git_env = base_env(keys->trusted);
        return Updater(o, logger_);
    }
    std::string log_text() const { return test::read_text(AppLogger::current_file()); }

    test::TempDir dir_;
    Logger logger_;
    fs::path origin_, dev_, app_;
    std::string base_;
};

TEST_F(GitUpdate, ASignedFastForwardFromTheTrustedKeyIsApplied) {
    publish("v1.0.2\n", Sign::Trusted);
    const std::string published = head(dev_);

    // The call reports the wish to restart in its result and does not restart by itself, so the
    // test can go on to inspect the checkout.
    UpdateApplyResult r = updater(app_).perform_silent_update();
    EXPECT_TRUE(r.applied) << r.git_output;
    EXPECT_TRUE(r.restart);
    EXPECT_EQ(r.notice.kind, UpdateNotice::Kind::Information);
    EXPECT_EQ(r.notice.title, "Éxito");
    EXPECT_EQ(r.notice.text, "La actualización se ha aplicado correctamente. El sistema se reiniciará ahora.");
    EXPECT_EQ(head(app_), published);
    EXPECT_EQ(test::read_text(app_ / "README"), "v1.0.2\n");

    const std::string log = log_text();
    for (const char* line : {"Iniciando descarga de parche de actualización...",
                             "Detectado repositorio Git. Ejecutando git pull...", "Sincronización Git exitosa.",
                             "Actualización completada. Reiniciando..."})
        EXPECT_NE(log.find(std::string("[INFO] ROV_Ivo: ") + line), std::string::npos) << line << "\n" << log;
}

TEST_F(GitUpdate, UpdatesThatAreNotSignedByATrustedKeyOrNotFastForwardsAreRefused) {
    struct Case {
        const char* what;
        Sign sign;
        bool diverge;  // the installation has a commit of its own
        const char* git_says;
    };
    // git cannot check a signature whose public key it lacks and reports it with the same words as
    // a missing one, so the first two rows expect the same text.
    const Case cases[] = {
        {"unsigned", Sign::None, false, "does not have a GPG signature"},
        {"signed by an unknown key", Sign::Stranger, false, "does not have a GPG signature"},
        {"not a fast-forward", Sign::Trusted, true, "fast-forward"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same published state.
        git(dev_, {"reset", "-q", "--hard", base_});
        // The reset moved main back to base_, so a normal push would be rejected as not a
        // fast-forward.
        git(dev_, {"push", "-q", "--force", "origin", "main"});
        git(app_, {"reset", "-q", "--hard", base_});
        // This commit and the published one both sit directly on base_, so neither branch contains
        // the other. Both are signed with the trusted key, which leaves the divergence as the only
        // reason to refuse.
        if (c.diverge) commit(app_, "local.txt", "ajuste local\n", Sign::Trusted);
        publish(std::string("parche ") + c.what + "\n", c.sign);
        // Read after the local commit, so the later comparison also shows that a refused update
        // leaves the installation's own commit in place.
        const std::string before = head(app_);

        UpdateApplyResult r = updater(app_).perform_silent_update();
        EXPECT_FALSE(r.applied);
        EXPECT_FALSE(r.restart);
        EXPECT_EQ(r.notice.kind, UpdateNotice::Kind::Error);
        EXPECT_EQ(r.notice.title, "Fallo de Parche");
        EXPECT_EQ(r.notice.text.rfind("No se pudo completar la actualización automática:\n", 0), 0u) << r.notice.text;
        EXPECT_NE(r.notice.text.find(c.git_says), std::string::npos) << r.notice.text;
        EXPECT_EQ(head(app_), before);
        // git prints its fetch summary on the error stream together with the reason for the
        // failure; the user should see only the reason.
        EXPECT_EQ(r.notice.text.find("From "), std::string::npos) << "fetch progress shown: " << r.notice.text;
        EXPECT_NE(log_text().find("[ERROR] ROV_Ivo: Error en git pull: "), std::string::npos);
    }
}

TEST_F(GitUpdate, AnInstallationThatIsNoCheckoutFetchesNothingAndSaysSo) {
    const fs::path plain = dir_ / "plain";
    // Two levels, because the updater looks in the given folder and in its parent; neither holds a
    // .git here.
    fs::create_directories(plain / "build");
    UpdateApplyResult r = updater(plain / "build").perform_silent_update();
    EXPECT_FALSE(r.applied);
    EXPECT_FALSE(r.restart);
    EXPECT_EQ(r.notice.title, "Fallo de Parche");
    EXPECT_NE(r.notice.text.find("no es un repositorio Git"), std::string::npos) << r.notice.text;
}

TEST(FindRepository, TheProgramFolderOrItsParent) {
    test::TempDir dir;
    // An empty .git folder is enough, since the search looks for the entry and does not ask git
    // whether the repository is valid.
    fs::create_directories(dir / "checkout/.git");
    fs::create_directories(dir / "checkout/build/bin");
    fs::create_directories(dir / "loose");
    EXPECT_EQ(Updater::find_repository(dir / "checkout"), dir / "checkout");
    EXPECT_EQ(Updater::find_repository(dir / "checkout/build"), dir / "checkout");
    // Not further up: a checkout that merely contains the program somewhere deep is not ours.
    EXPECT_EQ(Updater::find_repository(dir / "checkout/build/bin"), fs::path());
    EXPECT_EQ(Updater::find_repository(dir / "loose"), fs::path());
}

}  // namespace
}  // namespace vendara
