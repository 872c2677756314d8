/*
 * Draws a player's profile card and runs its actions: renaming, friend requests, reporting and
 * moving on to other screens. _setup reads the arguments, then _build draws a provisional record
 * at once and starts reload, whose answer goes through show_record to a full redraw from _record.
 * The same class serves as a normal screen and as a popup made by open(); an empty "back" argument
 * tells the two apart. Coroutines and button handlers keep a weak reference, since the card may be
 * closed before they continue.
 */
#include "social/ui/profile_screen.hpp"

#include <algorithm>
#include <cmath>

#include "art/art_lib.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "cosmetics/catalog.hpp"
#include "cosmetics/cosmetics.hpp"
#include "engine/input/input_event.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "online/account_info.hpp"
#include "online/online.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

namespace {

std::string text_of(const Var& v) {
    return v.is_string() ? v.as_string() : std::string();
}

// NaN and infinities become 0 here, before the values are floored, cast or formatted.
double number(const Var& v) {
    const double d = v.is_number() ? v.as_real(0.0) : 0.0;
    return std::isfinite(d) ? d : 0.0;
}

// The generated badge of an achievement without art: a square in a colour of
// its own, the same on every card.
TextureRef badge_placeholder(std::string_view id) {
    // FNV-1a over the id, so the colour needs no stored table. The last two decimal digits choose
    // the hue: a hash ending in 37 gives 0.37, and two ids can share one of the 100 hues.
    uint32_t h = 2166136261u;
    for (unsigned char c : id) h = (h ^ c) * 16777619u;
    const Color c = Color::from_hsv(static_cast<double>(h % 100) / 100.0, 0.5, 0.9);
    return Texture::from_image(Image::create(24, 24, c));
}

// A copy of the record's cosmetic id, or the kind's catalogue default for
// another player's empty one.
std::string cosmetic_id(const Var& rec, const char* kind, bool mine) {
    const std::string id = text_of(rec.get(kind));
    // The own card keeps an empty id, which make_left resolves through the equipped frame when it
    // picks the title colour.
    if (!id.empty() || mine) return id;
    return cosmetic_catalog::default_of(kind);
}

}  // namespace

ProfileScreen::ProfileScreen(RunUiServices& services, const ProfileServices& profile)
    : UIScreen(services.events, run_screen_services(services), "ProfileScreen"), _s(services), _p(profile) {
    // The card is opened over a paused run too.
    set_process_mode(ProcessMode::ALWAYS);
}

// A time of 0 or less shows as a dash, while other stats show 0 as a number. Their fractions are
// dropped, so 12.9 is shown as 12.
std::string ProfileScreen::stat_text(std::string_view key, double value) {
    if (ProfileData::is_time_stat(key)) return value <= 0.0 ? std::string("-") : fmt_time(value);
    return fmt_num(std::floor(value));
}

// The separator is added only once there is text before it. With no sign-in the guest text is
// used, and the offline note can follow either form.
std::string ProfileScreen::linked_text(const Var& linked, bool online) {
    std::string out;
    for (const char* m : {"email", "google", "apple"})
        if (linked.get(m).as_bool(false)) out += (out.empty() ? "" : ", ") + capitalized_words(m);
    out = out.empty() ? std::string("Guest account (not linked)") : "Linked: " + out;
    if (!online) out += "  - offline";
    return out;
}

// Has to run before _build, which relies on _mine, _user_id, _name and _hint.
void ProfileScreen::_setup() {
    _user_id = text_of(args.get("user_id"));
    _name = text_of(args.get("name"));
    _hint = args.get("meta").is_dict() ? args.get("meta").deep_copy() : Var::dict();
    _friend = args.get("friend").as_bool(false);
    if (const std::string c = text_of(args.get("context")); !c.empty()) _context = c;
    const Var& back = args.get("back");
    // A missing "back" and an empty one differ: missing gives a normal screen that returns to the
    // title, while "" marks a popup that is closed instead of navigated from.
    back_to = back.is_string() ? back.as_string() : std::string("title");
    _popup = back.is_string() && back.as_string().empty();
    _mine = ProfileData::is_me(_p, _user_id);
    title_text = _mine ? "Your Profile" : "Player Profile";
    show_currency = false;
    show_back = true;
}

void ProfileScreen::_build() {
    if (_mine) {
        _record = ProfileData::mine(_p);
    } else {
        // The name and look passed by the opener fill the card until the answer comes. The id is
        // set separately because placeholder leaves it empty.
        _record = ProfileData::placeholder(_name, _hint);
        _record["user_id"] = _user_id;
    }
    auto panels = _s.kit.hbox(10);
    panels->set_size_flags_vertical(SIZE_EXPAND_FILL);
    _panels = content->add_child(std::move(panels));
    draw_card();
    // Detached, so building the screen does not wait for the network; the provisional card is
    // already drawn.
    reload().detach();
}

Task<void> ProfileScreen::reload() {
    // The screen may be freed during the wait. Afterwards it is reached only through this
    // reference, and the answer for a closed card is dropped.
    WeakRef<ProfileScreen> self(this);
    std::string who;
    // The own card asks with an empty id, which fetch reads as the own player whatever id the
    // gateway holds by then.
    if (!_mine) who = _user_id;
    Task<Var> job = ProfileData::fetch(_p, who, _name, _hint);
    Var rec = co_await std::move(job);
    if (ProfileScreen* s = self.get()) s->show_record(std::move(rec));
}

void ProfileScreen::show_record(Var record) {
    _record = std::move(record);
    draw_card();
}

// Rebuilds both panels from _record instead of updating controls in place. Before _build has
// created the row it does nothing.
void ProfileScreen::draw_card() {
    if (!_panels) return;
    clear(*_panels);
    // These point into the panels just cleared. They are reset together because each kind of card
    // sets only some of them: status_label belongs to other players' cards, name_field to the own
    // one, and an old pointer would otherwise be left dangling.
    name_label = status_label = level_label = xp_label = rank_label = season_label = linked_label = badges_label =
        nullptr;
    name_field = nullptr;
    save_button = friend_button = nullptr;
    stats_grid = nullptr;
    badge_row = nullptr;
    _panels->add_child(make_left());
    _panels->add_child(make_right());
}

// Stores pointers to controls that the returned panel owns, so they are valid only while that
// panel stays in the card.
std::unique_ptr<Control> ProfileScreen::make_left() {
    const UiKit& kit = _s.kit;
    auto panel = kit.panel();
    panel->set_custom_minimum_size({LEFT_WIDTH, 0.0});
    auto scroll = kit.scroll();
    scroll->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto col = kit.vbox(4);
    col->set_size_flags_horizontal(SIZE_EXPAND_FILL);

    const std::string frame = cosmetic_id(_record, "frame", _mine);
    const std::string title = cosmetic_id(_record, "title", _mine);
    const std::string avatar = cosmetic_id(_record, "avatar", _mine);
    const std::string hero = text_of(_record.get("hero"));
    auto top = kit.hbox(8);
    if (_p.cosmetics) {
        auto framed = kit.panel();
        framed->add_theme_stylebox_override("panel", _p.cosmetics->frame_style(frame));
        framed->add_child(_p.cosmetics->avatar_icon(avatar, hero, AVATAR_PX));
        top->add_child(std::move(framed));
    }
    auto who = kit.vbox(2);
    name_label = who->add_child(kit.heading(text_of(_record.get("name")), 20));
    // The title takes the first colour of the frame; gold stays when the frame is not in the
    // catalogue or lists no colours. An empty frame is looked up as the equipped one if the
    // cosmetics service is there.
    Color frame_colour = UiTheme::GOLD;
    if (const CosmeticItem* f =
            cosmetic_catalog::find(_p.cosmetics ? (frame.empty() ? _p.cosmetics->equipped("frame") : frame) : frame);
        f && !f->colors.empty())
        frame_colour = Color::from_hex(f->colors.front(), UiTheme::GOLD);
    if (_p.cosmetics) who->add_child(kit.label(_p.cosmetics->title_text(title), 14, frame_colour));
    if (!_mine) {
        const std::string source = text_of(_record.get("source"));
        // The source is tested before the online flag, so a preview or partial record says what it
        // is instead of just "Offline". For a server record the flag decides.
        const char* status = source == "loading"                    ? "Loading..."
                             : source == "mock"                     ? "Offline preview"
                             : source == "partial"                  ? "Stats unavailable"
                             : _record.get("online").as_bool(false) ? "Online"
                                                                    : "Offline";
        status_label = who->add_child(kit.label(status, 13, UiTheme::DIM));
    }
    top->add_child(std::move(who));
    col->add_child(std::move(top));

    // A placeholder has 0 experience and so shows level 1 until the real record arrives.
    const auto [lvl, into, need] = ProfileData::level(static_cast<int64_t>(number(_record.get("xp"))));
    level_label = col->add_child(kit.label(format("Level %lld", static_cast<long long>(lvl)), 16));
    // The maximum is raised to at least 1, so a need of 0 does not give the bar an empty range.
    col->add_child(kit.bar(static_cast<double>(into), static_cast<double>(std::max<int64_t>(1, need)), UiTheme::GOOD,
                           {LEFT_WIDTH - 30.0, 12.0}));
    xp_label = col->add_child(kit.label(
        fmt_num(static_cast<double>(into)) + " / " + fmt_num(static_cast<double>(need)) + " XP", 13, UiTheme::DIM));
    // A missing rank reads as 0 and is shown as unranked.
    const int64_t rank = _record.get("best_rank").get("rank").as_int(0);
    rank_label = col->add_child(
        kit.label("Best run rank: " + (rank > 0 ? "#" + std::to_string(rank) : std::string("unranked")), 14));
    // The line appears only when the record has a season. A nameless one with rank 12 reads
    // "Season rank: #12".
    if (const Var& season = _record.get("season"); season.is_dict()) {
        std::string sname = text_of(season.get("name"));
        if (sname.empty()) sname = "Season";
        season_label = col->add_child(kit.label(
            format("%s rank: #%lld", sname.c_str(), static_cast<long long>(season.get("rank").as_int(0))), 14));
    }

    // The handlers capture this instead of the raw pointer, so a late press does nothing once the
    // card is gone.
    WeakRef<ProfileScreen> self(this);
    if (_mine) {
        auto row = kit.hbox(4);
        auto field = std::make_unique<LineEdit>(text_of(_record.get("name")));
        // This limits typing only; save_name still runs name_error for the minimum length and the
        // character checks.
        field->set_max_length(static_cast<int>(ProfileData::NAME_LEN_MAX));
        field->set_placeholder_text(_s.translations ? _s.translations->tr("PROF_NAME_HINT") : "PROF_NAME_HINT");
        field->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        field->set_custom_minimum_size({0.0, 30.0});
        name_field = row->add_child(std::move(field));
        save_button = row->add_child(kit.button("Save", [self] {
            if (ProfileScreen* s = self.get()) s->save_name().detach();
        }));
        // Without the account facade there is nothing to rename through.
        if (!_p.account) {
            name_field->set_editable(false);
            save_button->set_disabled(true);
        }
        col->add_child(std::move(row));
        const Var& linked = _record.get("linked");
        bool any = false;
        for (const char* m : {"email", "google", "apple"}) any = any || linked.get(m).as_bool(false);
        linked_label = col->add_child(kit.wrap(linked_text(linked, _record.get("online").as_bool(false)), 13,
                                               any ? UiTheme::GOOD : UiTokens::WARN));
        col->add_child(kit.button("Account", [self] {
            if (ProfileScreen* s = self.get()) s->leave_to("account", "settings");
        }));
        col->add_child(kit.button("Avatar & Frame", [self] {
            if (ProfileScreen* s = self.get()) s->leave_to("avatars", "profile");
        }));
    } else {
        // A friend gets a badge and no button, so friend_button stays null and code that uses it
        // has to check.
        if (_friend) {
            col->add_child(kit.badge("Friend", UiTheme::GOOD));
        } else {
            friend_button = col->add_child(kit.button("Add friend", [self] {
                if (ProfileScreen* s = self.get()) s->add_friend().detach();
            }));
            // The state comes from the members, not from the old button, so a redraw during or
            // after a request leaves the new button disabled.
            friend_button->set_disabled(_friend_sent || _friend_running || _user_id.empty());
        }
        auto report = kit.hbox(6);
        report->add_child(kit.label("Report / block", 13, UiTheme::DIM));
        if (_p.report_button)
            if (std::unique_ptr<Control> b = _p.report_button(_user_id, text_of(_record.get("name")), _context))
                report->add_child(std::move(b));
        col->add_child(std::move(report));
    }
    scroll->add_child(std::move(col));
    panel->add_child(std::move(scroll));
    return panel;
}

std::unique_ptr<Control> ProfileScreen::make_right() {
    const UiKit& kit = _s.kit;
    auto panel = kit.panel();
    panel->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto scroll = kit.scroll();
    scroll->set_size_flags_vertical(SIZE_EXPAND_FILL);
    auto col = kit.vbox(6);
    col->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    col->add_child(kit.heading("Stats", 18));
    auto grid = kit.grid(4, 6);
    const Var& stats = _record.get("stats");
    // STATS and STAT_NAMES are matched by position, so they must keep the same length and order. A
    // stat the record lacks shows as 0, or as a dash for times.
    for (size_t i = 0; i < ProfileData::STATS.size(); ++i) {
        grid->add_child(kit.label(ProfileData::STAT_NAMES[i], 13, UiTheme::DIM));
        grid->add_child(kit.label(stat_text(ProfileData::STATS[i], number(stats.get(ProfileData::STATS[i]))), 14));
    }
    stats_grid = col->add_child(std::move(grid));

    if (const std::string fav = text_of(_record.get("favourite")); !fav.empty()) {
        auto row = kit.hbox(6);
        if (_p.cosmetics) row->add_child(_p.cosmetics->avatar_icon("avatar_hero", fav, 32));
        row->add_child(kit.label("Favourite hero: " + hero_display_name(_s, fav), 14));
        col->add_child(std::move(row));
    }

    // Badges: every catalogue achievement, hidden ones only once earned.
    std::vector<std::string> earned;
    const Var& list = _record.get("achievements");
    if (list.is_array())
        for (size_t i = 0; i < list.size(); ++i) earned.push_back(text_of(list.at(i)));
    auto has = [&earned](const std::string& id) { return std::find(earned.begin(), earned.end(), id) != earned.end(); };
    std::vector<std::shared_ptr<const AchievementDef>> all;
    if (_s.data)
        for (const std::string& id : _s.data->ids("achievements"))
            if (auto a = _s.data->achievement(id)) all.push_back(a);
    // Both numbers cover the whole catalogue, hidden entries too: with 40 achievements, 3 of them
    // hidden and unearned, the heading ends in 40 while 37 icons are drawn. Earned ids the
    // catalogue lacks are not counted.
    int earned_count = 0;
    for (const auto& a : all) earned_count += has(a->id) ? 1 : 0;
    badges_label =
        col->add_child(kit.heading(format("Badges  %d / %d", earned_count, static_cast<int>(all.size())), 18));
    auto flow = std::make_unique<HFlowContainer>();
    flow->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    const std::string locked = _s.translations ? _s.translations->tr("PROF_LOCKED") : "PROF_LOCKED";
    for (const auto& a : all) {
        const bool got = has(a->id);
        if (a->hidden && !got) continue;
        TextureRef tex;
        // The manifest is asked first, so an icon without art falls through to the generated
        // square.
        if (_s.art_lib && !a->icon.empty() && _s.art_lib->manifest().count(a->icon)) tex = _s.art_lib->tex(a->icon);
        if (!tex) tex = badge_placeholder(a->id);
        auto icon = std::make_unique<TextureRect>();
        icon->set_texture(tex);
        icon->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
        icon->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
        icon->set_custom_minimum_size({static_cast<double>(BADGE_PX), static_cast<double>(BADGE_PX)});
        if (!got) icon->set_modulate(Color(1.0, 1.0, 1.0, 0.2));
        const std::string name = _s.translations && !a->name_key.empty() ? _s.translations->tr(a->name_key) : a->id;
        icon->set_tooltip_text(got ? name : name + " " + locked);
        icon->set_mouse_filter(MouseFilter::PASS);
        flow->add_child(std::move(icon));
    }
    badge_row = col->add_child(std::move(flow));
    scroll->add_child(std::move(col));
    panel->add_child(std::move(scroll));
    return panel;
}

// Checks the name on the device, sends it and reports the outcome. The text is copied before the
// wait, because a redraw can replace the field meanwhile.
Task<void> ProfileScreen::save_name() {
    WeakRef<ProfileScreen> self(this);
    if (!name_field) co_return;
    const std::string wanted = name_field->text();
    const std::string problem = ProfileData::name_error(wanted);
    if (!problem.empty()) {
        toast(problem);
        co_return;
    }
    if (!_p.account) co_return;
    AccountInfo* account = _p.account;
    // Taken before the wait, as the card may be freed during it; the outcome is then still
    // announced without touching the card.
    Events& events = _events;
    // Trimmed, as it was checked.
    std::string name = wanted;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    const Var answer = co_await account->set_name(name);
    if (!answer.is_dict() || answer.has("error")) {
        const std::string err = text_of(answer.get("error"));
        events.toast.emit(err.empty() ? std::string("Could not update name") : err);
        co_return;
    }
    events.toast.emit("Name updated");
    if (ProfileScreen* s = self.get()) {
        // The server's username wins when it sends one, since it may differ from the name asked
        // for. The redraw puts it in both the heading and the field.
        const std::string kept = text_of(answer.get("username"));
        s->_record["name"] = kept.empty() ? name : kept;
        s->draw_card();
    }
}

Task<void> ProfileScreen::add_friend() {
    // Blocks a second request while one is running or after one was sent. For this to work,
    // _friend_running is set before the wait.
    if (_friend_sent || _friend_running || _user_id.empty()) co_return;
    WeakRef<ProfileScreen> self(this);
    Events& events = _events;
    _friend_running = true;
    if (friend_button) friend_button->set_disabled(true);
    const bool ok = co_await ProfileData::add_friend(_p, _user_id);
    events.toast.emit(ok ? "Friend request sent" : "Could not add friend");
    if (ProfileScreen* s = self.get()) {
        s->_friend_running = false;
        // Success keeps the button disabled, failure frees it for another try. The button is read
        // from the card again because a redraw may have replaced the one disabled above.
        s->_friend_sent = ok;
        if (s->friend_button) s->friend_button->set_disabled(ok);
    }
}

void ProfileScreen::close_popup() {
    // The popup's layer goes with it.
    Node* holder = get_parent();
    // The name must match the one open() gives its layer. A card under another parent frees only
    // itself.
    if (holder && holder->name() == "ProfilePopup") {
        holder->queue_free();
    } else {
        queue_free();
    }
}

void ProfileScreen::leave_to(const std::string& screen, const std::string& back) {
    // A popup sits in a layer of its own, so it is closed here before the next screen is asked
    // for. The back argument is where that next screen returns to, not this card's own target.
    if (_popup) close_popup();
    nav(screen, Var::dict({{"back", back}}));
}

void ProfileScreen::go_back() {
    if (_popup) {
        close_popup();
        return;
    }
    nav(back_to.empty() ? std::string("title") : back_to);
}

ProfileScreen* ProfileScreen::open(Node& root, RunUiServices& services, const ProfileServices& profile,
                                   const std::string& user_id, const std::string& name, const Var& extra) {
    auto card = std::make_unique<ProfileScreen>(services, profile);
    Var a = Var::dict({{"user_id", user_id}, {"name", name}, {"back", ""}});
    // Extra keys are written last and replace the ones above. A non-empty "back" among them would
    // turn off the popup handling, since _setup looks for the empty string.
    if (extra.is_dict())
        for (const std::string& k : extra.as_dict().keys()) a[k] = extra.get(k).deep_copy();
    // Set before the layer joins the tree, so the arguments are complete when _setup reads them.
    card->args = a;
    auto layer = std::make_unique<CanvasLayer>(POPUP_LAYER, "ProfilePopup");
    layer->set_process_mode(ProcessMode::ALWAYS);
    ProfileScreen* out = layer->add_child(std::move(card));
    root.add_child(std::move(layer));
    return out;
}

// Opens the card on a tap, which is a left press and release close together. The services and
// profile are captured by reference and must outlive the connection; the id and name are copied.
void ProfileScreen::link(Control& control, Node& root, RunUiServices& services, const ProfileServices& profile,
                         const std::string& user_id, const std::string& name, const Var& extra) {
    // An empty id would open the own card, so the control is left as it was.
    if (user_id.empty()) return;
    control.set_mouse_filter(MouseFilter::STOP);
    control.set_tooltip_text(services.translations ? services.translations->tr("PROF_VIEW") : "PROF_VIEW");
    // The press position has to last until the release, which arrives in a later call of the
    // handler, so it is kept in shared storage.
    auto press = std::make_shared<std::optional<Vec2>>();
    WeakRef<Node> root_ref(&root);
    control.gui_input.connect(&control, [press, root_ref, &services, &profile, user_id, name, extra](InputEvent& e) {
        const auto* mb = e.get<MouseButtonInput>();
        if (!mb || mb->button != MouseButton::LEFT) return;
        if (mb->pressed) {
            *press = mb->position;
            return;
        }
        if (!*press) return;
        const Vec2 d = mb->position - **press;
        // Forgotten before the distance test, so a drag leaves no press behind for a later
        // release. A move of 3 across and 4 down measures 5; from TAP_SLOP upwards it is no tap.
        press->reset();
        if (std::sqrt(d.x * d.x + d.y * d.y) >= TAP_SLOP) return;
        if (Node* r = root_ref.get()) ProfileScreen::open(*r, services, profile, user_id, name, extra);
    });
}

void register_profile_scene(ResourceLoader& scenes, RunUiServices& services, const ProfileServices& profile) {
    // The factory keeps references to both arguments, so they must live as long as the scene stays
    // registered.
    scenes.register_scene(ProfileScreen::SCENE_PATH, [&services, &profile]() -> std::unique_ptr<Node> {
        return std::make_unique<ProfileScreen>(services, profile);
    });
}

}  // namespace fw
