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

// The process-wide clock; set_clock(nullptr) restores the system clock.
const Clock& clock();
void set_clock(std::shared_ptr<Clock> c);

// strftime over the local time of `tp` (or of clock().now()).
std::string format_local(std::chrono::system_clock::time_point tp, const char* fmt);
std::string now_local(const char* fmt);
inline std::string today_ymd() { return now_local("%Y-%m-%d"); }
inline std::string now_hms() { return now_local("%H:%M:%S"); }
// Milliseconds of the current second, 0..999.
int now_millis();
// "YYYY-MM-DD" plus `days`, in local calendar days.
std::string add_days_ymd(const std::string& ymd, int days);

}  // namespace vendara
