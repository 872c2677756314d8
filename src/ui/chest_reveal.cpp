/*
 * Shows the loot of a chest as a row of cards that cycle random icons, land one after another and
 * then offer a button to collect. setup stores the loot, _ready builds the controls and may pause
 * the tree, and frame drives one clock that ticks the slots until all have landed. A tap or the
 * confirm key first skips ahead and, once everything has landed, closes. Several reveals can share
 * an Overlay, so close passes the pause on to another one before it lets the game run. The loot is
 * only displayed here, not granted.
 */
#include "ui/chest_reveal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/input_router.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/controls.hpp"
#include "ui/overlay.hpp"
#include "ui/run_icons.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/run_widgets.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

// Ahead of the global keys, as the chooser: the confirm key skips the reveal
// rather than reaching anything under it.
constexpr int INPUT_PRIORITY = Controls::INPUT_PRIORITY + 1;
constexpr Vec2 NO_POSITION{0.0, 0.0};
// Starting value of `_pop` for epic and legendary cards. At a decay of 4 per second their flash
// lasts 0.4 s; the 1.0 of other cards lasts 0.25 s.
constexpr double POP_BIG = 1.6;
constexpr double POP_DECAY = 4.0;
// Seconds between icon swaps, at the start of the cycling and close to landing.
constexpr double CYCLE_FAST = 0.04;
constexpr double CYCLE_SLOW = 0.16;
constexpr double SHAKE_LEGENDARY = 4.0;
constexpr double SHAKE_EPIC = 2.5;
constexpr double SHAKE_TIME = 0.25;
constexpr double WOBBLE = 0.15;
constexpr double WOBBLE_STEP = 0.06;
constexpr int WOBBLES = 3;
constexpr int CHEST_SIZE = 48;
constexpr int RAYS = 8;
constexpr double RAY_SPEED = 0.0015;  // radians per millisecond
constexpr double RAY_LENGTH = 46.0;
// Half the opening angle of a ray in radians, so each of the 8 rays spans 0.24 and gaps remain
// between them.
constexpr double RAY_HALF = 0.12;
constexpr double ICON_Y = 40.0;
constexpr double ICON_SIZE = 44.0;

struct Reward {
    std::string_view type;
    std::string_view name;
    std::string_view effect;  // one %d
    std::string_view rarity;
};

// Types missing from this table keep the generic texts that display sets before it searches here.
constexpr Reward REWARDS[] = {
    {"gold", "Gold", "+%d gold", "common"},
    {"seeds", "Seeds", "+%d seeds", "common"},
    {"gems", "Gems", "+%d gems", "rare"},
    {"xp", "XP Burst", "+%d XP", "uncommon"},
    {"reroll", "Reroll", "+%d level-up reroll", "uncommon"},
};

bool big(std::string_view rarity) {
    return rarity == "epic" || rarity == "legendary";
}

// The first n code points of s; a broken sequence counts its lead byte as one.
std::string first_chars(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < s.size() && count < n; ++count) {
        // Steps over the lead byte, then over its continuation bytes (10xxxxxx), so a cut never
        // falls inside a well-formed character.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0u) == 0x80u) ++i;
    }
    return std::string(s.substr(0, i));
}

}  // namespace

// Tries the whole name at every size from NAME_SIZE down to NAME_MIN_SIZE and shortens it only
// when even the smallest is too wide. The measure function is passed in, so the rule itself needs
// no font.
ChestReveal::FittedName ChestReveal::fit_name(std::string_view name, double width,
                                              const std::function<int(std::string_view, int)>& measure) {
    for (int size = NAME_SIZE; size >= NAME_MIN_SIZE; --size)
        if (measure(name, size) <= width) return {std::string(name), size};
    // Counts code points by skipping continuation bytes, in line with first_chars for well-formed
    // text.
    size_t n = 0;
    for (size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0u) != 0x80u) ++n;
    // The decrement comes before the first cut, so at least one character goes: "Gold" is tried as
    // "Gol...", "Go...", "G..." and "...". An empty name skips the loop, and the bare dots are
    // returned even if they are wider than the card.
    while (n-- > 0) {
        std::string cut = first_chars(name, n) + "...";
        if (measure(cut, NAME_MIN_SIZE) <= width) return {std::move(cut), NAME_MIN_SIZE};
    }
    return {"...", NAME_MIN_SIZE};
}

namespace {

std::string fill(std::string_view format, int64_t v) {
    return fill_numbers(format, {v});
}

}  // namespace

// --- Slot --------------------------------------------------------------------------

ChestReveal::Slot::Slot(RunUiServices& services, Info info, const std::vector<TextureRef>& pool, double land_at,
                        Rng& rng)
    : Control("Slot"), _services(services), _info(std::move(info)), _pool(pool), _land_at(land_at), _rng(rng) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_custom_minimum_size(SLOT_SIZE);
    auto effect = _services.kit.wrap(_info.effect, 11, UiTheme::TEXT, HAlign::CENTER);
    effect->set_name("Effect");
    effect->set_auto_translate(false);
    effect->set_mouse_filter(MouseFilter::IGNORE);
    effect->set_position({4.0, 114.0});
    effect->set_size({96.0, 34.0});
    // Stays hidden while the icons cycle; _land shows it.
    effect->hide();
    _effect = add_child(std::move(effect));
}

// Tied to landing, so a cycling card does not give its rarity away.
bool ChestReveal::Slot::rays() const {
    return _landed && big(_info.rarity);
}

// Runs once per slot, because tick stops calling it when `_landed` is set. Epic and legendary
// rewards add a second sound and a screen shake to the landing sound.
void ChestReveal::Slot::_land() {
    _landed = true;
    _shown = _info.tex;
    _effect->show();
    _pop = big(_info.rarity) ? POP_BIG : 1.0;
    Events& ev = _services.events;
    ev.sfx_request.emit(_info.rarity != "common" ? "pickup_gem" : "ui_click", NO_POSITION);
    if (big(_info.rarity)) {
        ev.sfx_request.emit("levelup", NO_POSITION);
        ev.screen_shake.emit(_info.rarity == "legendary" ? SHAKE_LEGENDARY : SHAKE_EPIC, SHAKE_TIME);
    }
}

// A slot is either settling, landing or cycling in a given tick. Landing is tested before cycling,
// so when the clock jumps past `_land_at` the real icon appears at once, without another random
// one.
void ChestReveal::Slot::tick(double t, double dt) {
    if (_landed) {
        _pop = std::max(0.0, _pop - POP_DECAY * dt);
    } else if (t >= _land_at) {
        _land();
    } else if (t >= _next && !_pool.empty()) {
        // The highest index is size - 1; the check for an empty pool above keeps that from
        // becoming -1.
        _shown = _pool[static_cast<size_t>(_rng.randi_range(0, static_cast<int64_t>(_pool.size()) - 1))];
        // The swaps slow down as landing nears: with a landing at 1.0 s, the wait at 0.5 s is 0.04
        // + 0.12 x 0.5 = 0.10 s. The floor of 0.01 keeps the divisor above zero.
        const double f = std::clamp(t / std::max(_land_at, 0.01), 0.0, 1.0);
        _next = t + CYCLE_FAST + (CYCLE_SLOW - CYCLE_FAST) * f;
    }
    // Needed after landing too, since the pop fades and the rays keep turning.
    queue_redraw();
}

void ChestReveal::Slot::_draw(DrawList& list) {
    const double w = size().x;
    const Vec2 sz = size();
    const Color c = _landed ? RunIcons::rarity_color(_info.rarity) : CYCLING_FRAME;
    list.rect({{0.0, 0.0}, sz}, RunWidgets::OUT);
    const Rect2 inner{{2.0, 2.0}, {sz.x - 4.0, sz.y - 4.0}};
    list.rect(inner, UiTheme::BG);
    // The border flashes with the pop: at 1.6 it is almost white and 5.2 px wide, and it settles
    // to the plain colour at 2 px.
    list.rect(inner, c.lerp(Color::WHITE, std::min(1.0, _pop * 0.6)), false, 2.0 + _pop * 2.0);

    const Vec2 centre{w / 2.0, ICON_Y};
    if (rays()) {
        // The angle comes from the millisecond clock rather than from the slot's own time, so the
        // rays on all cards turn in step, one full turn in about 4.2 s.
        const double turn = static_cast<double>(_services.msec()) * RAY_SPEED;
        const Color ray = c.with_alpha(0.35);
        for (int i = 0; i < RAYS; ++i) {
            const double a = turn + 2.0 * std::numbers::pi * i / RAYS;
            const Vec2 pts[3] = {centre, centre + Vec2{std::cos(a - RAY_HALF), std::sin(a - RAY_HALF)} * RAY_LENGTH,
                                 centre + Vec2{std::cos(a + RAY_HALF), std::sin(a + RAY_HALF)} * RAY_LENGTH};
            list.polygon(pts, ray);
        }
        list.circle(centre, 26.0 + _pop * 8.0, c.with_alpha(0.25));
    }
    if (_shown) {
        // A big reward starts at 44 x 1.4 = 61.6 px and shrinks back to 44 around the same centre.
        const double s = ICON_SIZE * (1.0 + _pop * 0.25);
        list.texture_rect(_shown, {centre - Vec2{s / 2.0, s / 2.0}, {s, s}}, {},
                          Color::WHITE.with_alpha(_landed ? 1.0 : 0.7));
    }
    // Texts are placed by their baseline: a third of the size below the
    // middle reads as centred.
    if (_landed) {
        // The name keeps 4 px from each side of the card.
        const FittedName name = fit_name(
            _info.name, w - 8.0, [this](std::string_view s, int size) { return RunWidgets::measure(s, size, this); });
        RunWidgets::text(list, {w / 2.0, 88.0 + name.size / 3.0}, name.text, name.size, UiTheme::TEXT, true, this);
        if (!_info.sub.empty()) RunWidgets::text(list, {w / 2.0, 108.0 + 16.0 / 3.0}, _info.sub, 16, c, true, this);
    } else {
        RunWidgets::text(list, {w / 2.0, 98.0 + 20.0 / 3.0}, "?", 20, UiTheme::DIM, true, this);
    }
}

// --- Reveal ------------------------------------------------------------------------

ChestReveal::ChestReveal(RunUiServices& services, uint64_t seed) : Control("ChestReveal"), _services(services) {
    // The reveal may pause the tree itself, so it has to keep processing during a pause or its
    // cards would never land.
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    set_mouse_filter(MouseFilter::IGNORE);
    // Seed 0 asks for a random sequence; any other value makes the icon cycling repeatable. What
    // the chest holds does not depend on it.
    if (seed == 0) {
        _rng.randomize();
    } else {
        _rng.seed(seed);
    }
}

ChestReveal::~ChestReveal() = default;

// Call this before the node is ready, because _build reads the loot once. Anything but an array
// becomes an empty one: there are no slots then, and the first frame goes straight to the collect
// button.
ChestReveal& ChestReveal::setup(const Var& loot) {
    _loot = loot.is_array() ? loot : Var::array();
    return *this;
}

std::string ChestReveal::_tr_or(const char* key, const char* fallback) const {
    const Translations* t = _services.translations;
    return t && t->has_translation(key) ? t->tr(key) : std::string(fallback);
}

// Turns one loot entry into the texts, icon and rarity of a card. It copes with missing icons by
// falling back to words made from the id or type.
ChestReveal::Info ChestReveal::display(const Var& entry, RunIcons* icons, const Game& game) {
    Info info;
    // A bare string is taken as a stat key and gets only an icon and a name.
    if (entry.is_string()) {
        const std::string s = entry.as_string();
        if (icons) info.tex = icons->tex("stat", s);
        info.name = capitalized_words(s);
        return info;
    }
    const std::string type = entry.get("type").as_string("gold");
    const std::string id = entry.get("id").as_string();
    const double raw = entry.get("amount").as_real(1.0);
    // Bounded before the cast, since converting a double outside the int64_t range is undefined. A
    // fraction is dropped (2.9 becomes 2), and NaN or infinity counts as 1.
    const int64_t a = std::isfinite(raw) ? static_cast<int64_t>(std::clamp(raw, -1e12, 1e12)) : 1;

    if (type == "weapon" || type == "trinket" || type == "critter") {
        // The level is read from the game as it stands now: a weapon at level 3 shows "Lv 3",
        // while level 1 or no entry shows "NEW!". A critter has no level here and is always new.
        int64_t l = 0;
        if (type == "weapon") l = game.weapons.get(id).as_int(0);
        if (type == "trinket") l = game.trinkets.get(id).as_int(0);
        if (type == "critter") l = 1;
        const bool fresh = l <= 1;
        info.sub = fresh ? "NEW!" : "Lv " + std::to_string(l);
        if (!icons) {
            info.name = capitalized_words(id);
            return info;
        }
        const CardInfo card = icons->describe(
            Var::dict({{"type", type}, {"id", id}, {"level", std::max<int64_t>(l, 1)}, {"is_new", fresh}}));
        info.tex = card.tex;
        info.name = card.name;
        info.effect = card.delta;
        info.rarity = card.rarity;
        return info;
    }
    if (type == "heal") {
        if (icons) info.tex = icons->tex("stat", "heal");
        info.name = "Heal";
        info.sub = fill("+%d HP", a);
        info.effect = fill("Restores %d HP now", a);
        info.rarity = "uncommon";
        return info;
    }
    // Generic texts first, then the table overrides them: 5 seeds keep the line "+5" but get the
    // effect "+5 seeds", while an unlisted type keeps "+5" for both.
    if (icons) info.tex = icons->tex("stat", type);
    info.sub = fill("+%d", a);
    info.name = capitalized_words(type);
    info.effect = fill("+%d", a);
    for (const Reward& r : REWARDS) {
        if (r.type != type) continue;
        info.name = r.name;
        info.effect = fill(r.effect, a);
        info.rarity = r.rarity;
    }
    return info;
}

// Collects the icons to cycle through: what the hero owns plus three stats, so with icons at hand
// the pool is never empty. Without them it stays empty and the slots show no random icons.
void ChestReveal::_fill_pool() {
    RunIcons* icons = _services.icons;
    if (!icons) return;
    const Game& g = _services.game;
    for (const Var* owned : {&g.weapons, &g.trinkets}) {
        if (!owned->is_dict()) continue;
        for (const auto& item : owned->as_dict()) {
            // One loop serves both dictionaries, so the data record decides which kind of icon is
            // asked for.
            const bool weapon = _services.data && _services.data->weapon(item.first);
            _pool.push_back(icons->tex(weapon ? "weapon" : "trinket", item.first));
        }
    }
    for (const char* s : {"gold", "seeds", "heal"}) _pool.push_back(icons->tex("stat", s));
}

void ChestReveal::_ready() {
    if (!_built) _build();
}

void ChestReveal::_build() {
    _built = true;
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_theme(_services.kit.theme());
    const UiKit& kit = _services.kit;
    // A co-op run is never paused from here. `_paused_by_me` stays false when the tree was already
    // paused, so close does not lift a pause that something else set.
    if (SceneTree* tree = get_tree(); tree && _services.game.mode != "coop" && !tree->is_paused()) {
        tree->set_pause(true);
        _paused_by_me = true;
    }
    // With reduced motion every slot gets landing time 0 and lands on the first frame, and the
    // chest does not wobble.
    const bool still = _services.icons ? _services.icons->reduced_motion() : kit.reduced();

    auto dim = std::make_unique<ColorRect>(DIM_COLOR.with_alpha(DIM_ALPHA), "Dim");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // The one layer that takes presses during the reveal. The containers, title and slots above it
    // ignore the mouse, so a tap on them arrives here as well.
    dim->set_mouse_filter(MouseFilter::STOP);
    dim->gui_input.connect(this, [this](InputEvent& e) {
        const bool press = (e.is<MouseButtonInput>() || e.is<TouchInput>()) && e.is_pressed();
        if (!press) return;
        e.set_handled();
        tap();
    });
    add_child(std::move(dim));

    auto centre = std::make_unique<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    centre->set_mouse_filter(MouseFilter::IGNORE);
    CenterContainer* c = add_child(std::move(centre));
    auto stack_box = kit.vbox(10);
    stack_box->set_name("Stack");
    stack_box->set_alignment(BoxAlignment::CENTER);
    stack_box->set_mouse_filter(MouseFilter::IGNORE);
    VBoxContainer* stack = c->add_child(std::move(stack_box));

    if (_services.icons) {
        auto chest = _services.icons->rect(_services.icons->tex("stat", "chest"), CHEST_SIZE);
        chest->set_name("Chest");
        chest->set_size_flags_horizontal(SIZE_SHRINK_CENTER);
        _chest = stack->add_child(std::move(chest));
    }

    auto title = kit.label(_tr_or("UI_CONTAINER", "Treasure!"), 24, UiTheme::GOLD, HAlign::CENTER, true);
    title->set_name("Title");
    title->set_auto_translate(false);
    title->set_mouse_filter(MouseFilter::IGNORE);
    title->add_theme_constant_override("outline_size", 4);
    title->add_theme_color_override("font_outline_color", RunWidgets::OUT);
    _title = stack->add_child(std::move(title));

    _fill_pool();
    const size_t n = _loot.size();
    auto row_box = kit.hbox(n >= 5 ? 6 : 10);
    row_box->set_name("Slots");
    row_box->set_alignment(BoxAlignment::CENTER);
    row_box->set_mouse_filter(MouseFilter::IGNORE);
    HBoxContainer* row = stack->add_child(std::move(row_box));
    _row = row;
    for (size_t i = 0; i < n; ++i) {
        // Cards land from left to right, LAND_STEP seconds apart.
        const double land_at = still ? 0.0 : FIRST_LAND + LAND_STEP * static_cast<double>(i);
        auto slot = std::make_unique<Slot>(_services, display(_loot.at(i), _services.icons, _services.game), _pool,
                                           land_at, _rng);
        _slots.push_back(row->add_child(std::move(slot)));
    }

    auto btn = kit.button(
        _tr_or("UI_OK", "Collect"), [this] { close(); }, "GreenButton", BUTTON_SIZE);
    btn->set_name("Collect");
    btn->set_auto_translate(false);
    btn->set_size_flags_horizontal(SIZE_SHRINK_CENTER);
    // Neither seen nor pressable until everything has landed: a tap there
    // before then is a skip, taken by the dim below.
    btn->set_modulate(Color::WHITE.with_alpha(0.0));
    btn->set_mouse_filter(MouseFilter::IGNORE);
    _btn = stack->add_child(std::move(btn));

    if (_services.input_router) {
        _services.input_router->add_handler(
            InputStage::INPUT, *this, [this](InputEvent& e) { _on_input(e); }, INPUT_PRIORITY);
    }

    if (!still && _chest && _chest->is_inside_tree()) {
        // The tween's callback holds a weak reference, so it does nothing if the chest is gone by
        // then.
        WeakRef<Control> ref(_chest);
        auto turn = [ref](const double& r) {
            if (Control* ch = ref.get()) {
                // Set anew at each step, because the container may size the chest only after this
                // tween is made.
                ch->set_pivot_offset(ch->size() / 2.0);
                ch->set_rotation(r);
            }
        };
        auto tween = _chest->create_tween();
        tween->set_ignore_time_scale(true);
        // Each pass swings from 0 to 0.15, over to -0.15 and back to 0 in 0.18 s, so the three
        // take 0.54 s.
        for (int i = 0; i < WOBBLES; ++i) {
            tween->tween_property<double>(turn, 0.0, WOBBLE, WOBBLE_STEP);
            tween->tween_property<double>(turn, WOBBLE, -WOBBLE, WOBBLE_STEP);
            tween->tween_property<double>(turn, -WOBBLE, 0.0, WOBBLE_STEP);
        }
    }
}

void ChestReveal::frame(double dt) {
    if (!_open || !_built) return;
    double scale = 1.0;
    if (SceneTree* tree = get_tree()) scale = tree->time_scale();
    const double real = dt / std::max(scale, 0.01);
    _t += real;
    for (Slot* s : _slots) s->tick(_t, real);
    if (!_done && std::all_of(_slots.begin(), _slots.end(), [](const Slot* s) { return s->landed(); })) _finish();
}

// Turns the invisible button into a usable one; `_done` keeps it from running again. From here on
// a tap closes instead of skipping.
void ChestReveal::_finish() {
    _done = true;
    _btn->set_mouse_filter(MouseFilter::STOP);
    // Comes before grab_focus, so the button can accept the focus.
    _btn->set_focus_mode(FocusMode::ALL);
    _btn->grab_focus();
    // Outside the tree the fade is left out and the button is shown at full strength at once.
    if (!_btn->is_inside_tree()) {
        _btn->set_modulate(Color::WHITE);
        return;
    }
    WeakRef<Button> ref(_btn);
    auto tween = _btn->create_tween();
    tween->set_ignore_time_scale(true);
    tween->tween_property<double>(
        [ref](const double& a) {
            if (Button* b = ref.get()) b->set_modulate(Color::WHITE.with_alpha(a));
        },
        0.0, 1.0, FADE_IN);
}

void ChestReveal::tap() {
    if (!_open) return;
    if (_done) {
        close();
        return;
    }
    // Only moves the clock. The slots whose landing time has now passed land on the next frame,
    // with their usual sounds and pop.
    _t = SKIP_TO;
}

// Tells whether something in the same Overlay should get the confirm key instead: an open chooser,
// or a loot view added later. Under any other parent nothing counts as covering.
bool ChestReveal::_covered() const {
    auto* host = dynamic_cast<Overlay*>(get_parent());
    if (!host) return false;
    if (Node* c = host->chooser.get(); c && !c->is_queued_for_deletion()) return true;
    // Only the topmost reveal answers the confirm key.
    for (size_t i = host->get_child_count(); i-- > 0;) {
        // Children are walked from the last one down, so meeting this node first means no live
        // loot view lies above it.
        Node* n = host->get_child(i);
        if (n == this) return false;
        if (dynamic_cast<LootView*>(n) && !n->is_queued_for_deletion()) return true;
    }
    return false;
}

void ChestReveal::close() {
    if (!_open) return;
    // Cleared first, because the node lives on until the queued deletion: a second close, a tap, a
    // key press or a frame in between then does nothing.
    _open = false;
    SceneTree* tree = get_tree();
    // Outside the RUN state the pause is left as it is, even if this reveal set it.
    if (_paused_by_me && tree && _services.game.state() == Game::State::RUN) {
        // Another reveal, a modal or the chooser still needs the game held:
        // the next reveal takes the pause over, the others lift it themselves.
        bool needed = false;
        if (auto* host = dynamic_cast<Overlay*>(get_parent())) {
            for (size_t i = host->get_child_count(); i-- > 0;) {
                Node* n = host->get_child(i);
                auto* other = dynamic_cast<LootView*>(n);
                if (n == this || !other || n->is_queued_for_deletion()) continue;
                // With reveals A and B open, A paused the tree and B found it paused already. When
                // A closes first, B takes over the duty to lift the pause; without this the game
                // would run on under B.
                other->hold_pause();
                needed = true;
                break;
            }
            if (host->modal.get() || (host->chooser.get() && !host->chooser.get()->is_queued_for_deletion()))
                needed = true;
        }
        if (!needed) tree->set_pause(false);
    }
    queue_free();
}

// The A button of a pad confirms whatever the maps say. Other events are matched against
// "ui_accept" in the game's input map if there is one, then in the UI context's map.
bool ChestReveal::_confirm(const InputEvent& event) const {
    if (const auto* j = event.get<JoyButtonInput>(); j && j->button == JoyButton::A) return true;
    if (_services.input) {
        const InputMap& m = _services.input->map();
        if (m.has_action("ui_accept") && m.event_is_action_pressed("ui_accept", event)) return true;
    }
    const InputMap& m = context()->input_map();
    return m.has_action("ui_accept") && m.event_is_action_pressed("ui_accept", event);
}

void ChestReveal::_on_input(InputEvent& event) {
    // Echoes are dropped so that a held key cannot skip the reveal and then close it as well.
    if (!_open || !event.is_pressed() || event.is_echo()) return;
    if (!_confirm(event) || _covered()) return;
    // Marked only when the reveal acts on the event; a covered reveal leaves it for the others.
    event.set_handled();
    tap();
}

void register_chest_reveal_scene(ResourceLoader& scenes, RunUiServices& services) {
    // The factory keeps this pointer, so the services must outlive the registered scene.
    RunUiServices* s = &services;
    scenes.register_scene(CHEST_REVEAL_SCENE,
                          [s]() -> std::unique_ptr<Node> { return std::make_unique<ChestReveal>(*s); });
}

// Closes the reveals from the first child up. Each close only queues its node for deletion, so the
// indices hold during the loop, and the pause moves on to a reveal still open until the last one
// can lift it.
void collect_open_reveals(Node& host) {
    for (size_t i = 0; i < host.get_child_count(); ++i)
        if (auto* r = dynamic_cast<ChestReveal*>(host.get_child(i)); r && r->is_open()) r->close();
}

}  // namespace fw
