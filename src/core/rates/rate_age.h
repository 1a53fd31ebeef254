#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "records/rate.h"

namespace vendara {

// The menu marks a rate older than this as stale.
inline constexpr std::chrono::hours TASA_STALE_MARK{72};
// The login asks for the day's rate when the stored one is older than this.
inline constexpr std::chrono::hours TASA_STALE_PROMPT{24};

// Local "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD") as a time point; empty when it is not such text.
std::optional<std::chrono::system_clock::time_point> parse_local_stamp(const std::string& text);

// True for the 1.00 of a store that never had a rate (or a rate of 1.00), a rate without a
// readable date, and a rate whose date is more than `max_age` before `now`.
bool tasa_is_stale(const TasaInfo& info, std::chrono::system_clock::time_point now, std::chrono::hours max_age);

// "19/12/2026" from the rate's date; empty when it has none.
std::string tasa_fecha_corta(const TasaInfo& info);

}  // namespace vendara
