#pragma once
// ProfileData: the record a profile card shows, built from the device's
// profile (the player's own card), from the server ("profile_get" for
// another player), or from the offline preview generator, which gives the
// same made-up card every time for the same player id.
//
// Card record keys: "user_id", "name", "mine", "source" ("local", "server",
// "mock", "partial" or "loading"), "online", "linked" (own card), "stats"
// (the STATS keys as numbers), "xp", "favourite", "achievements", "hero",
// "frame", "title", "avatar", "best_rank" {"rank", "score"} and "season"
// {"name", "rank"}.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"

namespace fw {

class AccountInfo;
class Control;
class Cosmetics;
class Data;
class Online;
class Save;

// What the card reads; every pointer may be null (that part then falls back:
// no gateway is offline, no account facade keeps the device's name).
struct ProfileServices {
    Online* online = nullptr;
    const Save* save = nullptr;
    const Data* data = nullptr;
    Cosmetics* cosmetics = nullptr;
    // The account calls of the own card and "profile_get"; null: the own
    // card shows the device's data and its name field is disabled, and
    // other cards ask through the gateway's quiet call.
    AccountInfo* account = nullptr;
    // The live event now running as {"id", "name"}; empty or an empty
    // record: no event rank.
    std::function<Var()> active_event;
    // The safety dialog's report button (user id, name, context); empty or a
    // null answer: the card shows no report button.
    std::function<std::unique_ptr<Control>(const std::string&, const std::string&, const std::string&)> report_button;
};

class ProfileData {
public:
    static constexpr std::array<const char*, 8> STATS = {
        "runs", "wins", "best_time_win", "kills", "bosses_defeated", "best_stage", "best_kills", "play_time"};
    static constexpr std::array<const char*, 8> STAT_NAMES = {"Runs",   "Wins",       "Best time",  "Kills",
                                                              "Bosses", "Best stage", "Most kills", "Time played"};
    static constexpr std::array<const char*, 5> MOCK_HEROES = {"hedgehog", "frog", "bunny", "fox", "owl"};
    // The cosmetic and hero keys another player's board entry may suggest.
    static constexpr std::array<const char*, 4> HINT_KEYS = {"frame", "title", "avatar", "hero"};
    static constexpr int64_t MAX_LEVEL = 999;
    static constexpr size_t NAME_LEN_MIN = 3;
    static constexpr size_t NAME_LEN_MAX = 20;

    // True for an empty id or the gateway's player id.
    static bool is_me(const ProfileServices& s, std::string_view user_id);
    // Whether a stat is shown as a time (minutes:seconds).
    static bool is_time_stat(std::string_view key);
    // The favourite hero of a profile: most runs in its history, else most
    // hero experience; ties keep the earlier hero, the selected one first.
    static std::string favourite(const Var& profile);
    // "stats", "xp", "favourite", "achievements", "hero", "frame", "title"
    // and "avatar" of a profile object.
    static Var summarize(const Var& profile);
    // Account level, experience into it and that level's need.
    static std::array<int64_t, 3> level(int64_t xp);
    // An error text, or "" when the (trimmed) name is acceptable.
    static std::string name_error(std::string_view name);
    // Copies only the hint's cosmetic and hero keys into the record: a board
    // entry's hint never decides whose card it is or where it came from.
    static void apply_hint(Var& record, const Var& hint);

    // The own record from the device.
    static Var mine(const ProfileServices& s);
    // The offline preview of another player, the same for the same id.
    static Var mock(const ProfileServices& s, const std::string& user_id, const std::string& name,
                    const Var& hint = Var::dict());
    // What the card shows while its record is on the way.
    static Var placeholder(const std::string& name, const Var& hint);
    // The record of another player when "profile_get" gave no stats.
    static Var partial(const std::string& user_id, const std::string& name, const Var& hint);
    // The best record available.
    static Task<Var> fetch(ProfileServices s, std::string user_id, std::string name, Var hint = Var::dict());
    // A friend request by player id; true when it was sent.
    static Task<bool> add_friend(ProfileServices s, std::string user_id);
};

}  // namespace fw
