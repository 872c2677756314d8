/*
 * Shows the offers of a level-up as a row of cards over a dimmed screen and passes the player's
 * choice on to Game. Offers arrive through set_choices, which rebuilds the cards, locks picking
 * for a moment and plays the flip-in. Pointer, keys and pad lead to the same few actions: pick or
 * banish a card, reroll, toggle banish mode and skip. Those actions leave the chooser open;
 * _process closes it once Game has left its level-up state. _refresh derives the texts, buttons
 * and highlights from the counters in Game and from _focus_i and _banish_mode, so it has to run
 * after either of those changes.
 */
#include "ui/levelup_chooser.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/input_router.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/tween.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "engine/ui/widgets.hpp"
#include "monetize/ads.hpp"
#include "monetize/offer_event.hpp"
#include "online/online.hpp"
#include "ui/controls.hpp"
#include "ui/run_icons.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/run_widgets.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

// Ahead of the other early handlers, the global keys of Controls included:
// while the chooser is up its keys win, and Escape in banish mode leaves the
// mode instead of reaching the pause key.
constexpr int INPUT_PRIORITY = Controls::INPUT_PRIORITY + 1;
constexpr int OUTLINE = 4;
constexpr int BUTTON_FONT = 16;
constexpr Vec2 NO_POSITION{0.0, 0.0};

// A translation key with its English fallback, whose %d places are filled with numbers by _text.
struct BuiltIn {
    std::string_view key;
    std::string_view text;
};

// What the keys read when the translation table has no entry for them.
constexpr BuiltIn BUILT_IN[] = {
    {"UI_LEVEL_UP", "LEVEL UP!"},
    {"UI_LV", "Lv %d"},
    {"LVL_MORE", "+%d more"},
    {"LVL_REROLL_N", "Reroll (%d)"},
    {"LVL_REROLL_AD", "Reroll (Ad)"},
    {"LVL_BANISH_N", "Banish (%d)"},
    {"UI_CANCEL", "Cancel"},
    {"LVL_SKIP_N", "Skip +%d gold (%d)"},
    {"LVL_HINT_BANISH", "Choose a card to banish it for this run"},
    {"LVL_HINT_KEYS", "1-%d pick   R reroll   B banish   S skip"},
};

// A card for an offer when there are no run icons to describe it.
CardInfo plain_info(const Var& offer) {
    CardInfo info;
    info.type = offer.get("type").as_string("stat");
    info.id = offer.get("id").as_string();
    info.to = offer.get("level").as_int(1);
    // An offer for level 3 reads as going from 2 to 3; the clamp keeps a level of 0 from starting
    // at -1.
    info.from = std::max<int64_t>(0, info.to - 1);
    info.is_new = offer.get("is_new").as_bool();
    info.evolve = offer.get("evolve").as_bool();
    // The first match wins: evolution, then stat, then new. An offer without a type counts as
    // "stat" and so becomes a "fallback" card, tagged "BONUS".
    info.kind = info.evolve ? "evolve" : info.type == "stat" ? "fallback" : info.is_new ? "new" : "upgrade";
    info.name = capitalized_words(info.id);
    return info;
}

void outline(Label& l) {
    l.add_theme_constant_override("outline_size", OUTLINE);
    l.add_theme_color_override("font_outline_color", RunWidgets::OUT);
    // The texts come from _text already translated, so the label must not look them up again.
    l.set_auto_translate(false);
    l.set_mouse_filter(MouseFilter::IGNORE);
}

// Names and centres a box, hands it to the parent and returns a borrowed pointer for adding
// children. The box ignores the pointer, so the gaps between cards and buttons fall through to the
// dim layer.
template <class Box>
Box* centred_box(Control& parent, std::unique_ptr<Box> box, std::string name) {
    box->set_name(std::move(name));
    box->set_alignment(BoxAlignment::CENTER);
    box->set_mouse_filter(MouseFilter::IGNORE);
    return parent.add_child(std::move(box));
}

}  // namespace

LevelUpChooser::LevelUpChooser(RunUiServices& services) : Control("LevelUpChooser"), _services(services) {
    // Keeps the chooser running while the game is paused.
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    set_theme(_services.kit.theme());
    const UiKit& kit = _services.kit;

    auto dim = std::make_unique<ColorRect>(DIM_COLOR.with_alpha(DIM_ALPHA), "Dim");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // The backdrop stops the pointer, so a click beside the cards does not reach the controls
    // beneath. The containers above it ignore the pointer.
    dim->set_mouse_filter(MouseFilter::STOP);
    _dim = add_child(std::move(dim));

    auto margins = std::make_unique<MarginContainer>("Margins");
    margins->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    margins->set_mouse_filter(MouseFilter::IGNORE);
    _margins = add_child(std::move(margins));
    auto centre = std::make_unique<CenterContainer>("Centre");
    centre->set_mouse_filter(MouseFilter::IGNORE);
    CenterContainer* c = _margins->add_child(std::move(centre));
    VBoxContainer* stack = centred_box(*c, kit.vbox(8), "Stack");

    HBoxContainer* head = centred_box(*stack, kit.hbox(10), "Head");
    auto title = kit.label("", 24, UiTheme::GOLD, HAlign::CENTER, true);
    title->set_name("Title");
    outline(*title);
    _title = head->add_child(std::move(title));
    auto pending = kit.label("", 16, UiTheme::GEM, HAlign::CENTER);
    pending->set_name("Pending");
    outline(*pending);
    _pending = head->add_child(std::move(pending));

    _card_row = centred_box(*stack, kit.hbox(8), "Cards");

    auto hint = kit.label("", 14, UiTheme::DIM, HAlign::CENTER);
    hint->set_name("Hint");
    outline(*hint);
    _hint = stack->add_child(std::move(hint));

    HBoxContainer* row = centred_box(*stack, kit.hbox(8), "Buttons");
    // Makes a button that calls a member function of the chooser. Its text stays empty here
    // because _refresh writes it, with the current counts.
    auto add_button = [&](std::string name, std::string variant, void (LevelUpChooser::*act)()) {
        auto b = kit.button(
            "", [this, act] { (this->*act)(); }, std::move(variant), BUTTON_MIN);
        b->set_name(std::move(name));
        // The chooser answers the keys and the pad itself (cards first).
        b->set_focus_mode(FocusMode::NONE);
        b->add_theme_font_size_override("font_size", BUTTON_FONT);
        b->set_auto_translate(false);
        return row->add_child(std::move(b));
    };
    _reroll_btn = add_button("Reroll", "GreenButton", &LevelUpChooser::reroll);
    _banish_btn = add_button("Banish", "RedButton", &LevelUpChooser::toggle_banish);
    _skip_btn = add_button("Skip", "GreyButton", &LevelUpChooser::skip);

    if (_services.input_router) {
        _services.input_router->add_handler(
            InputStage::INPUT, *this, [this](InputEvent& e) { _on_input(e); }, INPUT_PRIORITY);
    }
    // Comes after the widgets, since it writes to the labels, the buttons and the backdrop. There
    // are no cards yet; set_choices runs it again with them.
    _refresh();
    // Tells the co-op room that a choice is open; close() sends the matching end.
    _net_choosing(true);
}

LevelUpChooser::~LevelUpChooser() = default;

void LevelUpChooser::_ready() {
    _apply_margins();
}

void LevelUpChooser::_resized() {
    _apply_margins();
}

// Keeps the content inside the screen's safe area. It needs the context for the viewport size, so
// it first runs from _ready and then again after a resize. Fractions of a pixel are cut off.
void LevelUpChooser::_apply_margins() {
    if (!_margins) return;
    const SafeMargins m = safe_margins(_services.display(), context()->viewport_size().x);
    _margins->add_theme_constant_override("margin_left", static_cast<int>(m.left));
    _margins->add_theme_constant_override("margin_top", static_cast<int>(m.top));
    _margins->add_theme_constant_override("margin_right", static_cast<int>(m.right));
    _margins->add_theme_constant_override("margin_bottom", static_cast<int>(m.bottom));
}

void LevelUpChooser::_process(double /*dt*/) {
    // Cards replaced since the last frame are freed here, when their signal handlers have
    // returned.
    _retired.clear();
    // The way out after a pick or a skip: the actions never close the chooser, as more level-ups
    // may be waiting.
    if (_open && _services.game.state() != Game::State::LEVELUP) close();
}

// --- Offers ---------------------------------------------------------------------

void LevelUpChooser::set_choices(const Var& offers) {
    if (!_open) return;
    // Anything but an array counts as no offers and leaves an empty row.
    _choices = offers.is_array() ? offers : Var::array();
    _banish_mode = false;
    for (Card* card : _cards) {
        // Taken out of the row now but freed on the next frame: a card's own `pressed` signal can
        // lead here through Game, and deleting the card at this point would destroy it in the
        // middle of its call.
        if (std::unique_ptr<Node> gone = _card_row->remove_child(card)) _retired.push_back(std::move(gone));
    }
    _cards.clear();

    const int n = static_cast<int>(_choices.size());
    for (int i = 0; i < n; ++i) {
        const Var& offer = _choices.at(static_cast<size_t>(i));
        CardInfo info = _services.icons ? _services.icons->describe(offer) : plain_info(offer);
        auto card = std::make_unique<Card>(_services, std::move(info), i);
        // The index is the offer's place in _choices as well as the card's in _cards, so the two
        // lists must be rebuilt together.
        card->pressed.connect(this, [this, i] { _on_card(i); });
        card->hovered.connect(this, [this, i] { _focus(i); });
        _cards.push_back(_card_row->add_child(std::move(card)));
    }
    // Focus stays at its place in the row where it can: on index 3 with three new cards it moves
    // to 2, and with none to 0.
    _focus_i = std::clamp(_focus_i, 0, std::max(0, n - 1));
    // Picks, rerolls and skips are ignored until LOCK_MS has passed, so a press following straight
    // on the last one does not take an offer that has only just appeared.
    _lock_until = _services.msec() + LOCK_MS;
    _refresh();
    _flip_in();
}

// Unfolds the cards from left to right, the third one starting 2 * FLIP_DELAY after the first.
// With reduced motion they are simply there.
void LevelUpChooser::_flip_in() {
    const bool still = _services.icons ? _services.icons->reduced_motion() : _services.kit.reduced();
    if (still) return;
    for (size_t i = 0; i < _cards.size(); ++i) {
        Card* card = _cards[i];
        // Outside a tree no tween would ever run, and the card would stay folded.
        if (!card->is_inside_tree()) continue;
        const double delay = FLIP_DELAY * static_cast<double>(i);
        // Folded and transparent at once: the tween waits out its delay first, and a later card
        // would show at full size until then.
        card->set_scale({0.0, 1.0});
        card->set_modulate(card->modulate().with_alpha(0.0));
        // The tween's callbacks hold the card weakly, because a reroll can retire and free it
        // before the flip has ended.
        WeakRef<Card> ref(card);
        auto tween = card->create_tween();
        // Keeps the flip at its normal speed when the game's time scale changes.
        tween->set_ignore_time_scale(true);
        // Growing and fading run side by side instead of one after the other.
        tween->set_parallel(true);
        tween
            ->tween_property<Vec2>(
                [ref](const Vec2& s) {
                    if (Card* c = ref.get()) c->set_scale(s);
                },
                Vec2{0.0, 1.0}, Vec2{1.0, 1.0}, FLIP_GROW)
            .set_trans(Trans::BACK)
            .set_ease(Ease::OUT)
            .set_delay(delay);
        tween
            ->tween_property<double>(
                [ref](const double& a) {
                    if (Card* c = ref.get()) c->set_modulate(c->modulate().with_alpha(a));
                },
                0.0, 1.0, FLIP_FADE)
            .set_delay(delay);
    }
}

void LevelUpChooser::_refresh() {
    const Game& g = _services.game;
    // The level-up on screen is among the pending ones. At level 7 with 3 pending, 2 more wait:
    // the title shows level 5 and the label "+2 more". With 1 pending the title shows 7 and the
    // label is empty.
    const int64_t more = g.pending_levelups - 1;
    // While several level-ups wait, the one on screen is the oldest.
    const int64_t shown_level = g.level - std::max<int64_t>(0, more);
    _title->set_text(_text("UI_LEVEL_UP") + "  " + _text("UI_LV", {shown_level}));
    _pending->set_text(more > 0 ? _text("LVL_MORE", {more}) : std::string());

    _reroll_btn->set_text(g.rerolls_left > 0 ? _text("LVL_REROLL_N", {g.rerolls_left}) : _text("LVL_REROLL_AD"));
    // With adverts switched off (the web, the remote flag) the advert reroll
    // could never pay: no button offers it.
    _reroll_btn->set_visible(g.rerolls_left > 0 || !_services.ads || _services.ads->ads_available());
    _banish_btn->set_text(_banish_mode ? _text("UI_CANCEL") : _text("LVL_BANISH_N", {g.banishes_left}));
    // Stays enabled in banish mode even with no banishes left, since it is then the cancel button.
    _banish_btn->set_disabled(g.banishes_left <= 0 && !_banish_mode);
    // The values fill the text in order: on stage 3 with 2 skips it reads "Skip +30 gold (2)".
    _skip_btn->set_text(_text("LVL_SKIP_N", {skip_reward(), g.skips_left}));
    _skip_btn->set_disabled(g.skips_left <= 0);

    if (_banish_mode) {
        _hint->set_text(_text("LVL_HINT_BANISH"));
    } else if (_services.touchscreen()) {
        // The hint lists keys, which are of no use on a touchscreen.
        _hint->set_text("");
    } else {
        _hint->set_text(_text("LVL_HINT_KEYS", {static_cast<int64_t>(_cards.size())}));
    }

    // Runs over the whole row so that the card losing the focus is repainted too. Setters that get
    // their old value do nothing, so unchanged cards cost no redraw.
    for (Card* card : _cards) {
        card->set_focused(card->idx() == _focus_i);
        card->set_banish(_banish_mode);
    }
    // In co-op the world runs on behind the chooser: let it show through.
    _dim->set_color(DIM_COLOR.with_alpha(g.mode == "coop" ? DIM_ALPHA_COOP : DIM_ALPHA));
}

// Looks in the translation table first, then in BUILT_IN. A key found in neither is returned as it
// is, which makes the gap visible on screen.
std::string LevelUpChooser::_text(const char* key, std::initializer_list<int64_t> values) const {
    const Translations* t = _services.translations;
    if (t && t->has_translation(key)) return fill_numbers(t->tr(key), values);
    for (const BuiltIn& b : BUILT_IN) {
        if (b.key == key) return fill_numbers(b.text, values);
    }
    return key;
}

// --- Actions --------------------------------------------------------------------

bool LevelUpChooser::_locked() const {
    return _ad_pending || _services.msec() < _lock_until;
}

int64_t LevelUpChooser::skip_reward() const {
    // Stage 3 pays 30 gold; a stage of 0 still pays 10.
    return 10 * std::max<int64_t>(1, _services.game.stage);
}

// Picks the card, or banishes it in banish mode; a click, a number key and the pad's A end up
// here. The index is checked against the offers because the caller's may be out of range, for
// instance with an empty row.
void LevelUpChooser::_on_card(int i) {
    if (!_open || _locked() || i < 0 || i >= static_cast<int>(_choices.size())) return;
    // A copy: Game replaces its list (and so may this chooser's) while acting.
    const Var offer = _choices.at(static_cast<size_t>(i));
    Game& g = _services.game;
    if (_banish_mode) {
        // Evolutions cannot be banished. The press is dropped without a sound and the mode stays
        // on.
        if (offer.get("evolve").as_bool() || g.banishes_left <= 0) return;
        _services.events.sfx_request.emit("ui_click", NO_POSITION);
        g.banish_levelup(offer);
    } else {
        _services.events.sfx_request.emit("ui_confirm", NO_POSITION);
        g.pick_levelup(offer);
    }
}

void LevelUpChooser::reroll() {
    if (!_open || _locked()) return;
    // Counted rerolls go first; the advert is offered once they are used up.
    if (_services.game.rerolls_left > 0) {
        _services.game.reroll_levelup();
        return;
    }
    if (!_services.ads) return;
    _reroll_after_ad().detach();
}

Task<void> LevelUpChooser::_reroll_after_ad() {
    // Locks picking, rerolling, banish mode and skipping while the advert is up, so a second one
    // cannot be started.
    _ad_pending = true;
    const bool watched = co_await _services.ads->show_rewarded(OfferEvent::PLACEMENT_REROLL);
    // Cleared before the result is looked at, otherwise an advert that was not watched would leave
    // the chooser locked.
    _ad_pending = false;
    if (!watched || !_open) co_return;
    // The advert pays with one reroll, which then goes through the same call as a counted one.
    ++_services.game.rerolls_left;
    _services.game.reroll_levelup();
}

void LevelUpChooser::toggle_banish() {
    // Ignores the short lock after new cards, since switching the mode does not use up an offer.
    if (!_open || _ad_pending) return;
    // Leaving the mode always works; entering it takes at least one banish left.
    _banish_mode = !_banish_mode && _services.game.banishes_left > 0;
    _refresh();
}

void LevelUpChooser::skip() {
    if (!_open || _locked()) return;
    Game& g = _services.game;
    if (g.skips_left <= 0) return;
    // Both values are taken before the call, which can change the counter and the state the reward
    // depends on.
    const int64_t reward = skip_reward();
    const int64_t before = g.skips_left;
    g.skip_levelup();
    // Game may refuse the skip (the level-up already ended): no skip, no gold.
    if (g.skips_left < before) g.grant("gold", "", static_cast<double>(reward));
}

// Keys, pad and hovering share this one focus index; the refresh repaints the old and the new
// card. An index outside the row is ignored.
void LevelUpChooser::_focus(int i) {
    if (i < 0 || i >= static_cast<int>(_cards.size())) return;
    _focus_i = i;
    _refresh();
}

void LevelUpChooser::_step_focus(int dir) {
    const int n = static_cast<int>(_cards.size());
    if (n == 0) return;
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // n: with three cards, stepping left from 0 gives (-1 + 3) % 3 = 2. An empty row has returned
    // by now, as n would be a zero divisor.
    _focus(((_focus_i + dir) % n + n) % n);
}

void LevelUpChooser::close() {
    if (!_open) return;
    // Cleared first, so a second call does nothing and the actions refuse from here on. The node
    // itself is only queued for freeing, as this runs inside its own _process.
    _open = false;
    _net_choosing(false);
    queue_free();
}

// Sends the co-op peers whether this player is choosing. Without the online service, outside co-op
// or with no room joined, nothing is sent.
void LevelUpChooser::_net_choosing(bool on) {
    Online* online = _services.online;
    if (!online || _services.game.mode != "coop" || online->room_id().empty()) return;
    online->send_event(NET_OP_LEVELUP_CHOICES, Var::dict({{"choosing", on}}));
}

// --- Keys and pad ------------------------------------------------------------------

void LevelUpChooser::_on_input(InputEvent& event) {
    // Acts on fresh presses alone: releases and key repeats pass by, so a held key does not pick
    // twice. Back requests are left to other handlers.
    if (!_open || !event.is_pressed() || event.is_echo() || event.is<BackRequestInput>()) return;
    if (_handle(event)) event.set_handled();
}

// Tries the map of the game's input first and the interface context's second, so a binding in
// either one counts. An action missing from a map is skipped.
bool LevelUpChooser::_action(std::string_view action, const InputEvent& event) const {
    if (_services.input) {
        const InputMap& m = _services.input->map();
        if (m.has_action(action) && m.event_is_action_pressed(action, event)) return true;
    }
    const InputMap& m = context()->input_map();
    return m.has_action(action) && m.event_is_action_pressed(action, event);
}

// Returns whether the event was used up; false lets it travel on. Fixed keys and pad buttons are
// tried before the bound actions, so R, B and S keep their meaning here even if a movement is
// bound to them.
bool LevelUpChooser::_handle(const InputEvent& event) {
    const bool have_cards = !_cards.empty();
    if (const auto* k = event.get<KeyInput>()) {
        const Key key = k->keycode != Key::NONE ? k->keycode : k->physical_keycode;
        for (int i = 0; i < MAX_KEYED_CARDS; ++i) {
            // Relies on the digit keys having consecutive codes: i = 2 is key 3.
            const Key digit = static_cast<Key>(static_cast<uint32_t>(Key::KEY_1) + static_cast<uint32_t>(i));
            // The physical key counts as well, for layouts where the digit row types other
            // characters.
            if (key != digit && k->physical_keycode != digit) continue;
            // With three cards key 4 is not used up and goes on to other handlers.
            if (i >= static_cast<int>(_cards.size())) return false;
            _focus(i);
            // The event is used up even when the lock refuses the pick, so the digit does not
            // trigger something else behind the chooser.
            _on_card(i);
            return true;
        }
        switch (key) {
            case Key::R:
                reroll();
                return true;
            case Key::B:
                toggle_banish();
                return true;
            case Key::S:
                skip();
                return true;
            case Key::ESCAPE:
                // Outside banish mode Escape is passed on, so that the pause key still gets it.
                if (!_banish_mode) return false;
                toggle_banish();
                return true;
            default:
                break;
        }
    } else if (const auto* j = event.get<JoyButtonInput>()) {
        switch (j->button) {
            case JoyButton::DPAD_LEFT:
                _step_focus(-1);
                // With no cards there is nothing to step through, and the event is passed on.
                return have_cards;
            case JoyButton::DPAD_RIGHT:
                _step_focus(1);
                return have_cards;
            case JoyButton::A:
                _on_card(_focus_i);
                return true;
            case JoyButton::X:
                reroll();
                return true;
            case JoyButton::Y:
                toggle_banish();
                return true;
            case JoyButton::BACK:
                skip();
                return true;
            case JoyButton::B:
                // B cancels banish mode and is swallowed otherwise, so it does nothing behind the
                // chooser.
                if (_banish_mode) toggle_banish();
                return true;
            default:
                break;
        }
    }
    // Reached by the remaining keys, pad buttons and other pressed input. The movement actions
    // count too, so the player's own keys for walking left and right step through the cards.
    if (_action("ui_left", event) || _action("move_left", event)) {
        _step_focus(-1);
        return have_cards;
    }
    if (_action("ui_right", event) || _action("move_right", event)) {
        _step_focus(1);
        return have_cards;
    }
    if (_action("ui_accept", event)) {
        _on_card(_focus_i);
        return true;
    }
    return false;
}

// --- Packaging -----------------------------------------------------------------------

void register_levelup_scene(ResourceLoader& scenes, RunUiServices& services) {
    // A packaged chooser answers every level-up: Game must wait for the player.
    services.game.set_levelup_chooser(true);
    // The factory keeps this pointer and makes a new chooser on every load, so the services must
    // outlive the registration.
    RunUiServices* s = &services;
    scenes.register_scene(LEVELUP_SCENE,
                          [s]() -> std::unique_ptr<Node> { return std::make_unique<LevelUpChooser>(*s); });
}

}  // namespace fw
