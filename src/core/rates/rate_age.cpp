/*
 * Reads a rate's stored local date to judge its age and to show it in short form. Doubt counts as
 * stale: a rate without a readable date is treated like an old one.
 */
#include "rates/rate_age.h"

#include <cmath>
#include <cstdio>

#include "util/clock.h"

namespace vendara {

std::optional<std::chrono::system_clock::time_point> parse_local_stamp(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
    // A bare date fills 3 fields and means midnight; a time cut short fills 4 or 5 and is refused.
    if (n != 3 && n != 6) return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    return local_time_point(y, mo, d, h, mi, s);
}

bool tasa_is_stale(const TasaInfo& info, std::chrono::system_clock::time_point now, std::chrono::hours max_age) {
    if (!info.stored || std::fabs(info.tasa - 1.0) < 0.005) return true;
    auto when = parse_local_stamp(info.fecha);
    if (!when) return true;
    // Strictly greater: a rate exactly max_age old is still fresh.
    return now - *when > max_age;
}

std::string tasa_fecha_corta(const TasaInfo& info) {
    int y = 0, mo = 0, d = 0;
    if (std::sscanf(info.fecha.c_str(), "%4d-%2d-%2d", &y, &mo, &d) != 3) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, mo, y);
    return buf;
}

}  // namespace vendara
