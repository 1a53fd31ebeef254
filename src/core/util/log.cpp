/*
 * Writes log lines to one shared sink, a file and stderr, under a single mutex. Loggers carry only
 * their channel name, so they work before setup_logger has run; the line then goes to the console
 * alone. Each line is built before the lock is taken and written whole under it, so threads do not
 * mix their text.
 */
#include "util/log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

#include "util/clock.h"

namespace vendara {

namespace {
struct Sink {
    std::mutex mutex;
    std::ofstream file;
    std::filesystem::path path;
    bool console = true;
};
Sink& sink() {
    // Built on first use, so a static object elsewhere may log from its constructor.
    static Sink s;
    return s;
}
const char* level_name(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR";
        case LogLevel::Critical: return "CRITICAL";
    }
    return "INFO";
}
}  // namespace

void Logger::log(LogLevel level, std::string_view msg) const {
    // One reading of the clock for the whole stamp, so seconds and milliseconds agree.
    auto now = clock().now();
    char ms[8];
    std::snprintf(ms, sizeof ms, ",%03d", millis_of(now));
    std::string line = format_local(now, "%Y-%m-%d %H:%M:%S") + ms + " [" + level_name(level) + "] " + channel_ + ": " +
                       std::string(msg) + "\n";
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) {
        s.file << line;
        // Flushed per line, so what was logged has left the process's buffers if it then crashes.
        s.file.flush();
    }
    if (s.console) std::cerr << line;
}

Logger AppLogger::setup_logger(const std::filesystem::path& logs_dir) {
    std::error_code ec;
    std::filesystem::create_directories(logs_dir, ec);
    Sink& s = sink();
    {
        std::lock_guard lock(s.mutex);
        // An open stream refuses a second open, so a repeated setup has to close the old file
        // first.
        if (s.file.is_open()) s.file.close();
        s.path = logs_dir / ("app_" + now_local("%Y%m%d") + ".log");
        // Append mode keeps the lines of earlier runs on the same day.
        s.file.open(s.path, std::ios::app | std::ios::binary);
    }
    return Logger("ROV_Ivo");
}

std::filesystem::path AppLogger::current_file() {
    std::lock_guard lock(sink().mutex);
    return sink().path;
}

void AppLogger::set_console(bool on) {
    std::lock_guard lock(sink().mutex);
    sink().console = on;
}

}  // namespace vendara
