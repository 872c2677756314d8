/*
 * Builds the display seen during a run and keeps it current in two ways: event handlers push
 * health, XP, seeds, gold, boss and build changes into their widgets, while the frame update polls
 * the timer, kills, cooldowns and modal state. _ready builds the tree once, in an order where the
 * widgets exist before the handlers that dereference them are connected and the starting values
 * are copied from the game. The scene tree owns the widgets, and plain pointers to them are kept
 * here. _touch_on ties the touch controls to the modal state: while it is false the buttons are
 * hidden and the stick is at rest.
 */
#include "ui/hud.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "core/stats.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/tween.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "engine/ui/widgets.hpp"
#include "online/online.hpp"
#include "player/player.hpp"
#include "ui/overlay.hpp"
#include "ui/run_icons.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/run_widgets.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

constexpr double FRAME_PAD_X = 8.0;
constexpr double FRAME_PAD_Y = 6.0;
constexpr int OUTLINE = 4;
constexpr Color KILLS_GLYPH = rgb_hex(0xff9fae);
constexpr double BURST_WIDTH = 240.0;
constexpr double BURST_TOP = -70.0;     // from the screen's centre
constexpr double BURST_BOTTOM = -40.0;  // from the screen's centre
constexpr Vec2 BOSS_SIZE{300.0, 26.0};
constexpr double BOSS_TOP = 62.0;

void outline(Label& l) {
    l.add_theme_constant_override("outline_size", OUTLINE);
    l.add_theme_color_override("font_outline_color", RunWidgets::OUT);
}

void set_alpha(Control& c, double a) {
    c.set_modulate(c.modulate().with_alpha(a));
}

}  // namespace

UiHud::UiHud(RunUiServices& services) : Control("UiHud"), _services(services) {
    // The HUD spans the whole screen and would otherwise catch presses meant for what lies beneath
    // it.
    set_mouse_filter(MouseFilter::IGNORE);
}

UiHud::~UiHud() = default;

// The guard keeps a repeated _ready from adding a second set of widgets and connecting each
// handler twice.
void UiHud::_ready() {
    if (_built) return;
    _built = true;
    _build();
    set_process(true);
}

// The fallback serves twice: when there is no settings service, and as the default for the lookup
// and the conversion.
bool UiHud::_setting(std::string_view key, bool fallback) const {
    return _services.settings ? _services.settings->get_value(key, fallback).as_bool(fallback) : fallback;
}

double UiHud::_setting_real(std::string_view key, double fallback) const {
    return _services.settings ? _services.settings->get_value(key, fallback).as_real(fallback) : fallback;
}

// Needs a UI context, so the geometry is worked out from _ready onwards and not in the
// constructor.
Vec2 UiHud::_screen() const {
    return context()->viewport_size();
}

SafeMargins UiHud::_margins() const {
    return safe_margins(_services.display(), _screen().x);
}

// A modal_query that is set replaces the overlay's answer altogether. With neither present, no
// modal counts as open.
bool UiHud::_modal_open() const {
    if (modal_query) return modal_query();
    return _services.overlay && _services.overlay->modal_open();
}

void UiHud::_build() {
    const UiKit& kit = _services.kit;
    set_theme(kit.theme());
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // A joystick_size of 1.0 gives a radius of 60, 0.5 gives 48 and 1.5 gives 72.
    radius = 36.0 + 24.0 * _setting_real("joystick_size", 1.0);

    auto over = std::make_unique<Overhead>(_services);
    over->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    overhead = add_child(std::move(over));

    auto margins = std::make_unique<MarginContainer>("Frame");
    margins->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    margins->set_mouse_filter(MouseFilter::IGNORE);
    frame = add_child(std::move(margins));
    _apply_margins();
    resized.connect(this, [this] { _apply_margins(); });

    auto stack = kit.vbox(3);
    stack->set_mouse_filter(MouseFilter::IGNORE);

    auto row1 = kit.hbox(6);
    row1->set_mouse_filter(MouseFilter::IGNORE);
    auto xp = std::make_unique<XpBar>(_services);
    xp->set_custom_minimum_size({0.0, 28.0});
    xp->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    xp_bar = row1->add_child(std::move(xp));
    // The HUD only asks for the pause popup; opening it is left to the listeners of
    // popup_requested.
    auto pause =
        kit.button("II", [this] { _services.events.popup_requested.emit("pause", Var::dict()); }, {}, {30.0, 26.0});
    pause->set_name("Pause");
    pause->set_auto_translate(false);
    // The arrows and Space belong to the hero while it runs.
    pause->set_focus_mode(FocusMode::NONE);
    pause_button = row1->add_child(std::move(pause));
    stack->add_child(std::move(row1));

    auto row2 = kit.hbox(6);
    row2->set_mouse_filter(MouseFilter::IGNORE);
    auto left = kit.vbox(7);
    left->set_name("hud_left");
    left->add_to_group("hud_left");
    left->set_mouse_filter(MouseFilter::IGNORE);
    left->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto hp = std::make_unique<ChipBar>(_services, "HpBar");
    hp->set_custom_minimum_size({180.0, 16.0});
    hp->set_size_flags_horizontal(SIZE_SHRINK_BEGIN);
    hp->label = "HP";
    hp_bar = left->add_child(std::move(hp));
    ally_bars = left->add_child(std::make_unique<AllyBars>(_services));
    build_row = left->add_child(std::make_unique<BuildRow>(_services));
    left_column = row2->add_child(std::move(left));

    auto time = kit.label("0:00", 20, UiTheme::TEXT, HAlign::CENTER);
    time->set_name("Timer");
    time->set_auto_translate(false);
    time->set_mouse_filter(MouseFilter::IGNORE);
    time->set_size_flags_vertical(SIZE_SHRINK_BEGIN);
    outline(*time);
    timer = row2->add_child(std::move(time));
    row2->add_child(_counters());
    stack->add_child(std::move(row2));
    frame->add_child(std::move(stack));

    auto pop = kit.label("", 22, UiTheme::GOLD, HAlign::CENTER, true);
    pop->set_name("LevelBurst");
    pop->set_auto_translate(false);
    pop->set_mouse_filter(MouseFilter::IGNORE);
    outline(*pop);
    // With all four anchors at the centre, the offsets make a box 240 wide and 30 high, ending 40
    // above the middle of the screen. The pivot at (120, 15) is the middle of that box, so the pop
    // in _level_up grows evenly to all sides.
    for (Side s : {Side::LEFT, Side::TOP, Side::RIGHT, Side::BOTTOM}) pop->set_anchor(s, 0.5);
    pop->set_offset(Side::LEFT, -BURST_WIDTH / 2.0);
    pop->set_offset(Side::RIGHT, BURST_WIDTH / 2.0);
    pop->set_offset(Side::TOP, BURST_TOP);
    pop->set_offset(Side::BOTTOM, BURST_BOTTOM);
    pop->set_grow_horizontal(GrowDirection::BOTH);
    pop->set_pivot_offset({BURST_WIDTH / 2.0, (BURST_BOTTOM - BURST_TOP) / 2.0});
    // The label stays in the tree, invisible through its alpha alone; _level_up raises the alpha
    // and does not call show.
    set_alpha(*pop, 0.0);
    burst = add_child(std::move(pop));

    auto boss = std::make_unique<BossBar>(_services);
    boss->set_custom_minimum_size(BOSS_SIZE);
    // Centred across the screen: offsets from -150 to 150 and from 62 to 88 give the 300 by 26 of
    // BOSS_SIZE.
    boss->set_anchor(Side::LEFT, 0.5);
    boss->set_anchor(Side::RIGHT, 0.5);
    boss->set_offset(Side::LEFT, -BOSS_SIZE.x / 2.0);
    boss->set_offset(Side::RIGHT, BOSS_SIZE.x / 2.0);
    boss->set_offset(Side::TOP, BOSS_TOP);
    boss->set_offset(Side::BOTTOM, BOSS_TOP + BOSS_SIZE.y);
    boss->set_grow_horizontal(GrowDirection::BOTH);
    boss->hide();
    boss_bar = add_child(std::move(boss));

    _build_stick();
    _place_buttons();
    _build_emote_bar();
    _connect_events();
    _init_from_game();
}

std::unique_ptr<Control> UiHud::_counters() {
    const UiKit& kit = _services.kit;
    auto group = kit.hbox(8);
    group->set_name("Counters");
    group->set_mouse_filter(MouseFilter::IGNORE);
    group->set_size_flags_horizontal(SIZE_SHRINK_END);
    // The row is as tall as the left column; the counters stay on its top line.
    group->set_size_flags_vertical(SIZE_SHRINK_BEGIN);
    RunIcons* icons = _services.icons;
    // slot points at the member that receives the finished label, so one loop builds the counters
    // and still fills kills_label, seeds_label and gold_label for the event handlers and the frame
    // update.
    struct Counter {
        const char* name;
        TextureRef tex;
        Color color;
        Label** slot;
    };
    const Counter counters[] = {
        {"Kills", icons ? icons->glyph("melee", KILLS_GLYPH) : nullptr, UiTheme::TEXT, &kills_label},
        {"Seeds", icons ? icons->tex("stat", "seeds") : nullptr, UiTheme::GOOD, &seeds_label},
        {"Gold", icons ? icons->tex("stat", "gold") : nullptr, UiTheme::GOLD, &gold_label},
    };
    for (const Counter& c : counters) {
        if (icons) {
            auto icon = icons->rect(c.tex, 14);
            icon->set_name(std::string(c.name) + "Icon");
            icon->set_size_flags_vertical(SIZE_SHRINK_CENTER);
            group->add_child(std::move(icon));
        }
        auto label = kit.label("0", 15, c.color);
        label->set_name(c.name);
        label->set_auto_translate(false);
        label->set_mouse_filter(MouseFilter::IGNORE);
        outline(*label);
        *c.slot = group->add_child(std::move(label));
    }
    return group;
}

// Theme constants are whole numbers, hence the rounding: a safe inset of 10.4 plus 8 of padding is
// 18.4 and becomes 18. Runs again on each resize, as the insets depend on the screen's width.
void UiHud::_apply_margins() {
    if (!frame) return;
    const SafeMargins m = _margins();
    frame->add_theme_constant_override("margin_left", static_cast<int>(std::round(m.left + FRAME_PAD_X)));
    frame->add_theme_constant_override("margin_right", static_cast<int>(std::round(m.right + FRAME_PAD_X)));
    frame->add_theme_constant_override("margin_top", static_cast<int>(std::round(m.top + FRAME_PAD_Y)));
    frame->add_theme_constant_override("margin_bottom", static_cast<int>(std::round(m.bottom + FRAME_PAD_Y)));
}

// Button 0 sits in the bottom corner, BTN_INSET away from the safe edges, and the others lie on a
// circle of radius BTN_ARC around it. Index 1 is at ARC_START_DEG and index 3 two steps of
// ARC_STEP_DEG further. As y grows downwards, a negative sine lifts a button above the corner.
// Left-handed play moves the corner to the left edge and mirrors the x offset, so the arc still
// opens towards the middle.
Vec2 UiHud::button_centre(int index, Vec2 screen, const SafeMargins& m, bool left_handed) {
    const Vec2 anchor{left_handed ? m.left + BTN_INSET : screen.x - m.right - BTN_INSET,
                      screen.y - m.bottom - BTN_INSET};
    if (index <= 0) return anchor;
    const double a = (ARC_START_DEG + ARC_STEP_DEG * (index - 1)) * std::numbers::pi / 180.0;
    Vec2 off{std::cos(a) * BTN_ARC, std::sin(a) * BTN_ARC};
    if (left_handed) off.x = -off.x;
    return anchor + off;
}

void UiHud::_place_buttons() {
    const Vec2 screen = _screen();
    const SafeMargins m = _margins();
    const bool lefty = _setting("left_handed", false);
    // Matched to BUTTON_KEYS by position, so a sixth key would need a sixth colour here.
    const Color colours[] = {UiTheme::GOLD, UiTheme::GOOD, UiTheme::GEM, UiTheme::GEM, UiTheme::GEM};
    for (int i = 0; i < static_cast<int>(BUTTON_KEYS.size()); ++i) {
        const std::string key(BUTTON_KEYS[static_cast<size_t>(i)]);
        auto b = std::make_unique<RoundBtn>();
        b->icons = _services.icons;
        b->setup(key, colours[i], i == 0 ? ULT_RADIUS : SMALL_RADIUS, [this, key] { _press(key); });
        b->set_centre(button_centre(i, screen, m, lefty));
        // Spells and the ultimate wait for the first frame to learn whether
        // the hero has them.
        if (key != "skill") b->hide();
        // _update_buttons dereferences the entries "skill", "ult" and "s0" onwards up to
        // Player::SPELL_SLOTS, so BUTTON_KEYS has to contain each of them.
        btns[key] = add_child(std::move(b));
    }
}

// The bar exists only in an online room and when the factory delivers one. Otherwise emote_bar is
// left unset, which the methods that place and drop it treat as nothing to do.
void UiHud::_build_emote_bar() {
    const Online* online = _services.online;
    if (!online || !online->in_room() || !_services.emote_bar) return;
    std::unique_ptr<Control> bar = _services.emote_bar(EMOTE_COLUMNS);
    if (!bar) return;
    bar->set_name("EmoteBar");
    // The arrows and Space belong to the hero while it runs, as for the pause button.
    std::vector<Node*> todo{bar.get()};
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        if (auto* b = dynamic_cast<Button*>(n)) b->set_focus_mode(FocusMode::NONE);
        for (size_t i = 0; i < n->get_child_count(); ++i) todo.push_back(n->get_child(i));
    }
    emote_bar = add_child(std::move(bar));
    _place_emote_bar();
    // The room gone mid-run, there is nobody left to send to.
    _services.events.room_left.connect(this, [this] { _drop_emote_bar(); });
}

void UiHud::_place_emote_bar() {
    if (!emote_bar) return;
    const SafeMargins m = _margins();
    double y = EMOTE_AT.y;
    // The bar keeps below the left column, which pushes it down as it grows.
    if (left_column) y = std::max(y, left_column->global_rect().end().y + EMOTE_BELOW_LEFT);
    // The open grid rises as far as it must to stay on a small screen.
    const double lowest = _screen().y - m.bottom - FRAME_PAD_Y - emote_bar->size().y;
    // The lower bound is applied last and wins when both cannot hold. With EMOTE_AT.y at 100, a
    // wanted y of 300 and a lowest of 220 give 220, while a lowest of 80 gives 100.
    y = std::max(EMOTE_AT.y, std::min(y, lowest));
    emote_bar->set_position({m.left + EMOTE_AT.x, y});
}

// The pointer is cleared at once: the node is deleted later, and _place_emote_bar would otherwise
// go on using it each frame.
void UiHud::_drop_emote_bar() {
    if (!emote_bar) return;
    emote_bar->queue_free();
    emote_bar = nullptr;
}

void UiHud::_connect_events() {
    Events& ev = _services.events;
    ev.player_hp_changed.connect(this, [this](double hp, double mx) { hp_bar->set_value(hp, mx); });
    ev.xp_gained.connect(this, [this](int64_t, int64_t total, int64_t next) {
        // A resumed run restores its level after the HUD was built.
        xp_bar->level = static_cast<int>(_services.game.level);
        xp_bar->set_xp(static_cast<double>(total), static_cast<double>(next));
    });
    ev.level_up.connect(this, [this](int64_t level) { _level_up(level); });
    ev.seeds_changed.connect(this,
                             [this](int64_t total) { seeds_label->set_text(fmt_num(static_cast<double>(total))); });
    ev.gold_changed.connect(this, [this](int64_t total) { gold_label->set_text(fmt_num(static_cast<double>(total))); });
    ev.boss_spawned.connect(this, [this](const std::string& def_id, int64_t) {
        boss_bar->show();
        boss_bar->setup(def_id);
    });
    // Shows the bar as well, so a health report is enough to bring it up without a spawn event.
    // The inner bar may still be null then, while the phase is stored either way.
    ev.boss_hp_changed.connect(this, [this](int64_t, double hp, double mx, int64_t phase) {
        boss_bar->show();
        boss_bar->phase = static_cast<int>(phase);
        if (boss_bar->bar) boss_bar->bar->set_value(hp, mx);
        boss_bar->queue_redraw();
    });
    ev.boss_defeated.connect(this, [this](const std::string&) { boss_bar->hide(); });

    // A level-up brings several of these at once (the weapon, the pick, the
    // stats): they ask for one refresh, made in this frame's update when it
    // has not run yet (before the layout, as at once), else at the end of
    // the frame (before the drawing, as at once).
    auto refresh = [this] {
        // Of three events in one frame the first sets the flag and queues the call, and the other
        // two return here. Whichever comes first, the frame update or the queued call, does the
        // refresh and clears the flag; the other finds nothing to do.
        if (_build_row_stale) return;
        _build_row_stale = true;
        if (!call_deferred([this] { _refresh_build_row(); })) _refresh_build_row();
    };
    ev.weapon_added.connect(this, [refresh](const std::string&, int64_t) { refresh(); });
    ev.weapon_leveled.connect(this, [refresh](const std::string&, int64_t) { refresh(); });
    ev.weapon_evolved.connect(this, [refresh](const std::string&, const std::string&) { refresh(); });
    ev.trinket_added.connect(this, [refresh](const std::string&, int64_t) { refresh(); });
    ev.levelup_picked.connect(this, [refresh](const Var&) { refresh(); });
    ev.critter_added.connect(this, [refresh](const std::string&) { refresh(); });
    ev.player_spawned.connect(this, [refresh](Player*) { refresh(); });
    ev.stats_changed.connect(this, refresh);

    ev.net_event_received.connect(this, [this](int64_t op, const Var& data, int64_t from) {
        // Other operations, and data without "choosing", leave the sender's last known state as it
        // was.
        if (op != NET_LEVELUP_CHOICES || !data.is_dict() || !data.has("choosing")) return;
        overhead->choosing[static_cast<int>(from)] = data.get("choosing").as_bool();
    });
}

// Events report only changes from now on, so the current values are copied once. With no player
// yet, the health bar waits for player_hp_changed.
void UiHud::_init_from_game() {
    const Game& g = _services.game;
    seeds_label->set_text(fmt_num(static_cast<double>(g.seeds)));
    gold_label->set_text(fmt_num(static_cast<double>(g.gold)));
    xp_bar->level = static_cast<int>(g.level);
    xp_bar->set_xp(static_cast<double>(g.xp), static_cast<double>(g.xp_next));
    if (Player* p = g.player()) hp_bar->set_value(p->hp, p->max_hp);
    // The queued call may outlive the HUD, so it holds a weak reference.
    WeakRef<UiHud> self(this);
    call_deferred([self] {
        if (UiHud* h = self.get()) h->build_row->refresh();
    });
}

void UiHud::_refresh_build_row() {
    if (!_build_row_stale) return;
    // Cleared before the refresh, so a change reported while it runs asks for another one and is
    // not lost.
    _build_row_stale = false;
    build_row->refresh();
}

// The two parts fall back separately. Without translations level 7 reads "LEVEL UP!  Lv 7"; when
// only UI_LV is missing, a translated head is followed by the plain "Lv 7".
std::string UiHud::level_up_text(int64_t level) const {
    const Translations* t = _services.translations;
    std::string head = t ? UiText(*t).tr_or("UI_LEVEL_UP", "LEVEL UP!") : std::string("LEVEL UP!");
    std::string lv =
        t && t->has_translation("UI_LV") ? fill_numbers(t->tr("UI_LV"), {level}) : "Lv " + std::to_string(level);
    return head + "  " + lv;
}

void UiHud::_level_up(int64_t level) {
    xp_bar->level_up(static_cast<int>(level));
    burst->set_text(level_up_text(level));
    set_alpha(*burst, 1.0);
    burst->set_scale({1.0, 1.0});
    // When levels come close together, the earlier tween must stop first, or both would write the
    // alpha and scale of the same label.
    if (_burst_tween) _burst_tween->kill();
    WeakRef<Label> ref(burst);
    _burst_tween = burst->create_tween();
    _burst_tween->set_ignore_time_scale(true);
    // Both tracks start together: the scale takes 0.25 s, while the alpha holds for 0.8 s and then
    // falls for 0.5 s, so the text is gone after 1.3 s. Ignoring the time scale keeps these
    // lengths when the game is slowed.
    _burst_tween->set_parallel(true);
    // The icon service's answer goes before the kit's. With reduced motion the text appears at
    // full size and only fades.
    const bool reduced = _services.icons ? _services.icons->reduced_motion() : _services.kit.reduced();
    if (!reduced) {
        burst->set_scale({0.6, 0.6});
        _burst_tween
            ->tween_property<double>(
                [ref](const double& s) {
                    if (Label* l = ref.get()) l->set_scale({s, s});
                },
                0.6, 1.0, 0.25)
            .set_trans(Trans::BACK)
            .set_ease(Ease::OUT);
    }
    _burst_tween
        ->tween_property<double>(
            [ref](const double& a) {
                if (Label* l = ref.get()) set_alpha(*l, a);
            },
            1.0, 0.0, 0.5)
        .set_delay(0.8);
}

void UiHud::_process(double /*dt*/) {
    _refresh_build_row();
    _update();
}

void UiHud::_update() {
    // The left column grows with the build and the allies.
    _place_emote_bar();
    const bool on = !_modal_open();
    if (on != _touch_on) {
        _touch_on = on;
        // Opening a modal lets go of the stick and sends a zero move, or the hero would keep the
        // last direction sent while the controls are hidden.
        if (!on) {
            for (auto& [key, b] : btns) b->hide();
            stick_idx = -1;
            stick_vec = {};
            _rest_stick();
            _send_move({});
        } else {
            _rest_stick();
            // Only the skill button comes back here. _update_buttons shows the spells and the
            // ultimate, since that depends on what the hero has.
            btns["skill"]->show();
        }
    }

    Game& g = _services.game;
    timer->set_text(fmt_time(g.run_time));
    if (g.kills != _kills) {
        _kills = g.kills;
        kills_label->set_text(fmt_num(static_cast<double>(_kills)));
    }

    Player* p = g.player();
    // Without a player the timer and kills above still run, while the buttons keep their last
    // state.
    if (!p) return;
    if (Node* old = p->find_child("HeroSpellHud", false)) old->queue_free();
    _update_buttons(*p);
}

void UiHud::_update_buttons(Player& p) {
    RoundBtn* skill = btns["skill"];
    if (p.hero) skill->set_icon(p.hero->skill, p.hero->skill.get("id").as_string());
    // The ratio is the recovered share: 2 s left of 8 gives 0.75, and ready gives 1. The floor of
    // 0.01 avoids a division by zero when the total is 0.
    skill->ratio = 1.0 - std::clamp(p.skill_cd_left / std::max(p.skill_total_cd(), 0.01), 0.0, 1.0);

    const double cd_mult = p.stats ? p.stats->get_stat(Stat::SKILL_CD, 1.0) : 1.0;
    // Anything but an array counts as no spells, which hides each spell button in the loop below.
    const size_t spells = p.spells.is_array() ? p.spells.size() : 0;
    for (size_t i = 0; i < static_cast<size_t>(Player::SPELL_SLOTS); ++i) {
        RoundBtn* b = btns["s" + std::to_string(i)];
        const bool vis = _touch_on && i < spells;
        b->set_visible(vis);
        if (!vis) continue;
        const Var& record = p.spells.at(i);
        b->set_icon(record, "");
        // The stat scales the spell's own cooldown: 10 s at a multiplier of 0.8 is 8 s. For the
        // skill button skill_total_cd supplies the total instead.
        const double cooldown = record.get("cooldown").as_real(Player::DEFAULT_SPELL_CD) * cd_mult;
        b->ratio = 1.0 - std::clamp(p.spell_cd_left[i] / std::max(cooldown, 0.01), 0.0, 1.0);
    }

    RoundBtn* ult = btns["ult"];
    // This ratio fills with charge and not with time: 30 of a cost of 120 gives 0.25. A cost below
    // 1 counts as 1.
    ult->ratio = std::clamp(p.ultimate_charge / std::max(p.ultimate_cost, 1.0), 0.0, 1.0);
    const bool has_ult = !p.ultimate.empty();
    ult->set_visible(_touch_on && has_ult);
    if (has_ult) ult->set_icon(p.ultimate, "ult");
}

// The factory keeps a pointer to the services and makes a new UiHud at each call, so the services
// must outlive both the registration and the HUDs made from it.
bool register_hud_scene(ResourceLoader& scenes, RunUiServices& services) {
    RunUiServices* s = &services;
    return scenes.register_scene(HUD_SCENE, [s]() -> std::unique_ptr<Node> { return std::make_unique<UiHud>(*s); });
}

}  // namespace fw
