/*
 * Builds a player's card in layers: the account row, the best-run rank, a summary of the cloud
 * save and last a season standing. When the save is absent, too big or unreadable, profile_card
 * returns the layers it has; only an unknown account gives no card, which profile_get turns into
 * not_found. The helpers member, id_of and bounded let a save of any shape be read, giving a
 * default where a value is missing or of the wrong type.
 */
#include "rpc/profile_calls.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core/api_error.hpp"
#include "core/json_input.hpp"
#include "realtime/hub.hpp"
#include "rpc/live_calls.hpp"

namespace fw::server {
namespace {

constexpr size_t ID_MAX = 64;
constexpr size_t ACHIEVEMENTS_MAX = 500;
constexpr size_t HEROES_MAX = 200;
constexpr size_t HISTORY_MAX = 2000;
constexpr std::array<const char*, 8> STAT_KEYS = {
    "runs", "wins", "best_time_win", "kills", "bosses_defeated", "best_stage", "best_kills", "play_time"};

// Maps a value to the range 0 to 1e15: -5 gives 0, 2e15 gives 1e15, a string gives 0. The finite
// test comes before the clamp because clamp would hand a NaN back unchanged.
double bounded(const Json& v) {
    if (!v.is_number()) return 0.0;
    const double d = v.get<double>();
    return std::isfinite(d) ? std::clamp(d, 0.0, 1.0e15) : 0.0;
}

// A short id from the save, "" when it is anything else.
std::string id_of(const Json& v) {
    if (!v.is_string()) return "";
    const auto& s = v.get_ref<const std::string&>();
    return s.size() <= ID_MAX ? s : std::string();
}

// A missing key or a non-object yields a shared null, so lookups can be nested without checks
// between them. The result refers into `obj`, which must outlive it.
const Json& member(const Json& obj, const char* key) {
    static const Json NONE;
    if (!obj.is_object()) return NONE;
    auto it = obj.find(key);
    return it == obj.end() ? NONE : *it;
}

// Runs per hero in the history, else hero experience; the selected hero
// wins ties and all-zero weights.
std::string favourite_hero(const Json& profile, const std::string& selected) {
    std::vector<std::pair<std::string, double>> weight;
    auto add = [&weight](const std::string& hero, double w) {
        auto it = std::find_if(weight.begin(), weight.end(), [&hero](const auto& e) { return e.first == hero; });
        if (it == weight.end()) {
            // The cap stops new heroes only; one already in the list goes on gaining weight.
            if (weight.size() < HEROES_MAX) weight.emplace_back(hero, w);
        } else {
            it->second += w;
        }
    };
    const Json& history = member(profile, "run_history");
    if (history.is_array())
        for (size_t i = 0; i < history.size() && i < HISTORY_MAX; ++i)
            if (const std::string hero = id_of(member(history[i], "hero")); !hero.empty()) add(hero, 1.0);
    const Json& xp = member(profile, "hero_xp");
    // Experience counts only when the history named no usable hero, so run counts and experience
    // points are never added together.
    if (weight.empty() && xp.is_object())
        for (const auto& [hero, v] : xp.items())
            if (hero.size() <= ID_MAX) add(hero, bounded(v));
    std::string best = selected;
    double top = 0.0;
    for (const auto& [hero, w] : weight)
        if (w > top) {
            top = w;
            best = hero;
        }
    return best;
}

}  // namespace

Json profile_card_summary(const Json& profile) {
    Json stats = Json::object();
    for (const char* key : STAT_KEYS) stats[key] = bounded(member(member(profile, "stats"), key));
    double xp = 0.0;
    size_t heroes = 0;
    // `heroes` counts entries whatever their worth, so at most HEROES_MAX of them enter the sum.
    if (const Json& hx = member(profile, "hero_xp"); hx.is_object())
        for (const auto& [hero, v] : hx.items())
            if (++heroes <= HEROES_MAX) xp += bounded(v);
    Json earned = Json::array();
    // Only a literal true counts as earned; 1 or "true" is passed over.
    if (const Json& a = member(profile, "achievements"); a.is_object())
        for (const auto& [id, v] : a.items())
            if (v.is_boolean() && v.get<bool>() && id.size() <= ID_MAX && earned.size() < ACHIEVEMENTS_MAX)
                earned.push_back(id);
    std::string hero = id_of(member(profile, "selected_hero"));
    // Set before favourite_hero runs, so a save with no selected hero, history or experience shows
    // this hero under both "hero" and "favourite".
    if (hero.empty()) hero = "hedgehog";
    const Json& equipped = member(member(profile, "cosmetics"), "equipped");
    // The summed experience is capped again before the cast: 200 heroes at 1e15 make 2e17, which
    // goes out as 1e15.
    return Json{{"stats", std::move(stats)},
                {"xp", static_cast<int64_t>(std::min(xp, 1.0e15))},
                {"favourite", favourite_hero(profile, hero)},
                {"achievements", std::move(earned)},
                {"hero", hero},
                {"frame", id_of(member(equipped, "frame"))},
                {"title", id_of(member(equipped, "title"))},
                {"avatar", id_of(member(equipped, "avatar"))}};
}

std::optional<Json> profile_card(Store& store, const Hub* hub, const std::string& user_id) {
    const std::optional<Account> account = store.account(user_id);
    if (!account) return std::nullopt;
    Json card = Json{
        {"user_id", account->id}, {"name", account->username}, {"online", hub != nullptr && hub->online(account->id)}};
    // The rank is counted on the board's rank index, not by reading it.
    Json best = Json{{"rank", 0}, {"score", 0}};
    // A player without a record on the board keeps rank 0 and score 0.
    for (const BoardRecord& r : store.by_owners("best_run", {account->id}))
        if (r.owner == account->id) best = Json{{"rank", r.rank}, {"score", r.score}};
    card["best_rank"] = std::move(best);
    // The save is read as its owner would; only the summary leaves.
    const std::vector<StoredObject> saves = store.read_objects(account->id, {ObjectId{"save", "profile", account->id}});
    // The size is tested before parsing, so an oversized save costs no parse.
    if (saves.empty() || saves.front().value.size() > PROFILE_SAVE_MAX) return card;
    Json stored;
    try {
        stored = parse_json(saves.front().value);
    } catch (const ApiError&) {
        return card;
    }
    const Json& profile = member(stored, "profile");
    if (!profile.is_object()) return card;
    Json summary = profile_card_summary(profile);
    // The summary's keys must stay distinct from "user_id", "name", "online" and "best_rank", or
    // they would overwrite them here.
    for (auto& [key, value] : summary.items()) card[key] = std::move(value);
    return card;
}

Json profile_get(Context& ctx, const RpcCaller&, const Json& p) {
    if (!p.is_object()) throw bad_request("the payload must be an object");
    const std::string user_id = need_string(p, "user_id", ID_MAX);
    std::optional<Json> card = profile_card(ctx.store, ctx.hub, user_id);
    if (!card) throw not_found("no such player");
    // Without a standing the "season" key is left out, not set to null.
    if (std::optional<Json> season = season_standing(ctx, user_id)) (*card)["season"] = std::move(*season);
    // The move is needed: the card sits inside the optional, so a plain return would copy it.
    return std::move(*card);
}

}  // namespace fw::server
