// menu_shots: opens every menu screen by its name, headless at 640 x 360, and
// saves one picture of each (the settings on each of its tabs, the codex on
// its runs and stats, the boot splash half-way, a tutorial hint in a
// tutorial run, the garden, the battle pass, daily login before and after
// its claim, the spin wheel idle, turning and on its jackpot, both shop
// tabs, the profile cards, the results with Share, and the stand-in
// network's house adverts and consent form).
//
//   fernwhisk --headless --tool=menu_shots -- [out=DIR]
//
// The screens go through the App's own router and services on a scratch user
// folder, so the player's profile is untouched; the scratch profile gets a
// few defeated enemies, seen items and finished runs so the collection and
// the codex show entries. The co-op lobby is shown alone, after a failed join
// and, when FERNWHISK_SERVER names a running server, in a room of two (its
// emote grid shut, open, and scrolled to its last row). Prints
// "SHOT <name> <path>" per picture and exits 1 when a picture is missing or
// a screen shows the router's placeholder.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/account_screen.hpp"
#include "account/avatar_picker.hpp"
#include "account/support_screen.hpp"
#include "agegate/age_prompt.hpp"
#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/rng.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/scroll_container.hpp"
#include "fx/fx.hpp"
#include "fx/ui_vfx.hpp"
#include "mailbox/mailbox.hpp"
#include "menus/home_screen.hpp"
#include "menus/hub_screen.hpp"
#include "meta/meta.hpp"
#include "modes/modes.hpp"
#include "monetize/local_ads.hpp"
#include "monetize/offers.hpp"
#include "online/online.hpp"
#include "remote/remote.hpp"
#include "remote/remote_layers.hpp"
#include "seasonal/seasonal.hpp"
#include "shop/shop.hpp"
#include "social/ui/emote_bar.hpp"
#include "social/ui/profile_data.hpp"
#include "social/ui/profile_screen.hpp"
#include "spectacle/spectacle_spin_wheel.hpp"
#include "tools/clan_shots.hpp"
#include "tools/social_shots.hpp"
#include "tools/tool.hpp"
#include "tools/view_capture.hpp"
#include "ui/error_overlay.hpp"
#include "ui/house_ad_layer.hpp"
#include "ui/lobby_screen.hpp"
#include "ui/modes_tutorial.hpp"
#include "ui/offer_card.hpp"
#include "ui/placeholder_screen.hpp"
#include "ui/router.hpp"
#include "ui/toast.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;

struct MenuShot {
    const char* name;    // the picture's name
    const char* screen;  // the screen name navigated to
    int frames;          // frames played before the picture
    // Runs after the frames (a tab to pick); may be empty.
    std::function<void(App&)> then;
};

// Presses the screen's tab button `tab`, as the player would.
void press_tab(App& app, int tab) {
    Node* screen = app.router().current();
    Node* row = screen ? screen->find_child("Tabs") : nullptr;
    if (!row || static_cast<size_t>(tab) >= row->get_child_count()) {
        log_error(format("menu_shots: the shown screen has no tab %d", tab));
        return;
    }
    if (auto* b = dynamic_cast<Button*>(row->get_child(static_cast<size_t>(tab)))) b->activate();
}

// Scrolls the shown screen's tab content down by `px`.
void scroll_to(App& app, double px) {
    Node* screen = app.router().current();
    if (auto* scroll = dynamic_cast<ScrollContainer*>(screen ? screen->find_child("TabScroll") : nullptr))
        scroll->set_scroll(px);
}

// Presses the shown screen's button of that name, as the player would.
void press_named(App& app, const char* name) {
    Node* screen = app.router().current();
    if (auto* b = dynamic_cast<Button*>(screen ? screen->find_child(name) : nullptr))
        b->activate();
    else
        log_error(format("menu_shots: the shown screen has no button %s", name));
}

// The animated wheel celebrating a jackpot: the wheel's random source is
// seeded so that the next spin rolls the jackpot slot, a spin is granted
// anew, and the picture is taken just after the wheel comes to rest.
void show_jackpot(App& app) {
    Node* screen = app.router().current();
    auto* wheel = dynamic_cast<SpectacleSpinWheel*>(screen ? screen->find_child("SpectacleSpinWheel") : nullptr);
    if (!wheel || wheel->jackpot() < 0) {
        log_error("menu_shots: the spin wheel screen shows no animated wheel with a jackpot");
        return;
    }
    const Var slots = app.meta()._wheel();
    double total = 0.0;
    for (const Var& slot : slots.as_array()) total += std::max(slot.get("weight").as_real(1.0), 0.0);
    for (uint64_t seed = 1; seed < 100000; ++seed) {
        Rng roll;
        roll.seed(seed);
        if (Meta::wheel_slot_for(slots, roll.randf() * total) != wheel->jackpot()) continue;
        app.meta().rng().seed(seed);
        break;
    }
    app.save().set_value("spin", Var::dict({{"day", app.meta().today()}, {"used", 0}, {"ad_used", 0}}));
    wheel->update_buttons();
    press_named(app, "Spin");
    for (int i = 0; i < 900 && wheel->spinning(); ++i) app.loop().iteration(DT);
    for (int i = 0; i < 20; ++i) app.loop().iteration(DT);
}

const std::vector<MenuShot>& shots() {
    static const std::vector<MenuShot> list = {
        {"title", "title", 20, {}},
        {"world_map", "world_map", 20, {}},
        {"stage_select", "stage_select", 20, {}},
        {"hero_select", "hero_select", 20, {}},
        {"hero_tree", "hero_tree", 20, {}},
        {"heroes", "heroes", 20, {}},
        {"settings_audio", "settings", 20, {}},
        {"settings_display", "settings", 20, [](App& a) { press_tab(a, 1); }},
        {"settings_controls", "settings", 20, [](App& a) { press_tab(a, 2); }},
        {"settings_bindings", "settings", 20,
         [](App& a) {
             press_tab(a, 2);
             scroll_to(a, 230.0);
         }},
        {"settings_account", "settings", 20, [](App& a) { press_tab(a, 3); }},
        {"tutorial", "tutorial", 20, {}},
        {"collection", "collection", 20, {}},
        {"collection_awards", "collection", 20, [](App& a) { press_tab(a, 1); }},
        {"codex", "codex", 20, {}},
        {"codex_items", "codex", 20, [](App& a) { press_tab(a, 1); }},
        {"codex_runs", "codex", 20, [](App& a) { press_tab(a, 3); }},
        {"codex_stats", "codex", 20, [](App& a) { press_tab(a, 4); }},
        // Half-way through its fade and fill (it leaves after 1.1 s).
        {"boot", "boot", 36, {}},
        {"credits", "credits", 20, {}},
        // The garden an hour after its last harvest, so the bubble shows.
        {"hub", "hub", 30, {}},
        {"hub_decor", "hub", 30,
         [](App& a) {
             if (auto* hub = dynamic_cast<HubScreen*>(a.router().current())) hub->set_editing(true);
             for (int i = 0; i < 30; ++i) a.loop().iteration(DT);
         }},
        {"hub_market", "hub", 30,
         [](App& a) {
             if (auto* hub = dynamic_cast<HubScreen*>(a.router().current())) hub->open_market();
             for (int i = 0; i < 30; ++i) a.loop().iteration(DT);
         }},
        {"hub_style", "hub", 30,
         [](App& a) {
             if (auto* hub = dynamic_cast<HubScreen*>(a.router().current())) hub->open_wardrobe();
             for (int i = 0; i < 30; ++i) a.loop().iteration(DT);
         }},
        {"battle_pass", "battle_pass", 20, {}},
        {"daily_login", "daily_login", 20, {}},
        {"daily_login_claimed", "daily_login", 20, [](App& a) { press_named(a, "Claim"); }},
        {"spin_wheel", "spin_wheel", 20, {}},
        {"spin_wheel_spinning", "spin_wheel", 20,
         [](App& a) {
             press_named(a, "Spin");
             for (int i = 0; i < 90; ++i) a.loop().iteration(DT);
         }},
        {"spin_wheel_jackpot", "spin_wheel", 20, [](App& a) { show_jackpot(a); }},
        {"shop_gold", "shop", 20, {}},
        {"shop_free", "shop", 20, [](App& a) { press_tab(a, 1); }},
        // A run the credits ended can leave its achievement notice up.
        {"credits_notice", "credits", 20, [](App& a) { a.events().achievement_unlocked.emit("first_blood"); }},
    };
    return list;
}

// A little history for the collection and the codex.
void seed_profile(App& app) {
    Save& save = app.save();
    save.set_value("bestiary", Var::dict({{"grumble", 14}, {"fluffbit", 3}}));
    save.set_value("seen_items", Var::dict({{"acorn_blaster", true}}));
    save.set_value("achievements", Var::dict({{"first_blood", true}}));
    save.stat_inc("runs", 3);
    save.stat_inc("kills", 412);
    save.stat_inc("play_time", 3725);
    Var history = Var::array();
    history.push_back(Var::dict({{"t", 1798675200},
                                 {"hero", "hedgehog"},
                                 {"mode", "story"},
                                 {"win", true},
                                 {"stage", 5},
                                 {"time", 812.0},
                                 {"kills", 1530},
                                 {"score", 48200},
                                 {"level", 24},
                                 {"heat", 0}}));
    history.push_back(Var::dict({{"t", 1798588800},
                                 {"hero", "fox"},
                                 {"mode", "dream"},
                                 {"win", false},
                                 {"stage", 3},
                                 {"time", 455.0},
                                 {"kills", 640},
                                 {"score", 12900},
                                 {"level", 15},
                                 {"heat", 2}}));
    save.set_value("run_history", history);
    // The battle pass at 250 XP, and a garden that grew for an hour.
    save.set_value("bp", Var::dict({{"xp", 250}}));
    save.set_value("hub", Var::dict({{"sunflower_bed", 2}}));
    save.set_value("harvest", Var::dict({{"last", static_cast<int64_t>(std::time(nullptr)) - 3600}}));
}

class MenuShooter {
public:
    MenuShooter(App& app, Display& display, fs::path out) : _app(app), _display(display), _out(std::move(out)) {
        _app.set_display([&d = _display] { return desktop_facts(d); }, [] { return false; }, display_size(display));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) _app.loop().iteration(DT);
    }

    // Saves the picture; false when it could not be written or shows the
    // router's placeholder (it is still saved, to be looked at).
    bool shot(const std::string& name) {
        std::optional<Image> image = capture_view(_app, _display);
        const fs::path png = _out / (name + ".png");
        if (!image || !save_png(*image, png)) {
            log_error(format("menu_shots: could not write %s", png.string().c_str()));
            return false;
        }
        std::printf("SHOT %s %s\n", name.c_str(), png.string().c_str());
        std::fflush(stdout);
        if (dynamic_cast<PlaceholderScreen*>(_app.router().current())) {
            log_error(format("menu_shots: the %s picture shows the placeholder screen", name.c_str()));
            return false;
        }
        return true;
    }

private:
    App& _app;
    Display& _display;
    fs::path _out;
};

// The event screen with the packaged (long-open) event and some tokens, its
// board offline, then with only an upcoming event and with none.
bool event_shots(App& app, MenuShooter& s) {
    Seasonal& seasonal = app.seasonal();
    const Var packaged = seasonal.events().deep_copy();
    seasonal.add_currency(seasonal.active().get("id").as_string(), 95);
    bool ok = true;
    auto shoot = [&](const char* name, int tab) {
        app.events().navigate.emit(Seasonal::SCREEN, Var::dict({{"scene", Seasonal::SCENE}, {"back", "title"}}));
        s.frames(20);
        if (tab > 0) {
            press_tab(app, tab);
            s.frames(2);
        }
        ok = s.shot(name) && ok;
    };
    shoot("event_active", 0);
    shoot("event_board", 1);
    const int64_t now = seasonal.now();
    Var soon = packaged.size() > 0 ? packaged.at(0).deep_copy() : Var::dict({{"id", "soon"}});
    soon["start"] = now + 3 * 86400 + 5 * 3600;
    soon["end"] = now + 10 * 86400;
    seasonal.use_list(Var::array({soon}));
    shoot("event_upcoming", 0);
    seasonal.use_list(Var::array());
    shoot("event_none", 0);
    seasonal.use_list(packaged);
    return ok;
}

// The home screen mid-celebration: confetti from its centre and coins on
// their way to its money line.
bool celebration_shot(App& app, MenuShooter& s) {
    app.events().navigate.emit("title", Var::dict());
    s.frames(20);
    UiVfx* vfx = app.fx().ui_vfx();
    if (!vfx) {
        log_error("menu_shots: no menu celebrations");
        return false;
    }
    vfx->confetti({320.0, 180.0}, 40);
    vfx->pop({200.0, 240.0}, Fx::SUCCESS);
    vfx->coins_to("gold", 200);
    s.frames(14);
    bool ok = s.shot("home_celebration");
    s.frames(90);
    vfx->rank_up(3);
    s.frames(30);
    return s.shot("rank_up") && ok;
}

// The inbox with an unread, a claimed and an expiring mail; the age prompt,
// the maintenance banner and the update gate over the home screen.
bool live_service_shots(App& app, MenuShooter& s) {
    // The rank-up banner of the celebration picture goes first.
    for (int i = 0; i < 900 && app.fx().ui_vfx() && app.fx().ui_vfx()->banner_shown(); ++i) s.frames(1);
    const int64_t now = app.mailbox().now();
    app.mailbox().accept_list(*Var::parse(format(
        R"({"unread": 2, "mails": [
            {"id": "m1", "title": "Welcome to the garden", "from": "The Fernwhisk team", "read": false,
             "claimed": false, "expires": 0, "body": "A little something to get you started.",
             "attachments": [{"type": "gold", "amount": 500}, {"type": "gems", "amount": 20}]},
            {"id": "m2", "title": "Festival week", "from": "Events", "read": false, "claimed": false,
             "expires": %lld, "body": "", "attachments": [{"type": "bp_xp", "amount": 150}]},
            {"id": "m3", "title": "Thanks for playing", "from": "The Fernwhisk team", "read": true,
             "claimed": true, "expires": %lld, "body": "",
             "attachments": [{"type": "gold", "amount": 100}]}]})",
        static_cast<long long>(now + 3 * 86400 + 60), static_cast<long long>(now + 5400))));
    app.events().navigate.emit(Mailbox::SCREEN, Var::dict({{"back", "title"}}));
    s.frames(20);
    // Offline, opening the inbox asks for a sign-in that fails; the player
    // closes that dialog before looking at the mail.
    app.errors().closed.emit(false);
    s.frames(5);
    bool ok = s.shot("inbox");
    app.events().navigate.emit("title", Var::dict());
    s.frames(20);
    Node* root = app.tree().root();
    auto* prompt = root->add_child(std::make_unique<AgePrompt>(app.age_gate(), app.ui_kit()));
    s.frames(3);
    ok = s.shot("age_prompt") && ok;
    prompt->queue_free();
    auto* banner = root->add_child(std::make_unique<MaintenanceBanner>(app.ui_kit()));
    banner->set_text("Servers are being updated until 14:00 UTC - co-op and boards may be unavailable.");
    s.frames(3);
    if (app.errors().is_open()) app.errors().closed.emit(false);
    s.frames(3);
    ok = s.shot("maintenance_banner") && ok;

    banner->queue_free();
    auto* gate = root->add_child(std::make_unique<ForceUpdate>(app.ui_kit(), app.files(), nullptr));
    gate->set_version(Remote::APP_VERSION, Remote::version_code());
    s.frames(3);
    ok = s.shot("update_gate") && ok;
    gate->queue_free();
    s.frames(2);
    return ok;
}

// The market stall from a same-day copy (the tool is offline): its stock,
// then with a slot bought, then closed (no copy at all).
bool stall_shots(App& app, MenuShooter& s) {
    Shop& shop = app.shop();
    const int64_t now = shop.now();
    auto slot = [](const char* id, const char* type, const char* item, int64_t price, const char* currency) {
        return Var::dict({{"slot", id},
                          {"type", type},
                          {"id", item},
                          {"price", price},
                          {"currency", currency},
                          {"discount", 0},
                          {"personal", false},
                          {"bought", false}});
    };
    Var daily =
        Var::array({slot("d.p", "skin", "fox_frost", 1200, "gold"), slot("d.0", "cosmetic", "hat_witch", 30, "gems"),
                    slot("d.1", "gold", "", 10, "gems"), slot("d.2", "cosmetic", "trail_petals", 25, "gems"),
                    slot("d.3", "skin", "bee_sunset", 900, "gold"), slot("d.4", "cosmetic", "back_cape", 800, "gold")});
    daily.as_array()[0]["personal"] = true;
    daily.as_array()[2]["amount"] = 500;
    daily.as_array()[3]["discount"] = 20;
    Var featured = Var::array({slot("w.0", "skin", "fox_golden", 120, "gems"),
                               slot("w.1", "cosmetic", "hat_crown", 100, "gems"), slot("w.2", "gold", "", 60, "gems")});
    featured.as_array()[0]["discount"] = 25;
    featured.as_array()[2]["amount"] = 5000;
    Var stall = Var::dict({{"slots", daily},
                           {"featured", featured},
                           {"day", Shop::utc_day(now)},
                           {"resets_in", 86400 - now % 86400},
                           {"featured_resets_in", 3 * 86400 + 86400 - now % 86400},
                           {"can_refresh", false},
                           {"fetched_at", now}});
    bool ok = true;
    auto shoot = [&](const char* name) {
        if (!stall.empty()) app.files().write_user(Shop::CACHE_FILE, stall.dump());
        shop.open();
        s.frames(20);
        ok = s.shot(name) && ok;
    };
    shoot("stall");
    // Scrolled down to the week's featured row.
    Node* screen = app.router().current();
    if (auto* scroll = dynamic_cast<ScrollContainer*>(screen ? screen->find_child("ScrollContainer") : nullptr)) {
        scroll->set_scroll(1000.0);
        s.frames(3);
        ok = s.shot("stall_featured") && ok;
    } else {
        log_error("menu_shots: the stall screen has no scroll");
        ok = false;
    }
    stall["slots"].as_array()[1]["bought"] = true;
    stall["featured"].as_array()[1]["bought"] = true;
    shoot("stall_bought");
    shop.forget();
    stall = Var::dict();
    shoot("stall_closed");
    return ok;
}

// The starter offer's card over the home screen.
bool offer_card_shot(App& app, MenuShooter& s) {
    app.events().navigate.emit("title", Var::dict());
    s.frames(20);
    auto* home = dynamic_cast<HomeScreen*>(app.router().current());
    auto offer = app.data().offer("starter_bundle");
    if (!home || !offer) {
        log_error("menu_shots: no home screen or no starter offer for the offer card");
        return false;
    }
    OfferCard::Services services{app.ui_kit(), app.offers(), app.save(), app.meta(), &app.translations(), {}, {}};
    home->offer_card = WeakRef<Control>(home->add_child(std::make_unique<OfferCard>(services, offer)));
    home->relayout();
    s.frames(3);
    const bool ok = s.shot("offer_card");
    if (Control* card = home->offer_card.get()) card->queue_free();
    s.frames(2);
    return ok;
}

// The stand-in network's house adverts and consent form over the home
// screen, on a network of its own (headless, the App's is off).
bool shoot_house_adverts(App& app, MenuShooter& s) {
    app.events().navigate.emit("title", Var::dict());
    s.frames(20);
    LocalAds::Options options;
    options.tree = &app.tree();
    LocalAds ads(options);
    ads.set_request_configuration(Var::dict({{"max_ad_content_rating", "G"}}));
    DialogEnv env;
    env.kit = &app.ui_kit();
    env.translations = &app.translations();
    env.context = &app.ui_context();
    HouseAdLayer* layer = app.tree().root()->add_child(std::make_unique<HouseAdLayer>(ads, env));
    bool ok = true;
    ads.show_rewarded();
    s.frames(200);  // a few seconds into the countdown
    ok = s.shot("house_ad") && ok;
    ads.close();
    ads.show_interstitial();
    s.frames(20);
    ok = s.shot("house_ad_interstitial") && ok;
    s.frames(120);
    ads.close();
    ads.set_child_directed(false);
    ads.load_consent_form();
    s.frames(20);
    ok = s.shot("ad_consent") && ok;
    layer->queue_free();
    s.frames(2);
    return ok;
}

// Frames until `done` holds, at most `max_frames`, with a short sleep each so
// answers from a server have time to come.
template <class F>
bool frames_until(MenuShooter& s, int max_frames, F done) {
    for (int i = 0; i < max_frames && !done(); ++i) {
        s.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The lobby alone and after a failed join and, against the server that
// FERNWHISK_SERVER names, in a room of two with a second player of the tool's
// own (its own folder inside the scratch user folder).
bool shoot_lobby(App& app, MenuShooter& s) {
    app.events().navigate.emit("lobby", Var::dict());
    s.frames(20);
    auto* lobby = dynamic_cast<LobbyScreen*>(app.router().current());
    if (!lobby) {
        log_error("menu_shots: the lobby did not open");
        return false;
    }
    bool ok = s.shot("lobby");

    lobby->code_field()->set_text("abc234");
    lobby->join_room();
    frames_until(s, 400, [&] { return lobby->status_key() == "LOBBY_JOIN_FAIL"; });
    s.frames(10);
    ok = s.shot("lobby_join_failed") && ok;
    // Offline the sign-in's dialog is shown over the lobby, as the player sees
    // it; it is closed before the next picture.
    if (app.errors().is_open() && app.errors().close_button()) {
        app.errors().close_button()->activate();
        s.frames(10);
    }

    Online& online = app.online();
    if (online.host.empty()) {
        std::printf("SKIP lobby_room: no server (FERNWHISK_SERVER is unset)\n");
        return ok;
    }
    lobby->create_room();
    if (!frames_until(s, 600, [&] { return online.in_room() && online.is_host(); })) {
        log_error("menu_shots: no room could be made on the server");
        return false;
    }
    Events partner_events;
    Online partner(partner_events);
    partner.configure();
    const fs::path partner_dir = app.files().user_dir() / "lobby_partner";
    std::error_code ec;
    fs::create_directories(partner_dir, ec);
    partner.set_user_dir(partner_dir);
    partner.display_name = "Ash";
    Task<bool> join = partner.join_room(online.room_code());
    frames_until(s, 600, [&] {
        partner.pump();
        return join.done() && online.peers().size() == 2;
    });
    if (online.peers().size() != 2) {
        log_error("menu_shots: the second player did not join the room");
        ok = false;
    }
    s.frames(10);
    ok = s.shot("lobby_room") && ok;
    // The room's emote grid open: it must stay inside the room column.
    if (auto* bar = dynamic_cast<EmoteBar*>(lobby->find_child("EmoteBar"))) {
        if (!bar->grid_shown()) bar->toggle();
        s.frames(10);
        ok = s.shot("lobby_emotes") && ok;
        // The room column scrolled to its end: the grid's last row, clipped
        // above Start and Leave.
        if (auto* body = dynamic_cast<ScrollContainer*>(lobby->find_child("RoomBody"))) {
            body->set_scroll(body->max_scroll());
            s.frames(5);
            ok = s.shot("lobby_emotes_end") && ok;
            body->set_scroll(0.0);
        }
        bar->toggle();
    }
    partner.leave_room();
    lobby->leave_room();
    s.frames(5);
    return ok;
}

// The profile cards (the player's own, another player's from the server as
// a popup over the home screen, and the offline preview) and the results
// with their Share button.
bool social_card_shots(App& app, MenuShooter& s) {
    app.events().navigate.emit("profile", Var::dict({{"back", "title"}}));
    s.frames(20);
    bool ok = s.shot("profile_own");
    app.events().navigate.emit("title", Var::dict());
    s.frames(20);
    Node* root = app.tree().root();
    ProfileScreen* other = ProfileScreen::open(*root, app.run_ui(), app.profile_services(), "u_moss", "Moss",
                                               Var::dict({{"context", "leaderboard"}}));
    s.frames(3);
    Var server = ProfileData::mock(app.profile_services(), "u_moss", "Moss");
    server["source"] = "server";
    server["online"] = true;
    other->show_record(server);
    s.frames(3);
    ok = s.shot("profile_other") && ok;
    other->go_back();
    s.frames(3);
    other = ProfileScreen::open(*root, app.run_ui(), app.profile_services(), "u_fern", "Fern");
    s.frames(5);
    ok = s.shot("profile_preview") && ok;
    other->go_back();
    s.frames(3);
    app.events().navigate.emit("results", Var::parse(R"({"outcome": "win", "hero": "hedgehog", "mode": "solo",
        "stage": 5, "time_s": 754.9, "kills": 1234, "seeds": 87, "score": 48210,
        "rewards": {"gold": 120, "hero_xp": 40, "new_best": true}})")
                                              .value());
    s.frames(20);
    ok = s.shot("results_share") && ok;
    app.events().navigate.emit("title", Var::dict());
    s.frames(10);
    return ok;
}

// The account screen's four views (with a linked e-mail on the main one),
// the avatar picker's two tabs and the support screen's three.
bool account_shots(App& app, MenuShooter& s) {
    app.toast().clear();
    app.events().navigate.emit(AccountScreen::SCREEN,
                               Var::dict({{"scene", AccountScreen::SCENE_PATH}, {"back", "settings"}}));
    s.frames(20);
    auto* account = dynamic_cast<AccountScreen*>(app.router().current());
    if (!account) {
        log_error("menu_shots: no account screen");
        return false;
    }
    account->take_info(Var::dict({{"display_name", "Mossy Badger"},
                                  {"email", "mossy@example.org"},
                                  {"google", false},
                                  {"apple", false},
                                  {"cloud_ts", static_cast<int64_t>(std::time(nullptr)) - 7200}}));
    s.frames(3);
    bool ok = s.shot("account_main");
    for (const char* view : {"reset", "signout", "delete"}) {
        account->show_view(view);
        s.frames(3);
        ok = s.shot(std::string("account_") + view) && ok;
    }
    account->take_info(Var::dict());
    account->show_view("signout");
    s.frames(3);
    ok = s.shot("account_signout_guest") && ok;

    app.events().navigate.emit(AvatarPicker::SCREEN, Var::dict({{"back", "profile"}}));
    s.frames(20);
    auto* picker = dynamic_cast<AvatarPicker*>(app.router().current());
    ok = s.shot("avatars") && ok;
    if (picker) {
        picker->show_kind("frame");
        s.frames(3);
        ok = s.shot("avatars_frames") && ok;
    }

    app.events().navigate.emit(SupportScreen::SCREEN,
                               Var::dict({{"scene", SupportScreen::SCENE_PATH}, {"back", "settings"}}));
    s.frames(20);
    auto* support = dynamic_cast<SupportScreen*>(app.router().current());
    if (!support) {
        log_error("menu_shots: no support screen");
        return false;
    }
    ok = s.shot("support_faq") && ok;
    support->show_tab(1);
    s.frames(3);
    ok = s.shot("support_contact") && ok;
    support->show_tab(2);
    s.frames(10);
    ok = s.shot("support_tickets") && ok;
    app.events().navigate.emit("title", Var::dict());
    s.frames(10);
    return ok;
}

int play(App& app, Display& display, const fs::path& out) {
    MenuShooter s(app, display, out);
    seed_profile(app);
    s.frames(10);
    bool ok = true;
    bool settle = false;
    for (const MenuShot& m : shots()) {
        // What the last picture's action set going (coins flying to a label,
        // a claim's notices, which stay about two seconds) ends before the
        // next screen is pictured.
        if (settle) s.frames(150);
        app.toast().clear();
        app.events().navigate.emit(m.screen, Var::dict());
        s.frames(m.frames);
        settle = static_cast<bool>(m.then);
        if (m.then) {
            m.then(app);
            s.frames(2);
        }
        ok = s.shot(m.name) && ok;
    }
    if (settle) s.frames(150);
    app.toast().clear();
    ok = shoot_lobby(app, s) && ok;
    ok = social_shots(
             app, [&s](const std::string& name) { return s.shot(name); }, [&s](int n) { s.frames(n); }) &&
         ok;
    ok = clan_shots(
             app, [&s](const std::string& name) { return s.shot(name); }, [&s](int n) { s.frames(n); }) &&
         ok;
    ok = event_shots(app, s) && ok;
    ok = celebration_shot(app, s) && ok;

    // The tutorial run: a fresh profile's first story run shows its hints.
    app.modes().select("story", "meadow");
    if (!app.modes().start("")) {
        log_error("menu_shots: the tutorial run did not start");
        return 1;
    }
    s.frames(40);
    auto* tut = dynamic_cast<ModesTutorial*>(app.modes().tutorial());
    if (!tut || !tut->step_shown()) {
        log_error("menu_shots: the tutorial run shows no hint");
        ok = false;
    }
    ok = s.shot("tutorial_hint") && ok;
    app.game().end_run("quit");
    s.frames(5);
    ok = live_service_shots(app, s) && ok;
    ok = social_card_shots(app, s) && ok;
    ok = shoot_house_adverts(app, s) && ok;
    ok = account_shots(app, s) && ok;
    ok = stall_shots(app, s) && ok;
    ok = offer_card_shot(app, s) && ok;
    return ok ? 0 : 1;
}

}  // namespace

int tool_menu_shots(App& app, const ToolArgs& args) {
    const fs::path out = fs::absolute(args.text("out", "menu_shots"));
    return play_on_scratch_app(app, "menu_shots", out,
                               [&out](App& shots_app, Display& display) { return play(shots_app, display, out); });
}

}  // namespace fw
