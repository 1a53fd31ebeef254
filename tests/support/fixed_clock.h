#pragma once
#include <chrono>
#include <ctime>

#include "util/clock.h"

namespace vendara::test {

// A clock the test sets by hand; install it with set_clock(std::make_shared<FixedClock>(t)).
class FixedClock : public Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point t) : now_(t) {}
    std::chrono::system_clock::time_point now() const override { return now_; }
    void set(std::chrono::system_clock::time_point t) { now_ = t; }
    void advance(std::chrono::seconds s) { now_ += s; }

private:
    std::chrono::system_clock::time_point now_;
};

// The local time of a calendar day and time of day.
inline std::chrono::system_clock::time_point local_time(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    return local_time_point(y, mo, d, h, mi, s);
}

}  // namespace vendara::test
