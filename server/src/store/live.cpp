// The market stall's and the first-run funnel's rows.

#include <algorithm>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "store/store.hpp"

namespace fw::server {

bool Store::shop_refreshed(const std::string& user_id, int64_t day) {
    auto conn = _pool.lease();
    return !conn->exec("SELECT 1 FROM shop_refreshes WHERE user_id = $1 AND day = $2", {user_id, day}).empty();
}

// True for the one call that inserts the row for this user and day, false for later ones.
// shop_refreshed looks for the same row.
bool Store::shop_take_refresh(const std::string& user_id, int64_t day) {
    return _pool.transaction([&](Conn& c) {
        // Only one of two racing refreshes inserts the row.
        return c.exec(
                    "INSERT INTO shop_refreshes (user_id, day, created) VALUES ($1, $2, $3)"
                    " ON CONFLICT (user_id, day) DO NOTHING",
                    {user_id, day, _now()})
                   .affected == 1;
    });
}

// Filters the user's stored buys against `slots` in memory. The result comes in the database's
// order, not that of `slots`, and a slot asked for twice appears once.
std::vector<std::string> Store::shop_bought(const std::string& user_id, const std::vector<std::string>& slots) {
    std::vector<std::string> out;
    if (slots.empty()) return out;
    auto conn = _pool.lease();
    // The slots of one stall share their day's prefix; one range read finds them.
    Rows r = conn->exec("SELECT slot FROM shop_buys WHERE user_id = $1", {user_id});
    std::set<std::string> wanted(slots.begin(), slots.end());
    for (size_t i = 0; i < r.size(); ++i)
        if (wanted.contains(r.text(i, 0))) out.push_back(r.text(i, 0));
    return out;
}

// True only for the call that first records the slot. That call also deletes the user's rows older
// than 15 days, after which the same slot name would count as not bought, so slot names must not
// be reused.
bool Store::shop_mark_bought(const std::string& user_id, const std::string& slot) {
    return _pool.transaction([&](Conn& c) {
        const bool fresh = c.exec(
                                "INSERT INTO shop_buys (user_id, slot, created) VALUES ($1, $2, $3)"
                                " ON CONFLICT (user_id, slot) DO NOTHING",
                                {user_id, slot, _now()})
                               .affected == 1;
        // Old stalls' rows are of no use once their week is over.
        if (fresh)
            c.exec("DELETE FROM shop_buys WHERE user_id = $1 AND created < $2",
                   {user_id, _now() - int64_t{15} * 86400 * 1000});
        return fresh;
    });
}

// Looks for a stored pick, makes one if there is none, then stores it and reads back what was
// kept. Later calls with the same roll return that item without calling `pick`, until a cleanup
// drops rows over three days old.
int64_t Store::shop_personal(const std::string& user_id, const std::string& roll,
                             const std::function<int64_t()>& pick) {
    {
        auto conn = _pool.lease();
        Rows r = conn->exec("SELECT item FROM shop_personal WHERE user_id = $1 AND roll = $2", {user_id, roll});
        if (!r.empty()) return r.integer(0, 0);
    }
    // The lease above has ended, so `pick` runs without holding a connection or a transaction. Two
    // callers can both get here with different picks.
    const int64_t item = pick();
    // A negative pick is returned but not stored, so the next call picks again.
    if (item < 0) return item;
    // If one device picks 7 and another 9, and 7 is stored first, the second insert does nothing
    // and the final SELECT returns 7 to both.
    return _pool.transaction([&](Conn& c) {
        c.exec(
            "INSERT INTO shop_personal (user_id, roll, item, created) VALUES ($1, $2, $3, $4)"
            " ON CONFLICT (user_id, roll) DO NOTHING",
            {user_id, roll, item, _now()});
        c.exec("DELETE FROM shop_personal WHERE user_id = $1 AND created < $2",
               {user_id, _now() - int64_t{3} * 86400 * 1000});
        // Whoever stored first wins, so two devices see one pick.
        return c.exec("SELECT item FROM shop_personal WHERE user_id = $1 AND roll = $2", {user_id, roll}).integer(0, 0);
    });
}

// Keeps the first report of each step per user. The result counts new rows only, so steps sent
// again, or twice in one batch, add 0.
int64_t Store::ftue_add(const std::string& user_id, const std::vector<FunnelStep>& steps) {
    return _pool.transaction([&](Conn& c) {
        // Starts inside the callback, so a repeated attempt does not count steps twice.
        int64_t added = 0;
        const int64_t now = _now();
        for (const FunnelStep& s : steps)
            added += c.exec(
                          "INSERT INTO ftue_steps (user_id, step, t, props, received) VALUES ($1, $2, $3, $4, $5)"
                          " ON CONFLICT (user_id, step) DO NOTHING",
                          {user_id, s.step, s.t, s.props, now})
                         .affected;
        return added;
    });
}

std::vector<Store::FunnelCount> Store::funnel() {
    auto conn = _pool.lease();
    // Each step's time is measured from the same user's first_launch. The LEFT JOIN keeps users
    // who have no such row, with a null difference.
    Rows r = conn->exec(
        "SELECT s.step, s.t - f.t FROM ftue_steps s LEFT JOIN ftue_steps f"
        " ON f.user_id = s.user_id AND f.step = 'first_launch' ORDER BY s.step",
        {});
    std::map<std::string, std::pair<int64_t, std::vector<int64_t>>> by_step;
    for (size_t i = 0; i < r.size(); ++i) {
        auto& [players, times] = by_step[r.text(i, 0)];
        // ftue_add stores one row per user and step, so counting rows counts players.
        ++players;
        // A player without a first_launch counts as having reached the step but has no part in the
        // median.
        if (!r.is_null(i, 1)) times.push_back(r.integer(i, 1));
    }
    std::vector<FunnelCount> out;
    for (auto& [step, entry] : by_step) {
        auto& times = entry.second;
        // Stays -1 when no player of this step has a known first launch.
        int64_t median = -1;
        if (!times.empty()) {
            std::sort(times.begin(), times.end());
            const size_t n = times.size();
            // The middle value, or the mean of the middle two in whole numbers: 10, 20, 40 gives
            // 20, and 10, 20, 40, 50 gives 30.
            median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
        }
        out.push_back(FunnelCount{step, entry.first, median});
    }
    // The funnel reads best from the most reached step down.
    std::stable_sort(out.begin(), out.end(),
                     [](const FunnelCount& a, const FunnelCount& b) { return a.players > b.players; });
    return out;
}

// Goes through all stored events and counts the wanted names per UTC day. The day comes from the
// time of receipt, not from the event's body.
std::vector<std::tuple<std::string, std::string, int64_t>> Store::analytics_counts(
    const std::vector<std::string>& names) {
    const std::set<std::string, std::less<>> wanted(names.begin(), names.end());
    std::map<std::pair<std::string, std::string>, int64_t> counts;
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT received, body FROM analytics_events ORDER BY received", {});
    for (size_t i = 0; i < r.size(); ++i) {
        // A body that does not parse becomes a discarded value, which the next check skips.
        nlohmann::json body = nlohmann::json::parse(r.text(i, 1), nullptr, false);
        if (!body.is_object()) continue;
        auto it = body.find("name");
        if (it == body.end() || !it->is_string() || !wanted.contains(it->get<std::string>())) continue;
        // `received` is in milliseconds, time_t in seconds.
        const std::time_t t = static_cast<std::time_t>(r.integer(i, 0) / 1000);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char day[16];
        std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
        ++counts[{day, it->get<std::string>()}];
    }
    std::vector<std::tuple<std::string, std::string, int64_t>> out;
    // Ordered by day, then name. A day on which a name did not occur has no entry, not a 0.
    for (const auto& [key, n] : counts) out.emplace_back(key.first, key.second, n);
    return out;
}

}  // namespace fw::server
