// verify_profile and profile_preview: the player's profile card and the key
// rebinding, checked and pictured through the game's own services.
//
//   fernwhisk --headless --tool=verify_profile
//   fernwhisk --headless --tool=profile_preview
//
// Both run on a scratch user folder (the player's profile is copied in, the
// settings file is not), so that rebinding keys never touches the player's
// own bindings. verify_profile prints "VERIFY_PROFILE OK" or "VERIFY_PROFILE
// FAIL <failures>" and exits 0 or 1; each failure is also logged as an error.
// profile_preview pictures another player's offline card (its made-up
// preview) into out=PATH, by default docs/art/profile_preview.png of the
// packaged root, and prints "PROFILE_PREVIEW <path>".

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "social/ui/profile_data.hpp"
#include "social/ui/profile_screen.hpp"
#include "tools/scratch_user.hpp"
#include "tools/tool.hpp"
#include "tools/view_capture.hpp"
#include "ui/controls.hpp"
#include "ui/router.hpp"
#include "ui/run_ui_services.hpp"

namespace fw {

namespace {

namespace fs = std::filesystem;

constexpr double DT = 1.0 / 60.0;
// The profile card's screen name; the router resolves it once it is built.
constexpr const char* PROFILE_SCREEN = "profile";

void frames(App& app, int n) {
    for (int i = 0; i < n; ++i) app.loop().iteration(DT);
}

// Runs `body` in an App of its own over a scratch user folder holding a copy
// of the player's profile (never the settings file, which holds the bindings).
int on_scratch(App& app, const char* tag, const std::function<int(App&)>& body) {
    const fs::path scratch = scratch_user_folder(app.files(), tag, true);
    int code = 1;
    {
        App tool(app.options(), Files(app.files().root(), scratch));
        tool.set_display([] { return DisplayFacts{}; }, [] { return false; }, Vec2(640.0, 360.0));
        frames(tool, 3);
        code = body(tool);
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return code;
}

bool profile_card_exists(App& app) {
    return Main::resolve(app.scenes(), PROFILE_SCREEN, Var::dict()).has_value();
}

Button* find_button(Node& under, std::string_view name) {
    if (auto* b = dynamic_cast<Button*>(&under); b && b->name() == name) return b;
    for (size_t i = 0; i < under.get_child_count(); ++i)
        if (Button* b = find_button(*under.get_child(i), name)) return b;
    return nullptr;
}

int64_t first_key(const Controls& controls, std::string_view action) {
    return controls.binding(action).get("k").at(0).as_int(0);
}

bool key_bound(const Controls& controls, std::string_view action, int64_t code) {
    const Var keys = controls.binding(action).get("k");
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys.at(i).as_int(0) == code) return true;
    return false;
}

// Step 4: the settings screen's rebind row for spell 1, pressed, then F9.
void check_settings_rebind(App& app, std::vector<std::string>& failed) {
    const std::optional<std::string> path = Main::resolve(app.scenes(), "settings", Var::dict());
    std::unique_ptr<Node> built = path ? app.scenes().load(*path) : nullptr;
    if (!built) {
        failed.push_back("rebind row missing");
        return;
    }
    if (auto* takes = dynamic_cast<ScreenArgs*>(built.get())) takes->args = Var::dict({{"back", ""}});
    Node* screen = app.tree().root()->add_child(std::move(built));
    frames(app, 1);
    // The binding rows live on the controls tab, the third.
    if (Node* tabs = screen->find_child("Tabs"); tabs && tabs->get_child_count() > 2)
        if (auto* tab = dynamic_cast<Button*>(tabs->get_child(2))) {
            tab->activate();
            frames(app, 1);
        }
    Controls& controls = app.controls();
    if (Button* row = find_button(*screen, "spell_1_k0")) {
        row->activate();
        if (!controls.capturing()) {
            failed.push_back("capture not started");
        } else {
            app.input().parse_input(InputEvent::key(Key::F9, true));
            app.input().parse_input(InputEvent::key(Key::F9, false));
            frames(app, 2);
            if (controls.capturing() || !key_bound(controls, "spell_1", static_cast<int64_t>(Key::F9)))
                failed.push_back("captured key not bound");
        }
    } else {
        failed.push_back("rebind row missing");
    }
    controls.cancel_capture(false);
    screen->queue_free();
    frames(app, 1);
}

// Step 5: rebinding through the bindings service, swaps included.
void check_bindings_service(App& app, std::vector<std::string>& failed) {
    Controls& c = app.controls();
    c.reset_bindings();
    const int64_t old1 = first_key(c, "spell_1");
    const int64_t old2 = first_key(c, "spell_2");
    const int64_t q = static_cast<int64_t>(Key::Q);
    c.rebind("spell_1", "k", 0, q);
    if (!key_bound(c, "spell_1", q)) failed.push_back("Q not bound to spell_1");
    if (old1 != 0 && key_bound(c, "spell_1", old1)) failed.push_back("old key still bound");
    const std::string swapped = c.rebind("spell_1", "k", 0, old2);
    if (swapped != "spell_2") failed.push_back(format("swap hit %s", swapped.c_str()));
    if (!key_bound(c, "spell_2", q)) failed.push_back("swap did not move Q to spell_2");
    if (c.rebind("pause", "p", 0, static_cast<int64_t>(JoyButton::Y)) == "pause") failed.push_back("pad rebind");
    c.reset_bindings();
    if (first_key(c, "spell_1") != old1 || first_key(c, "spell_2") != old2 || key_bound(c, "spell_1", q))
        failed.push_back("reset did not restore the defaults");
}

// The labels' texts under a node, one per line.
std::string texts_under(const Node& n) {
    std::string out;
    if (const auto* l = dynamic_cast<const Label*>(&n)) out += l->text() + "\n";
    for (size_t i = 0; i < n.get_child_count(); ++i) out += texts_under(*n.get_child(i));
    return out;
}

bool shows(const Node& n, const std::string& text) {
    return texts_under(n).find(text) != std::string::npos;
}

// Steps 2 and 3: the player's own card by navigation, then another player's
// as a popup over it, offline, where it shows the same preview every time.
void check_profile_cards(App& app, std::vector<std::string>& failed) {
    if (!profile_card_exists(app)) {
        failed.push_back("profile card missing");
        return;
    }
    app.events().navigate.emit(PROFILE_SCREEN, Var::dict());
    frames(app, 20);
    auto* own = dynamic_cast<ProfileScreen*>(app.router().current());
    if (!own) {
        failed.push_back("profile card not shown");
        return;
    }
    if (!own->is_mine() || !shows(*own, "Your Profile")) failed.push_back("own card title");
    if (!own->level_label || own->level_label->text().rfind("Level ", 0) != 0) failed.push_back("own card level");
    if (!own->name_field) failed.push_back("own card has no name field");
    if (!own->rank_label || own->rank_label->text() != "Best run rank: unranked") failed.push_back("own card rank");
    const ProfileServices& ps = app.profile_services();
    const Var a = ProfileData::mock(ps, "u_other", "Bramble");
    const Var b = ProfileData::mock(ps, "u_other", "Bramble");
    if (a != b) failed.push_back("preview differs for the same player");
    if (!ProfileData::name_error("ab").size() || !ProfileData::name_error(std::string("a\x01") + "bc").size() ||
        ProfileData::name_error("Bramble").size())
        failed.push_back("name check");
    ProfileScreen* other = ProfileScreen::open(*app.tree().root(), app.run_ui(), ps, "u_other", "Bramble",
                                               Var::dict({{"meta", Var::dict({{"mine", true}, {"user_id", "x"}})}}));
    frames(app, 5);
    if (other->is_mine() || !shows(*other, "Player Profile")) failed.push_back("other card title");
    if (!other->status_label || other->status_label->text() != "Offline preview")
        failed.push_back("other card preview");
    if (other->record().get("user_id").as_string() != "u_other" || other->record().get("mine").as_bool(true))
        failed.push_back("hint changed whose card it is");
    if (other->record().get("stats") != a.get("stats")) failed.push_back("other card stats");
    WeakRef<ProfileScreen> gone(other);
    other->go_back();
    frames(app, 2);
    if (gone.get() || app.router().current() != own) failed.push_back("popup back did not leave the card below");
}

int verify(App& app) {
    Settings& settings = app.settings();
    const Var stored = settings.get_value(Controls::SETTINGS_KEY).deep_copy();
    std::vector<std::string> failed;

    check_profile_cards(app, failed);
    check_settings_rebind(app, failed);
    check_bindings_service(app, failed);

    // The bindings found at the start come back, whatever failed.
    if (!stored.is_null()) {
        settings.set_value(Controls::SETTINGS_KEY, stored);
        app.controls().apply_bindings();
    }
    std::string line;
    for (const std::string& f : failed) {
        log_error("verify_profile: " + f);
        line += (line.empty() ? "" : "; ") + f;
    }
    std::printf("VERIFY_PROFILE %s%s%s\n", failed.empty() ? "OK" : "FAIL", failed.empty() ? "" : " ", line.c_str());
    return failed.empty() ? 0 : 1;
}

}  // namespace

int tool_verify_profile(App& app, const ToolArgs&) {
    return on_scratch(app, "verify_profile", verify);
}

int tool_profile_preview(App& app, const ToolArgs& args) {
    const fs::path out = fs::absolute(args.has("out") ? fs::path(args.text("out"))
                                                      : app.files().root() / "docs/art/profile_preview.png");
    return play_on_scratch_app(app, "profile_preview", out.parent_path(), [&out](App& a, Display& display) {
        a.set_display([&display] { return desktop_facts(display); }, [] { return false; }, display_size(display));
        frames(a, 3);
        if (!profile_card_exists(a)) {
            log_error("profile_preview: profile card missing");
            std::printf("PROFILE_PREVIEW FAIL profile card missing\n");
            return 1;
        }
        a.events().navigate.emit(PROFILE_SCREEN,
                                 Var::dict({{"user_id", "preview_player"}, {"name", "Bramble"}, {"back", "title"}}));
        frames(a, 30);
        std::optional<Image> image = capture_view(a, display);
        if (!image || !save_png(*image, out)) {
            log_error(format("profile_preview: could not write %s", out.string().c_str()));
            std::printf("PROFILE_PREVIEW FAIL not written\n");
            return 1;
        }
        std::printf("PROFILE_PREVIEW %s\n", out.string().c_str());
        return 0;
    });
}

}  // namespace fw
