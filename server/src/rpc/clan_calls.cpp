/*
 * Answers the clan calls and decides what a clan's chat channel may carry. Creating a clan checks
 * the name and description here and leaves the question of a taken name to the store. Status and
 * claim share one path: find the caller's clan, take its sums for the week from the store and
 * measure them against the tiers in the content. The sums belong to the clan, while earlier claims
 * are looked up by player.
 */
#include "rpc/clan_calls.hpp"

#include <array>

#include "core/api_error.hpp"
#include "core/json_input.hpp"

namespace fw::server {
namespace {

// The size must match the entries. With fewer than 16 the rest would be empty views, and
// is_clan_emote would then accept "".
constexpr std::array<std::string_view, 16> EMOTE_IDS = {
    "wave",      "heart", "laugh", "cry",   "angry", "cool", "star", "flower",
    "thumbs_up", "gg",    "help",  "party", "sleep", "wow",  "moon", "seed",
};

constexpr int64_t WEEK_S = 7 * 86400;

// Letters, digits, single spaces between words, "_" and "-": a name other
// players read in lists and on the board.
std::string clan_name(const Json& p) {
    std::string n = need_string(p, "name", 64);
    // The length test stands first because front() and back() on an empty string are undefined.
    bool ok = n.size() >= CLAN_NAME_MIN && n.size() <= CLAN_NAME_MAX && n.front() != ' ' && n.back() != ' ' &&
              n.find("  ") == std::string::npos;
    for (unsigned char ch : n) ok = ok && (std::isalnum(ch) || ch == ' ' || ch == '_' || ch == '-');
    if (!ok) throw bad_request("a clan name has 3 to 20 letters, digits, single spaces, \"_\" or \"-\"");
    return n;
}

std::pair<Group, int64_t> callers_clan(Context& ctx, const RpcCaller& caller) {
    auto clan = ctx.store.clan_of(caller.account.id);
    if (!clan) throw not_found("you are in no clan");
    return *clan;
}

// Both sums must be met: a tier asking 100 kills and 50 seeds is not reached by 120 kills and 40
// seeds.
bool reached(const Content::ClanTier& t, const Store::ClanWeek& w) {
    return w.kills >= t.kills && w.seeds >= t.seeds;
}

}  // namespace

bool is_clan_emote(std::string_view id) {
    for (std::string_view e : EMOTE_IDS)
        if (e == id) return true;
    return false;
}

std::optional<std::string> clan_message_content(const Json& content) {
    if (!content.is_object() || content.size() != 1 || !content.contains("emote")) return std::nullopt;
    const Json& e = content["emote"];
    if (!e.is_string() || !is_clan_emote(e.get<std::string>())) return std::nullopt;
    // Built anew, so the stored text has one form, such as {"emote":"wave"}, whatever spacing came
    // in.
    return Json{{"emote", e}}.dump();
}

Json clan_create(Context& ctx, const RpcCaller& caller, const Json& p) {
    const std::string name = clan_name(p);
    // A UTF-8 character takes four bytes at most, hence the 480 here; the limit of 120 is counted
    // in characters below.
    const std::string desc = get_string(p, "desc", CLAN_DESC_MAX * 4);
    size_t chars = 0;
    for (unsigned char ch : desc) {
        if (ch < 0x20 || ch == 0x7f) throw bad_request("\"desc\" may not hold control characters");
        // Counts the bytes that do not continue a UTF-8 character: "é" is C3 A9, and of the two
        // just C3 adds one.
        chars += (ch & 0xC0) != 0x80;
    }
    if (chars > CLAN_DESC_MAX) throw bad_request("\"desc\" holds at most 120 characters");
    auto g = ctx.store.create_clan(caller.account.id, name, desc, CLAN_PLACES);
    if (!g) throw conflict("name_taken", "a clan of that name exists");
    return Json{{"group_id", g->id}, {"name", g->name}, {"members", g->count}, {"max", g->max_count}};
}

Json clan_status(Context& ctx, const RpcCaller& caller, const Json&) {
    auto [group, role] = callers_clan(ctx, caller);
    // Read once, so the week and the time left agree. 100 seconds into a week, "resets_in" is
    // 604,700.
    const int64_t now_s = ctx.now_ms() / 1000;
    const int64_t week = Store::week_start(now_s);
    const Store::ClanWeek w = ctx.store.clan_week(group.id, week);
    const std::vector<int64_t> claimed = ctx.store.clan_claimed(caller.account.id, week);
    Json tiers = Json::array();
    for (const Content::ClanTier& t : ctx.content.clan_tiers()) {
        const bool got = std::find(claimed.begin(), claimed.end(), t.tier) != claimed.end();
        tiers.push_back(Json{{"tier", t.tier},
                             {"reward", t.reward},
                             {"kills", t.kills},
                             {"seeds", t.seeds},
                             {"reached", reached(t, w)},
                             {"claimed", got}});
    }
    return Json{{"group_id", group.id}, {"name", group.name}, {"role", role},
                {"kills", w.kills},     {"seeds", w.seeds},   {"resets_in", week + WEEK_S - now_s},
                {"tiers", tiers}};
}

Json clan_claim(Context& ctx, const RpcCaller& caller, const Json&) {
    auto [group, role] = callers_clan(ctx, caller);
    const int64_t week = Store::week_start(ctx.now_ms() / 1000);
    const Store::ClanWeek w = ctx.store.clan_week(group.id, week);
    std::vector<int64_t> ready;
    for (const Content::ClanTier& t : ctx.content.clan_tiers())
        if (reached(t, w)) ready.push_back(t.tier);
    // The reply lists what the store granted, not what was reached, so a tier the store holds back
    // is missing from it.
    const std::vector<int64_t> got = ctx.store.claim_clan_tiers(caller.account.id, week, group.id, ready);
    Json granted = Json::array();
    for (const Content::ClanTier& t : ctx.content.clan_tiers())
        if (std::find(got.begin(), got.end(), t.tier) != got.end())
            granted.push_back(Json{{"tier", t.tier}, {"reward", t.reward}});
    return Json{{"granted", granted}};
}

Json clan_board(Context& ctx, const RpcCaller&, const Json&) {
    const int64_t week = Store::week_start(ctx.now_ms() / 1000);
    Json clans = Json::array();
    int64_t rank = 0;
    // The rank is the row's position, starting at 1, so clans with equal kills still get different
    // ranks.
    for (const Store::ClanBoardRow& r : ctx.store.clan_board(week, CLAN_BOARD_SIZE))
        clans.push_back(Json{{"rank", ++rank}, {"name", r.name}, {"group_id", r.group_id}, {"kills", r.kills}});
    return Json{{"clans", clans}};
}

}  // namespace fw::server
