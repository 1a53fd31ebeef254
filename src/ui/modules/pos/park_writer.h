#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace vendara::ui {

// Writes the parked copies of the terminal's tabs, coalesced: a change is written at once when
// nothing was written for a window's length, otherwise it waits, and every change that arrives
// within the window goes out in one write at its end (the last state of each tab wins). A scan
// at a busy till is therefore one write every few seconds, not one per scan, and a crash loses
// at most the changes of the last window. flush() writes what waits right away: the terminal
// calls it when a tab is parked for another cashier, closed, switched, when the terminal is
// hidden or the program ends.
//
// Time comes from the program's clock (util/clock.h), so the window does not depend on how
// fast the caller is.
class ParkWriter {
public:
    // How long changes may wait before they are written.
    static constexpr std::chrono::seconds kWindow{3};

    // `save(uid, tab, text)` writes one tab's copy, `forget(uid, tab)` removes it; both answer
    // whether the store took it.
    using Save = std::function<bool(int64_t, int64_t, const std::string&)>;
    using Forget = std::function<bool(int64_t, int64_t)>;
    ParkWriter(Save save, Forget forget) : save_(std::move(save)), forget_(std::move(forget)) {}

    // The tab's new copy (its text, or nullopt when there is nothing worth keeping).
    void change(int64_t uid, int64_t tab_id, std::optional<std::string> text);
    // Drops what waits for the tab (its copy is being removed by the caller).
    void drop(int64_t uid, int64_t tab_id) {
        pending_.erase({uid, tab_id});
        stored_[{uid, tab_id}] = std::nullopt;
    }
    // What the store holds for the user, as just read: a change back to it writes nothing.
    void known(int64_t uid, const std::map<int64_t, std::string>& stored);
    // Writes what waits when the window has passed; true while something still waits.
    bool write_if_due();
    // Writes everything that waits now.
    void flush();
    bool pending() const { return !pending_.empty(); }
    // How long until what waits is due (zero when it is).
    std::chrono::milliseconds until_due() const;

private:
    bool due() const;
    void write_all();

    Save save_;
    Forget forget_;
    std::map<std::pair<int64_t, int64_t>, std::optional<std::string>> pending_;
    // The copy each tab has in the store as far as this terminal knows (nullopt: none).
    std::map<std::pair<int64_t, int64_t>, std::optional<std::string>> stored_;
    // Users whose copies were read: a tab of theirs missing from stored_ has none.
    std::set<int64_t> read_users_;
    std::optional<std::chrono::system_clock::time_point> last_write_;
};

}  // namespace vendara::ui
