#pragma once
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

#include "database_manager.h"

namespace vendara::ui {

class ShellServices;
class GuiPost;

// The server settings as the shell keeps them (the password goes to the credential store).
nlohmann::json mysql_section(const MySQLTarget& t);

// One migration to a remote server, owned by the shell rather than by the view that started it:
// the operator may leave the configuration while it runs, and its end (the new default engine
// and the message) still happens. A view that is built meanwhile finds it and shows its progress.
class MigrationJob : public QObject {
    Q_OBJECT
public:
    // The shell's job, created on first use.
    static MigrationJob* of(ShellServices& shell);
    ~MigrationJob() override;

    bool running() const { return running_; }
    const std::vector<MigrationTable>& tables() const { return tables_; }
    // The report of the last finished run.
    const std::optional<MigrationReport>& last_report() const { return last_; }
    // Starts a run on its own thread; false when one is running.
    bool start(const MySQLTarget& target);
    // What follows a run: on success the server becomes the next start's engine, and the
    // operator is told either way. Public so a finished report can be shown again.
    void finish(const MigrationReport& report, const MySQLTarget& target);

signals:
    void progressed();
    void finished();

private:
    explicit MigrationJob(ShellServices& shell);

    ShellServices& shell_;
    std::shared_ptr<GuiPost> post_;
    bool running_ = false;
    std::vector<MigrationTable> tables_;
    std::optional<MigrationReport> last_;
};

}  // namespace vendara::ui
