#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vendara {

enum class LogLevel { Info, Warning, Error, Critical };

// A named channel of the one process-wide log. Copies are cheap; every channel writes to the
// same daily file and to the console, one line per message:
//   YYYY-MM-DD HH:MM:SS,mmm [LEVEL] channel: message
class Logger {
public:
    explicit Logger(std::string channel = "ROV_Ivo") : channel_(std::move(channel)) {}
    void info(std::string_view msg) const { log(LogLevel::Info, msg); }
    void warning(std::string_view msg) const { log(LogLevel::Warning, msg); }
    void error(std::string_view msg) const { log(LogLevel::Error, msg); }
    void critical(std::string_view msg) const { log(LogLevel::Critical, msg); }
    void log(LogLevel level, std::string_view msg) const;
    // "ROV_Ivo" -> "ROV_Ivo.PrintService"
    Logger child(std::string_view name) const { return Logger(channel_ + "." + std::string(name)); }
    const std::string& channel() const { return channel_; }

private:
    std::string channel_;
};

class AppLogger {
public:
    // Creates logs_dir, sends the process-wide log to logs_dir/app_YYYYMMDD.log (the start
    // day; a run past midnight keeps its file) and the console, returns the "ROV_Ivo" channel.
    static Logger setup_logger(const std::filesystem::path& logs_dir);
    // The file in use, empty before setup_logger.
    static std::filesystem::path current_file();
    // Tests silence the console copy.
    static void set_console(bool on);
};

}  // namespace vendara
