/*
 * Photographs the clan screen in five states: finding a clan, goals, members, chat and the
 * leaderboard. The helpers build records in the shape of server replies, which go straight to the
 * screen's draw methods, so the pictures show fixed sample data. Social's clan and clan_log are
 * shared with the running app: samples are written into them for the pictures and saved copies are
 * put back at the end. Most pictures follow one order: choose the view or tab, draw the sample,
 * let a few frames pass, shoot.
 */
#include "tools/clan_shots.hpp"

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "engine/log/log.hpp"
#include "social/social.hpp"
#include "social/ui/clan_screen.hpp"
#include "ui/error_overlay.hpp"
#include "ui/router.hpp"

namespace fw {

namespace {

Var found(const char* id, const char* name, int64_t members) {
    return Var::dict({{"id", id}, {"name", name}, {"members", members}, {"max", int64_t{30}}, {"open", true}});
}

Var tier(int64_t n, Var reward, int64_t kills, int64_t seeds, bool reached, bool claimed) {
    return Var::dict({{"tier", n},
                      {"reward", std::move(reward)},
                      {"kills", kills},
                      {"seeds", seeds},
                      {"reached", reached},
                      {"claimed", claimed}});
}

Var member(const char* id, const char* name, int64_t role, bool online) {
    return Var::dict({{"user_id", id}, {"name", name}, {"role", role}, {"online", online}});
}

Var board_row(int64_t rank, const char* id, const char* name, int64_t kills) {
    return Var::dict({{"rank", rank}, {"group_id", id}, {"name", name}, {"kills", kills}});
}

}  // namespace

bool clan_shots(App& app, const std::function<bool(const std::string&)>& shoot,
                const std::function<void(int)>& frames) {
    app.events().navigate.emit("clan", Var::dict());
    frames(30);
    // An error raised while the screen opened would lie over the pictures, so its overlay is
    // dismissed first.
    if (app.errors().is_open()) app.errors().closed.emit(false);
    auto* screen = dynamic_cast<ClanScreen*>(app.router().current());
    if (!screen) {
        log_error("menu_shots: the clan screen did not open");
        return false;
    }
    bool ok = true;
    Social& social = app.social();
    // Copied before the first sample is written. The early return above needs no restoring,
    // because nothing has been replaced by then.
    const Var own_clan = social.clan.deep_copy();
    const Var own_log = social.clan_log.deep_copy();

    // The find view: the list as a server would answer it (one clan full).
    social.clan = Var::dict();
    screen->show_view();
    screen->draw_clans(Var::array({found("c1", "Mossy Hollow", 12), found("c2", "Thorn Guard", 30),
                                   found("c3", "Seed Keepers", 3), found("c4", "Dewdrop Den", 27)}));
    frames(3);
    // shoot stands on the left of the && so that it runs even after an earlier failure; the other
    // way round, one failed picture would skip all later ones.
    ok = shoot("clan_find") && ok;

    // The clan view, each tab with sample replies.
    social.clan = Var::dict(
        {{"id", "c1"}, {"name", "Mossy Hollow"}, {"members", int64_t{12}}, {"max", int64_t{30}}, {"role", int64_t{0}}});
    social.clan_log =
        Var::array({Var::dict({{"name", "Ash"}, {"emote", "wave"}}), Var::dict({{"name", "Birch"}, {"emote", "gg"}}),
                    Var::dict({{"name", "Clover"}, {"emote", "heart"}})});
    screen->show_view();
    frames(5);
    // One tier in each state: claimed, reached but unclaimed, and not reached. The 12345 kills
    // pass 500 and 2000 but not 60000.
    screen->draw_goals(
        Var::dict({{"kills", int64_t{12345}},
                   {"seeds", int64_t{2100}},
                   {"resets_in", int64_t{100000}},
                   {"tiers", Var::array({tier(1, Var::dict({{"gems", 20}, {"gold", 200}}), 500, 100, true, true),
                                         tier(2, Var::dict({{"gems", 50}, {"gold", 600}}), 2000, 400, true, false),
                                         tier(3, Var::dict({{"gems", 100}, {"cosmetic", "frame_clan_bloom"}}), 60000, 0,
                                              false, false)})}}));
    frames(3);
    ok = shoot("clan_goals") && ok;
    screen->pick_tab(ClanScreen::MEMBERS);
    frames(5);
    screen->draw_members(Var::array({member("m1", "Ash", 0, true), member("m2", "Birch", 1, false),
                                     member("m3", "Clover", 2, true), member("m4", "Dew", 7, false)}));
    frames(3);
    ok = shoot("clan_members") && ok;
    screen->pick_tab(ClanScreen::CHAT);
    frames(5);
    ok = shoot("clan_chat") && ok;
    screen->pick_tab(ClanScreen::CLANS);
    frames(5);
    // The second row carries the id and the kills of the sample clan set above, so the board
    // includes the player's own clan.
    screen->draw_board(
        Var::array({board_row(1, "c9", "Thorn Guard", 1250000), board_row(2, "c1", "Mossy Hollow", 12345),
                    board_row(3, "c3", "Seed Keepers", 980)}));
    frames(3);
    ok = shoot("clan_board") && ok;

    social.clan = own_clan;
    social.clan_log = own_log;
    return ok;
}

}  // namespace fw
