/*
 * Serves the shop stall, the season events and the funnel steps. The stall as a whole is not
 * stored: shop_stall works it out from the day, the week, the refresh flag and the server's
 * secret, and shop_get, shop_refresh and shop_buy go through it. The store keeps what cannot be
 * derived, namely the refresh, the personal pick and the slots bought. Season calls find their
 * event in ctx.live and keep scores on a board named after it.
 */
#include "rpc/live_calls.hpp"

#include <random>
#include <set>

#include "api/api.hpp"
#include "core/api_error.hpp"

namespace fw::server {
namespace {

constexpr int64_t DAY_S = 86400;
// 1970-01-05, day 4, was the first Monday: weeks run Monday to Sunday.
constexpr int64_t FIRST_MONDAY = 4;

int64_t now_s(Context& ctx) {
    return ctx.now_ms() / 1000;
}

// Rounds down where plain division rounds towards zero: floor_div(-1, 7) is -1, not 0. The week
// number needs this for days before FIRST_MONDAY. b must not be 0.
int64_t floor_div(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A generator only the server can predict: its secret signs the tag.
std::mt19937_64 roll_rng(Context& ctx, const std::string& tag) {
    // The same tag under the same secret gives the same generator, which is what allows a stall to
    // be rebuilt on demand. Changing a tag's text therefore changes the stalls players see.
    const std::string mac = ctx.signer.sign_text("shop", tag);
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : mac) h = (h ^ c) * 1099511628211ULL;
    return std::mt19937_64(h);
}

// `count` distinct indices below `n`, none of them in `skip`, in draw order.
std::vector<size_t> draw(std::mt19937_64& rng, size_t n, size_t count, const std::set<size_t>& skip) {
    // Draws without putting back: n = 5 with 2 skipped gives the pool 0, 1, 3, 4; a random 6 takes
    // place 6 % 4 = 2, which is index 3, and leaves 0, 1, 4. When the pool runs dry, the result is
    // shorter than count.
    std::vector<size_t> pool;
    for (size_t i = 0; i < n; ++i)
        if (!skip.contains(i)) pool.push_back(i);
    std::vector<size_t> out;
    while (out.size() < count && !pool.empty()) {
        // The standard fixes the output of mt19937_64 but not that of its distributions, so a
        // plain remainder keeps the draw the same under another standard library.
        const size_t k = static_cast<size_t>(rng() % pool.size());
        out.push_back(pool[k]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return out;
}

Json slot_json(const std::string& slot, const StockItem& s, bool personal) {
    Json j = {{"slot", slot},           {"type", s.type},       {"price", s.price}, {"currency", s.currency},
              {"discount", s.discount}, {"personal", personal}, {"bought", false}};
    if (s.type == "gold") {
        j["amount"] = s.amount;
    } else {
        j["id"] = s.id;
    }
    return j;
}

// What the player's cloud save says it owns: skins and cosmetic unlocks.
std::set<std::string> owned_by_save(Context& ctx, const std::string& user_id) {
    std::set<std::string> owned;
    auto objs = ctx.store.read_objects(user_id, {ObjectId{"save", "profile", user_id}});
    // A missing, unreadable or oddly shaped save counts as owning nothing, so a personal pick is
    // still possible.
    if (objs.empty()) return owned;
    Json v = Json::parse(objs[0].value, nullptr, false);
    if (!v.is_object() || !v.contains("profile") || !v["profile"].is_object()) return owned;
    const Json& profile = v["profile"];
    if (profile.contains("skins") && profile["skins"].is_object())
        for (const auto& [id, on] : profile["skins"].items())
            if (on.is_boolean() && on.get<bool>()) owned.insert(id);
    if (profile.contains("unlocks") && profile["unlocks"].is_object())
        for (const auto& [key, on] : profile["unlocks"].items()) {
            // The id is what follows the first colon: "hat:red" yields "red", and a key without a
            // colon is passed over.
            const size_t colon = key.find(':');
            if (colon != std::string::npos && on.is_boolean() && on.get<bool>()) owned.insert(key.substr(colon + 1));
        }
    return owned;
}

// The pointer leads into ctx.live.events and holds only while that list is unchanged.
const LiveEvent* find_event(Context& ctx, const std::string& id) {
    for (const LiveEvent& e : ctx.live.events)
        if (e.id == id) return &e;
    return nullptr;
}

std::string event_id_of(const Json& p) {
    std::string id = need_string(p, "event_id", 64);
    if (!is_plain_name(id, 64)) throw bad_request("\"event_id\" is not an event id");
    return id;
}

}  // namespace

// The prefix keeps these names apart from the boards is_client_board accepts, so submit_score
// refuses them.
std::string season_board_name(const std::string& event_id) {
    return "season:" + event_id;
}

// 60 seconds allow 2,600 kills.
int64_t max_plausible_kills(int64_t seconds) {
    // A dense horde falls at a few dozen a second at most.
    return 200 + seconds * 40;
}

// Builds the stall of one account at one moment. The order matters: the personal slot is settled
// first, the other daily slots are drawn around it, and the bought flags go in last, when the slot
// ids exist.
Json shop_stall(Context& ctx, const std::string& user_id, int64_t now) {
    const int64_t day = floor_div(now, DAY_S);
    // Days 4 to 10 give week 0 and day 11 gives week 1, so the number changes on Mondays.
    const int64_t week = floor_div(day - FIRST_MONDAY, 7);
    const bool refreshed = ctx.store.shop_refreshed(user_id, day);
    // Day 20000 gives "d20000.0", and "d20000.1" after a refresh. Daily slot ids begin with this
    // text, so shop_buy no longer finds one from before the refresh or from another day.
    const std::string roll = "d" + std::to_string(day) + "." + (refreshed ? "1" : "0");
    const auto& daily = ctx.live.daily;
    const auto& featured = ctx.live.featured;

    std::mt19937_64 rng = roll_rng(ctx, user_id + "|" + roll);
    // The personal slot: something of the daily stock the cloud save does
    // not own, picked once per roll so that a buy does not change it.
    const int64_t personal = ctx.store.shop_personal(user_id, roll, [&]() -> int64_t {
        std::set<std::string> owned = owned_by_save(ctx, user_id);
        std::vector<size_t> free;
        for (size_t i = 0; i < daily.size(); ++i)
            if (daily[i].type != "gold" && !owned.contains(daily[i].id)) free.push_back(i);
        // -1 stands for no personal slot; leaving here also avoids a remainder by zero below.
        if (free.empty()) return -1;
        // A generator of its own, because this function need not run on each call: drawing from
        // rng would shift the other slots between a call that picks and one that finds the pick
        // stored.
        std::mt19937_64 own = roll_rng(ctx, user_id + "|" + roll + "|personal");
        return static_cast<int64_t>(free[static_cast<size_t>(own() % free.size())]);
    });
    Json slots = Json::array();
    std::set<size_t> skip;
    // Besides -1, this catches a stored index past the end of a stock list that has since become
    // shorter. The draw below then fills the free place.
    if (personal >= 0 && static_cast<size_t>(personal) < daily.size()) {
        skip.insert(static_cast<size_t>(personal));
        slots.push_back(slot_json(roll + ".p", daily[static_cast<size_t>(personal)], true));
    }
    const size_t rest = DAILY_SLOTS - slots.size();
    size_t n = 0;
    for (size_t i : draw(rng, daily.size(), rest, skip))
        slots.push_back(slot_json(roll + "." + std::to_string(n++), daily[i], false));

    // The tag leaves out the refresh flag, so a refresh changes the daily slots and not the
    // featured ones.
    std::mt19937_64 wrng = roll_rng(ctx, user_id + "|w" + std::to_string(week));
    Json feat = Json::array();
    n = 0;
    for (size_t i : draw(wrng, featured.size(), FEATURED_SLOTS, {}))
        feat.push_back(slot_json("w" + std::to_string(week) + "." + std::to_string(n++), featured[i], false));

    std::vector<std::string> ids;
    for (const Json* list : {&slots, &feat})
        for (const Json& s : *list) ids.push_back(s["slot"].get<std::string>());
    const std::vector<std::string> bought = ctx.store.shop_bought(user_id, ids);
    const std::set<std::string> bought_set(bought.begin(), bought.end());
    for (Json* list : {&slots, &feat})
        for (Json& s : *list) s["bought"] = bought_set.contains(s["slot"].get<std::string>());

    // At second 950,500, which is 100 seconds into day 11 and week 1, "resets_in" is 86,300 and
    // "featured_resets_in" is 604,700.
    return Json{{"slots", std::move(slots)},
                {"featured", std::move(feat)},
                {"day", day},
                {"resets_in", (day + 1) * DAY_S - now},
                {"featured_resets_in", ((week + 1) * 7 + FIRST_MONDAY) * DAY_S - now},
                {"can_refresh", !refreshed}};
}

Json shop_get(Context& ctx, const RpcCaller& caller, const Json&) {
    return shop_stall(ctx, caller.account.id, now_s(ctx));
}

Json shop_refresh(Context& ctx, const RpcCaller& caller, const Json&) {
    const int64_t now = now_s(ctx);
    // The refresh is taken first; shop_stall then reads it back and rolls anew. One time serves
    // both steps, so they cannot fall on different days.
    if (!ctx.store.shop_take_refresh(caller.account.id, floor_div(now, DAY_S)))
        throw conflict("refresh_used", "today's stall was refreshed already");
    return shop_stall(ctx, caller.account.id, now);
}

// The caller sends just a slot id; item and price come from the stall built here.
Json shop_buy(Context& ctx, const RpcCaller& caller, const Json& p) {
    const std::string slot = need_string(p, "slot", 64);
    const Json stall = shop_stall(ctx, caller.account.id, now_s(ctx));
    for (const char* list : {"slots", "featured"})
        for (const Json& s : stall[list]) {
            if (s["slot"] != slot) continue;
            // The flag is a snapshot from shop_stall, so the store's own answer decides when two
            // buys of one slot overlap.
            if (s["bought"].get<bool>() || !ctx.store.shop_mark_bought(caller.account.id, slot))
                throw conflict("already_bought", "that slot was bought already");
            // The stall was built before the mark, so "bought" still reads false in this answer.
            return Json{{"ok", true}, {"slot", s}};
        }
    throw conflict("not_in_stall", "that slot is not in your stall today");
}

Json season_active(Context& ctx, const RpcCaller&, const Json&) {
    const int64_t now = now_s(ctx);
    Json active = Json::array(), upcoming = Json::array();
    for (const LiveEvent& e : ctx.live.events) {
        // The start belongs to the event and the end does not: one from 100 to 200 is active at
        // 100 and gone at 200. Ended events are in neither list.
        if (e.start <= now && now < e.end)
            active.push_back(e.record);
        else if (e.start > now && e.start < now + SEASON_UPCOMING_S)
            upcoming.push_back(e.record);
    }
    return Json{{"events", std::move(active)}, {"upcoming", std::move(upcoming)}, {"now", now}};
}

Json season_report(Context& ctx, const RpcCaller& caller, const Json& p) {
    const std::string id = event_id_of(p);
    const LiveEvent* e = find_event(ctx, id);
    const int64_t now = now_s(ctx);
    if (!e) throw not_found("no such event");
    // Reports are taken for SEASON_GRACE_S past the end, when season_active no longer lists the
    // event.
    if (now < e->start || now >= e->end + SEASON_GRACE_S) throw conflict("event_closed", "the event is not running");
    const int64_t seconds = need_int(p, "seconds", 1, SEASON_RUN_MAX_S);
    const int64_t score = need_int(p, "score", 0, 1'000'000'000'000LL);
    const int64_t kills = need_int(p, "kills", 0, 1'000'000'000LL);
    const std::string hero = need_string(p, "hero", 64);
    if (!ctx.live.heroes.contains(hero)) throw bad_request("unknown hero " + hero);
    if (score > max_plausible_score(static_cast<double>(seconds)) || kills > max_plausible_kills(seconds))
        throw ApiError(422, "implausible_score", "the score is not plausible for a run of that length");
    const std::string board = season_board_name(id);
    // Most reports do not beat the player's best: a read answers them, and
    // only a new best takes the database's write lock.
    auto mine = ctx.store.by_owners(board, {caller.account.id});
    // A tie ends here too and is answered as not a best.
    if (!mine.empty() && mine[0].score >= score) return Json{{"record", record_json(mine[0])}, {"best", false}};
    const std::string meta = Json{{"hero", hero}, {"kills", kills}, {"seconds", seconds}}.dump();
    BoardRecord r = ctx.store.submit_record(board, caller.account.id, caller.account.username, score, meta);
    return Json{{"record", record_json(r)}, {"best", r.score == score}};
}

// Takes the first running event, in list order, on whose board the player has a record. The grace
// time does not count here.
std::optional<Json> season_standing(Context& ctx, const std::string& user_id) {
    const int64_t now = now_s(ctx);
    for (const LiveEvent& e : ctx.live.events) {
        if (now < e.start || now >= e.end) continue;
        const auto mine = ctx.store.by_owners(season_board_name(e.id), {user_id});
        if (mine.empty()) continue;
        // The conditional yields a temporary, whose life the reference extends to the end of the
        // block.
        const Json& name = e.record.contains("name") ? e.record["name"] : Json();
        return Json{{"name", name.is_string() ? name.get<std::string>() : e.id}, {"rank", mine[0].rank}};
    }
    return std::nullopt;
}

Json season_board(Context& ctx, const RpcCaller& caller, const Json& p) {
    const std::string id = event_id_of(p);
    if (!find_event(ctx, id)) throw not_found("no such event");
    const int64_t limit = get_int(p, "limit", 1, 100, 50);
    const std::string board = season_board_name(id);
    Json records = Json::array();
    for (const BoardRecord& r : ctx.store.top(board, limit))
        records.push_back(Json{{"rank", r.rank}, {"name", r.username}, {"score", r.score}, {"user_id", r.owner}});
    Json out = {{"records", std::move(records)}};
    // Looked up apart from the top list, so a caller at rank 500 still gets "me" with a limit of
    // 50. Without a record the key is left out.
    auto mine = ctx.store.by_owners(board, {caller.account.id});
    if (!mine.empty()) out["me"] = Json{{"rank", mine[0].rank}, {"score", mine[0].score}};
    return out;
}

Json ftue_steps(Context& ctx, const RpcCaller& caller, const Json& p) {
    static const std::set<std::string, std::less<>> STEPS = {
        "first_launch",  "age_gate",       "first_run_start", "first_level_up", "run1_stage2",    "run2_miniboss",
        "first_run_end", "second_run_end", "third_run_end",   "hero2_unlocked", "first_shop_view"};
    auto it = p.find("steps");
    if (it == p.end() || !it->is_array()) throw bad_request("\"steps\" must be a list");
    if (it->size() > FTUE_BATCH_MAX)
        throw bad_request("\"steps\" holds more than " + std::to_string(FTUE_BATCH_MAX) + " entries");
    std::vector<Store::FunnelStep> keep;
    int64_t skipped = 0;
    const int64_t now = now_s(ctx);
    for (const Json& s : *it) {
        const std::string step =
            s.is_object() && s.contains("step") && s["step"].is_string() ? s["step"].get<std::string>() : std::string();
        // "tutorial_" is 9 characters long, so "tutorial_move" is checked as "move".
        const bool tutorial = step.rfind("tutorial_", 0) == 0 && ctx.live.tutorial_steps.contains(step.substr(9));
        const Json props = s.is_object() && s.contains("props") ? s["props"] : Json::object();
        // An empty text marks props of the wrong type, since even an empty object dumps as "{}".
        const std::string props_text = props.is_object() ? props.dump() : std::string();
        // A record that breaks the rules is dropped alone: the game keeps a
        // batch until it is answered, so refusing the batch would stall it.
        if ((!STEPS.contains(step) && !tutorial) || props_text.empty() || props_text.size() > FTUE_PROPS_MAX) {
            ++skipped;
            continue;
        }
        int64_t t = now;
        // The range is tested before the cast, so the value fits. A missing, negative or larger
        // time gives way to the server's.
        if (s.contains("t") && s["t"].is_number() && s["t"].get<double>() >= 0 && s["t"].get<double>() <= 4e12)
            t = static_cast<int64_t>(s["t"].get<double>());
        keep.push_back(Store::FunnelStep{step, t, props_text});
    }
    const int64_t stored = ctx.store.ftue_add(caller.account.id, keep);
    return Json{{"ok", true}, {"stored", stored}, {"skipped", skipped}};
}

}  // namespace fw::server
