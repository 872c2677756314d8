/*
 * Builds the record a profile card is drawn from, and sends friend requests. fetch picks the
 * route: the own card starts from the device's save and, online, is completed by account, event
 * and board calls; another player's card is a generated preview offline and a server record
 * online. summarize turns a profile object into the record's common part for both the own card and
 * the preview. The services are passed by value but hold raw pointers, so the objects behind them
 * must outlive a running task.
 */
#include "social/ui/profile_data.hpp"

#include <cmath>

#include "contracts/data.hpp"
#include "core/save.hpp"
#include "cosmetics/cosmetics.hpp"
#include "engine/rng/rng.hpp"
#include "meta/meta.hpp"
#include "online/account_info.hpp"
#include "online/backend_client.hpp"
#include "online/online.hpp"

namespace fw {

namespace {

// A number from outside (a profile, a server record) as a finite, bounded value.
double number(const Var& v) {
    if (!v.is_number()) return 0.0;
    const double d = v.as_real(0.0);
    // Tested before the clamp, because NaN fails both comparisons there and would come through
    // unchanged. A finite 1e20 is cut to 1e15.
    if (!std::isfinite(d)) return 0.0;
    return std::clamp(d, -1.0e15, 1.0e15);
}

std::string text(const Var& v) {
    return v.is_string() ? v.as_string() : std::string();
}

// 64-bit FNV-1a: the preview's seed, stable across runs and machines.
uint64_t id_hash(std::string_view id) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : id) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string trimmed(std::string_view s) {
    size_t a = 0;
    size_t b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\n' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\n' || s[b - 1] == '\r')) --b;
    return std::string(s.substr(a, b - a));
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once and the name limits apply to characters, not bytes.
size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool offline(const ProfileServices& s) {
    return !s.online || !s.online->is_online();
}

}  // namespace

// An empty id means the own card even without a gateway. While the gateway has no player id, a
// non-empty id is taken as somebody else's.
bool ProfileData::is_me(const ProfileServices& s, std::string_view user_id) {
    return user_id.empty() || (s.online && !s.online->user_id.empty() && user_id == s.online->user_id);
}

bool ProfileData::is_time_stat(std::string_view key) {
    return key == "best_time_win" || key == "play_time";
}

std::string ProfileData::favourite(const Var& profile) {
    std::vector<std::pair<std::string, double>> weights;
    auto add = [&weights](const std::string& hero, double w) {
        for (auto& [h, total] : weights)
            if (h == hero) {
                total += w;
                return;
            }
        weights.emplace_back(hero, w);
    };
    const Var& history = profile.get("run_history");
    if (history.is_array())
        for (size_t i = 0; i < history.size(); ++i) {
            const std::string hero = text(history.at(i).get("hero"));
            if (!hero.empty()) add(hero, 1.0);
        }
    // Experience is used only when the history named no hero, so run counts and experience are
    // never mixed in one tally.
    if (weights.empty() && profile.get("hero_xp").is_dict()) {
        const Var& xp = profile.get("hero_xp");
        for (const std::string& hero : xp.as_dict().keys()) add(hero, number(xp.get(hero)));
    }
    std::string best = text(profile.get("selected_hero"));
    if (best.empty()) best = "hedgehog";
    // Starting from 0 with a strict comparison, a hero needs a positive weight to displace the
    // selected one, and a later equal does not win: a history of frog, fox, fox, frog gives both 2
    // and keeps frog.
    double best_weight = 0.0;
    for (const auto& [hero, w] : weights)
        if (w > best_weight) {
            best = hero;
            best_weight = w;
        }
    return best;
}

Var ProfileData::summarize(const Var& profile) {
    Var stats = Var::dict();
    for (const char* key : STATS) stats[key] = number(profile.get("stats").get(key));
    // Negative hero values count as 0, so 300, -50 and 200 give 500.
    double xp = 0.0;
    if (profile.get("hero_xp").is_dict())
        for (const std::string& hero : profile.get("hero_xp").as_dict().keys())
            xp += std::max(0.0, number(profile.get("hero_xp").get(hero)));
    // The profile keeps achievements as id and flag pairs; the card wants a plain list of the ids
    // whose flag is true.
    Var earned = Var::array();
    if (profile.get("achievements").is_dict())
        for (const std::string& id : profile.get("achievements").as_dict().keys())
            if (profile.get("achievements").get(id).as_bool(false)) earned.push_back(Var(id));
    std::string hero = text(profile.get("selected_hero"));
    if (hero.empty()) hero = "hedgehog";
    const Var& equipped = profile.get("cosmetics").get("equipped");
    return Var::dict({{"stats", stats},
                      {"xp", static_cast<int64_t>(xp)},
                      {"favourite", favourite(profile)},
                      {"achievements", earned},
                      {"hero", hero},
                      {"frame", text(equipped.get("frame"))},
                      {"title", text(equipped.get("title"))},
                      {"avatar", text(equipped.get("avatar"))}});
}

// Pays for one level after another until the rest falls short. If levels 1 and 2 need 100 and 150,
// an experience of 180 gives {2, 80, 150}. At MAX_LEVEL the rest stays unspent and may exceed the
// need.
std::array<int64_t, 3> ProfileData::level(int64_t xp) {
    int64_t lvl = 1;
    int64_t rest = std::max<int64_t>(0, xp);
    while (lvl < MAX_LEVEL) {
        const int64_t need = Meta::hero_xp_needed(lvl);
        // A need of 0 or less ends the climb, as such levels would otherwise be passed for free.
        if (need <= 0 || rest < need) break;
        rest -= need;
        ++lvl;
    }
    return {lvl, rest, Meta::hero_xp_needed(lvl)};
}

// Judges the trimmed text, so "Al" between spaces has 2 characters and is refused. Bytes below 32
// and byte 127 are control characters; bytes above 127 belong to UTF-8 sequences and pass.
std::string ProfileData::name_error(std::string_view name) {
    const std::string t = trimmed(name);
    const size_t n = utf8_length(t);
    if (n < NAME_LEN_MIN || n > NAME_LEN_MAX) return "Name must be 3-20 characters";
    for (unsigned char c : t)
        if (c < 32 || c == 127) return "Name has invalid characters";
    return "";
}

void ProfileData::apply_hint(Var& record, const Var& hint) {
    if (!hint.is_dict()) return;
    for (const char* key : HINT_KEYS) {
        const Var& v = hint.get(key);
        if (v.is_string()) record[key] = v.as_string();
    }
}

Var ProfileData::mine(const ProfileServices& s) {
    const Var profile = s.save ? s.save->profile() : Var::dict();
    Var rec = summarize(profile);
    // Done after summarize so that the cosmetics service's values win over those in the saved
    // profile.
    if (s.cosmetics) {
        const Var meta = s.cosmetics->profile_meta();
        for (const char* key : HINT_KEYS)
            if (meta.get(key).is_string()) rec[key] = meta.get(key).as_string();
    }
    std::string name = s.online ? s.online->display_name : std::string();
    if (name.empty()) name = text(profile.get("display_name"));
    if (name.empty()) name = "Guardian";
    rec["user_id"] = s.online ? s.online->user_id : std::string();
    rec["name"] = name;
    rec["mine"] = true;
    rec["source"] = "local";
    // A deep copy, so changes to the record do not reach the gateway's own data.
    rec["linked"] = s.online && s.online->linked.is_dict() ? s.online->linked.deep_copy() : Var::dict();
    rec["online"] = !offline(s);
    return rec;
}

Var ProfileData::mock(const ProfileServices& s, const std::string& user_id, const std::string& name, const Var& hint) {
    // One generator seeded by the id supplies all the made-up values, so the order and number of
    // draws are part of the result: adding or moving one changes the previews of existing ids.
    Rng rng(id_hash(user_id));
    const int64_t runs = rng.randi_range(5, 300);
    Var stats = Var::dict();
    stats["runs"] = runs;
    // Bounded by the runs so the numbers agree with each other: 5 runs allow at most 1 win, 300
    // runs at most 100.
    stats["wins"] = rng.randi_range(0, runs / 3);
    stats["kills"] = runs * rng.randi_range(150, 600);
    stats["best_time_win"] = rng.randi_range(600, 1500);
    stats["bosses_defeated"] = rng.randi_range(0, runs);
    stats["best_stage"] = rng.randi_range(1, 5);
    stats["best_kills"] = rng.randi_range(200, 2500);
    stats["play_time"] = runs * rng.randi_range(300, 900);
    const std::string hero = MOCK_HEROES[static_cast<size_t>(rng.randi_range(0, MOCK_HEROES.size() - 1))];
    const int64_t xp = rng.randi_range(500, 40000);
    Var achievements = Var::dict();
    // One draw per catalogue id, each earned with a chance of 0.4. The rank, score and season
    // drawn later therefore depend on how many ids there are.
    if (s.data)
        for (const std::string& id : s.data->ids("achievements"))
            if (rng.randf() < 0.4) achievements[id] = true;
    // Shaped like a saved profile so that summarize can do the rest. With no run history,
    // favourite falls back to hero_xp, whose single entry is the picked hero.
    const Var profile = Var::dict({{"stats", stats},
                                   {"hero_xp", Var::dict({{hero, xp}})},
                                   {"achievements", achievements},
                                   {"selected_hero", hero}});
    Var rec = summarize(profile);
    rec["hero"] = text(rec.get("favourite"));
    rec["user_id"] = user_id;
    rec["name"] = name.empty() ? std::string("Player") : name;
    rec["mine"] = false;
    rec["source"] = "mock";
    rec["online"] = false;
    const int64_t rank = rng.randi_range(1, 900);
    const int64_t score = rng.randi_range(1000, 90000);
    rec["best_rank"] = Var::dict({{"rank", rank}, {"score", score}});
    rec["season"] = Var::dict({{"name", "Season"}, {"rank", rng.randi_range(1, 500)}});
    apply_hint(rec, hint);
    return rec;
}

Var ProfileData::placeholder(const std::string& name, const Var& hint) {
    Var rec = Var::dict({{"user_id", ""},
                         {"name", name.empty() ? std::string("Player") : name},
                         {"mine", false},
                         {"source", "loading"},
                         {"stats", Var::dict()},
                         {"achievements", Var::array()},
                         {"xp", 0}});
    apply_hint(rec, hint);
    return rec;
}

Var ProfileData::partial(const std::string& user_id, const std::string& name, const Var& hint) {
    Var rec = placeholder(name, hint);
    rec["user_id"] = user_id;
    rec["source"] = "partial";
    return rec;
}

namespace {

// Wraps a value that is already there in a task, so fetch returns the same type with or without
// network calls.
Task<Var> ready(Var v) {
    co_return v;
}

// The own card online: the account's name and sign-ins, the live event's
// rank and the best-run rank over the device's record.
Task<Var> fetch_mine(ProfileServices s, Var rec) {
    Var info = Var::dict();
    if (s.account) info = co_await s.account->info();
    // Without an account facade, or after an error, this test fails and the device's sign-ins and
    // name stay in the record.
    if (info.is_dict() && !info.has("error") && !info.empty()) {
        rec["linked"] = Var::dict({{"email", !text(info.get("email")).empty()},
                                   {"google", info.get("google").as_bool(false)},
                                   {"apple", info.get("apple").as_bool(false)}});
        if (!text(info.get("display_name")).empty()) rec["name"] = text(info.get("display_name"));
    }
    const Var event = s.active_event ? s.active_event() : Var::dict();
    if (!text(event.get("id")).empty()) {
        Var ask = Var::dict();
        ask["event_id"] = text(event.get("id"));
        ask["limit"] = 1;
        std::optional<Var> board = co_await s.online->_rpc(std::string("season_board"), ask);
        if (board && board->get("me").is_dict()) {
            const std::string season =
                text(event.get("name")).empty() ? std::string("Season") : text(event.get("name"));
            rec["season"] = Var::dict({{"name", season}, {"rank", board->get("me").get("rank").as_int(0)}});
        }
    }
    const Var around = co_await s.online->fetch_leaderboard(std::string("best_run"), 1, true);
    if (around.is_array())
        for (size_t i = 0; i < around.size(); ++i) {
            const Var& e = around.at(i);
            // The rows may belong to other players, so the own one is found by id. The test for an
            // empty gateway id keeps rows without an id from matching it.
            if (!s.online->user_id.empty() && text(e.get("user_id")) == s.online->user_id)
                rec["best_rank"] = Var::dict({{"rank", e.get("rank").as_int(0)}, {"score", e.get("score").as_int(0)}});
        }
    co_return rec;
}

// Another player's card online: the server's record when it has stats.
Task<Var> fetch_other(ProfileServices s, std::string user_id, std::string name, Var hint) {
    Var payload = Var::dict();
    payload["user_id"] = user_id;
    Var reply;
    if (s.account) {
        reply = co_await s.account->call_rpc(std::string("profile_get"), payload);
    } else {
        std::optional<Var> r = co_await s.online->_rpc_raw(std::string("profile_get"), payload);
        if (r) reply = *r;
    }
    // The fallback is built first and improved as far as the reply allows. A failed call leaves no
    // usable dictionary, and the card then stays partial.
    Var rec = ProfileData::partial(user_id, name, hint);
    // A player without a cloud save still has a place on the best-run board:
    // the card keeps the server's rank rather than calling them unranked.
    if (reply.is_dict() && !reply.has("error") && reply.get("best_rank").is_dict())
        rec["best_rank"] = reply.get("best_rank").deep_copy();
    if (reply.is_dict() && !reply.has("error") && reply.get("stats").is_dict()) {
        // Takes over the whole reply, so the hint no longer counts. The fields set next overwrite
        // whatever the reply says about them.
        rec = reply.deep_copy();
        // Whose card this is was asked for, not told.
        rec["user_id"] = user_id;
        if (text(rec.get("name")).empty()) rec["name"] = name.empty() ? std::string("Player") : name;
        rec["mine"] = false;
        rec["source"] = "server";
    }
    co_return rec;
}

}  // namespace

// Not a coroutine itself: the own record or the preview is computed during the call, and the
// chosen coroutine takes its arguments by value, so they do not depend on the caller's variables.
Task<Var> ProfileData::fetch(ProfileServices s, std::string user_id, std::string name, Var hint) {
    if (is_me(s, user_id)) {
        Var rec = mine(s);
        if (offline(s)) return ready(std::move(rec));
        return fetch_mine(std::move(s), std::move(rec));
    }
    if (offline(s)) return ready(mock(s, user_id, name, hint));
    return fetch_other(std::move(s), std::move(user_id), std::move(name), std::move(hint));
}

Task<bool> ProfileData::add_friend(ProfileServices s, std::string user_id) {
    if (!s.online || user_id.empty()) co_return false;
    // The gateway has to be ready before the client and session are read. Both are checked
    // afterwards, since the session is dereferenced for the request.
    if (!co_await s.online->_ensure()) co_return false;
    BackendClient* client = s.online->_client();
    if (!client || !s.online->_session) co_return false;
    Var ids = Var::array();
    ids.push_back(Var(user_id));
    const BackendReply reply = co_await client->add_friends(*s.online->_session, ids, Var::array());
    co_return reply.ok;
}

}  // namespace fw
