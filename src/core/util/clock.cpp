/*
 * Holds the process-wide clock behind a mutex and converts between time points, calendar fields
 * and text. Readers take a ClockRef that shares ownership, so the lock covers only the pointer
 * copy and a swap cannot destroy a clock in use. Calendar conversions go through std::tm, in local
 * time except for utc_time_point.
 */
#include "util/clock.h"

#include <ctime>
#include <mutex>

namespace vendara {

namespace {
std::mutex g_clock_mutex;
std::shared_ptr<Clock> g_clock = std::make_shared<SystemClock>();
}  // namespace

ClockRef clock() {
    std::lock_guard lock(g_clock_mutex);
    return ClockRef(g_clock);
}

void set_clock(std::shared_ptr<Clock> c) {
    std::lock_guard lock(g_clock_mutex);
    g_clock = c ? std::move(c) : std::make_shared<SystemClock>();
}

std::string format_local(std::chrono::system_clock::time_point tp, const char* fmt) {
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[128];
    size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    // strftime returns 0 when the text does not fit in buf, and the result is then empty.
    return std::string(buf, n);
}

std::string now_local(const char* fmt) { return format_local(clock().now(), fmt); }

namespace {
std::tm calendar(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return tm;
}
}  // namespace

std::chrono::system_clock::time_point local_time_point(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm = calendar(y, mo, d, h, mi, s);
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::chrono::system_clock::time_point utc_time_point(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm = calendar(y, mo, d, h, mi, s);
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

int millis_of(std::chrono::system_clock::time_point tp) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
    // The second modulo keeps times before the epoch in range: -1 ms gives 999, not -1.
    return static_cast<int>(((ms % 1000) + 1000) % 1000);
}

std::string add_days_ymd(const std::string& ymd, int days) {
    std::tm tm{};
    if (std::sscanf(ymd.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) return ymd;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // The day may leave its month; mktime normalises it, so "2024-01-31" plus 1 goes from January
    // 32 to "2024-02-01".
    tm.tm_mday += days;
    tm.tm_hour = 12;  // away from daylight-saving edges
    tm.tm_isdst = -1;
    std::mktime(&tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

}  // namespace vendara
