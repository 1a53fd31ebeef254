#pragma once
#include <chrono>
#include <memory>
#include <string>

namespace vendara {

// Local time goes through one clock so that tests can fix "now".
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

// A handle on the process-wide clock that keeps it alive while it is used, so a test may
// swap clocks while other threads read the time.
class ClockRef {
public:
    explicit ClockRef(std::shared_ptr<const Clock> c) : c_(std::move(c)) {}
    std::chrono::system_clock::time_point now() const { return c_->now(); }

private:
    std::shared_ptr<const Clock> c_;
};

// The process-wide clock; set_clock(nullptr) restores the system clock.
ClockRef clock();
void set_clock(std::shared_ptr<Clock> c);

// strftime over the local time of `tp` (or of clock().now()).
std::string format_local(std::chrono::system_clock::time_point tp, const char* fmt);
std::string now_local(const char* fmt);
inline std::string today_ymd() { return now_local("%Y-%m-%d"); }
inline std::string now_hms() { return now_local("%H:%M:%S"); }
// Milliseconds within the second of `tp`, 0..999.
int millis_of(std::chrono::system_clock::time_point tp);

// A calendar day and time of day as a time point, read as local time or as UTC.
std::chrono::system_clock::time_point local_time_point(int y, int mo, int d, int h = 0, int mi = 0, int s = 0);
std::chrono::system_clock::time_point utc_time_point(int y, int mo, int d, int h = 0, int mi = 0, int s = 0);
// "YYYY-MM-DD" plus `days`, in local calendar days.
std::string add_days_ymd(const std::string& ymd, int days);

}  // namespace vendara
