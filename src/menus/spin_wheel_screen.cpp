/*
 * Draws and animates a prize wheel and runs the screen around it. A button press enters `spin`,
 * which asks Meta for a reward and passes its slot index to `Wheel::spin_to`; `_process` then
 * turns the wheel through its phases frame by frame and finally calls back into `landed`, which
 * shows the prize and frees the buttons. The result is therefore fixed before the wheel moves, and
 * the angle arithmetic in `target_angle`, `slice_at` and `draw_face` must agree on where a slot
 * lies. `_busy` spans the whole path, and each early exit after it is set must clear it unless the
 * screen is gone.
 */
#include "menus/spin_wheel_screen.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contracts/events.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/scene/easing.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "fx/fx.hpp"
#include "menus/menu_services.hpp"
#include "meta/meta.hpp"
#include "monetize/ads.hpp"
#include "monetize/offer_event.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

namespace {
constexpr double TAU = 2.0 * std::numbers::pi;

// `fmod` keeps the sign of a, so a negative remainder is lifted by one m: -0.25 with m = 1 gives
// 0.75. Needs m above zero.
double positive_mod(double a, double m) {
    const double r = std::fmod(a, m);
    return r < 0.0 ? r + m : r;
}
}  // namespace

// --- Wheel ----------------------------------------------------------------------

const std::vector<Color>& Wheel::SLICE_COLOURS() {
    static const std::vector<Color> c = {
        Color::from_hex("e86a6a"), Color::from_hex("f2b84b"), Color::from_hex("6ac96a"), Color::from_hex("5fb6e8"),
        Color::from_hex("a77be8"), Color::from_hex("e87bb8"), Color::from_hex("e8955f"), Color::from_hex("5fe8c9")};
    return c;
}

const Color Wheel::JACKPOT_COLOUR = Color::from_hex("fff08a");

// Slots that are not an array become an empty one, so the rest of the class can count and index
// them without checking the type again. The particle storage is reserved to its cap, so a burst
// does not reallocate.
Wheel::Wheel(Var slots, std::function<double()> random01)
    : Control("Wheel"), _slots(std::move(slots)), _random(std::move(random01)) {
    if (!_slots.is_array()) _slots = Var::array();
    _parts.reserve(MAX_PARTS);
    set_mouse_filter(MouseFilter::IGNORE);
    set_process(true);
}

// Slot idx rests under the pointer at -idx * w, plus any whole turns. The floor term finds the
// last such angle not past `start`, and seven turns on top leave a travel of more than six and at
// most seven turns. With start 0, idx 2 and n 8, land is -0.25 turn and the result 6.75 turns;
// `slice_at` maps that back to 2.
double Wheel::target_angle(double start, int64_t idx, int64_t n) {
    const double w = TAU / static_cast<double>(std::max<int64_t>(n, 1));
    const double land = -static_cast<double>(idx) * w;
    double final = land + 7.0 * TAU + std::floor((start - land) / TAU) * TAU;
    while (final < start + 6.0 * TAU) final += TAU;
    return final;
}

// Inverse of `target_angle`. Slices are centred on their angle, so half a slice is added before
// dividing: slot 0 covers rotations from -w/2 to w/2. The clamp catches rounding that would bring
// the quotient up to n.
int64_t Wheel::slice_at(double rot, int64_t n) {
    const double w = TAU / static_cast<double>(std::max<int64_t>(n, 1));
    const auto i = static_cast<int64_t>(std::floor(positive_mod(-rot + w / 2.0, TAU) / w));
    return std::clamp<int64_t>(i, 0, std::max<int64_t>(n, 1) - 1);
}

// Fixes the final angle from the present rotation before the pull-back starts, so the later phases
// only have to reach it. A call during a turn starts over from the current angle and replaces the
// earlier `done`, which then does not run.
void Wheel::spin_to(int64_t idx, std::function<void()> done) {
    _done = std::move(done);
    _from = _rot;
    _final = target_angle(_rot, idx, slot_count());
    _to = _rot - PULL_BACK;
    _phase = 1;
    _phase_t = 0.0;
}

void Wheel::burst(int n) {
    const auto& colours = SLICE_COLOURS();
    for (int i = 0; i < n; ++i) {
        // At the cap the oldest particle makes room, since new ones are added at the back.
        if (_parts.size() >= MAX_PARTS) _parts.erase(_parts.begin());
        const double a = _random() * TAU;
        const double sp = 80.0 + 220.0 * _random();
        Part p;
        p.pos = size() / 2.0;
        // Y grows downwards, so the -0.6 tilts the burst upwards before gravity in `_process`
        // pulls it back.
        p.vel = Vec2(std::cos(a), std::sin(a) - 0.6) * sp;
        p.life = 0.8 + 0.8 * _random();
        // The modulo keeps the index in range even if the random source returns exactly 1.
        p.colour = colours[static_cast<size_t>(_random() * static_cast<double>(colours.size())) % colours.size()];
        p.coin = _random() < 0.4;
        _parts.push_back(p);
    }
}

void Wheel::_process(double dt) {
    _t += dt;
    if (_phase > 0) {
        _phase_t += dt;
        const double w = TAU / static_cast<double>(std::max<int64_t>(slot_count(), 1));
        const double len = _phase == 1 ? PULL_S : _phase == 2 ? RUN_S : SETTLE_S;
        // Capped at 1 so that a phase ends exactly on its target, however long the frame. Time
        // left over is dropped, not carried into the next phase.
        const double u = std::min(1.0, _phase_t / len);
        const Trans trans = _phase == 1 ? Trans::BACK : _phase == 2 ? Trans::QUART : Trans::ELASTIC;
        _rot = _from + (_to - _from) * easing::ease(trans, Ease::OUT, u);
        if (u >= 1.0) {
            _phase_t = 0.0;
            _from = _to;
            if (_phase == 1) {
                // The run overshoots the slot centre by 0.42 of a slice, less than the half slice
                // to the boundary, so it still ends on the prize slot. With 8 slots that is 18.9
                // of the 22.5 degrees available.
                _to = _final + 0.42 * w;
                _phase = 2;
            } else if (_phase == 2) {
                _to = _final;
                _phase = 3;
            } else {
                // Set outright, so no easing error remains in the resting angle. The phase returns
                // to 0 before the callback, which therefore sees an idle wheel and may start
                // another turn.
                _rot = _final;
                _phase = 0;
                if (auto done = std::move(_done)) done();
            }
        }
    }
    // Radians per second, taken from the real change of angle, so it includes the easing. The
    // floor on dt avoids dividing by zero on an empty frame.
    _speed = std::abs(_rot - _prev_rot) / std::max(dt, 0.0001);
    _prev_rot = _rot;
    // A full kick fades in a sixth of a second, a full flash in half a second.
    _kick = std::max(0.0, _kick - 6.0 * dt);
    _flash = std::max(0.0, _flash - 2.0 * dt);
    if (_phase > 0) {
        // Only the slice at the end of the frame is compared, so a frame that crosses several
        // boundaries ticks once. `_speed` has to be updated before this point, as the callback
        // receives it.
        const int64_t s = slice_at(_rot, slot_count());
        if (s != _last_slice) {
            _last_slice = s;
            _kick = 1.0;
            if (tick_cb) tick_cb(_speed);
        }
    }
    for (Part& p : _parts) {
        p.vel.y += 400.0 * dt;
        p.pos += p.vel * dt;
        p.life -= dt;
    }
    std::erase_if(_parts, [](const Part& p) { return p.life <= 0.0; });
    // Requested on idle frames too, because the bulbs run on `_t` even when the wheel rests.
    queue_redraw();
}

void Wheel::draw_face(DrawList& list, Vec2 c, double r, double rot, double alpha, bool texts) {
    const int64_t n = std::max<int64_t>(slot_count(), 1);
    const double w = TAU / static_cast<double>(n);
    const auto& colours = SLICE_COLOURS();
    UiContext* ctx = context();
    for (int64_t i = 0; i < n; ++i) {
        const Var& slot = _slots.at(static_cast<size_t>(i));
        const bool jackpot = slot.get("reward").get("jackpot").as_bool(false);
        const Color col =
            (jackpot ? JACKPOT_COLOUR : colours[static_cast<size_t>(i) % colours.size()]).with_alpha(alpha);
        // Angle 0 points right, so a quarter turn back puts slot 0 at the top under the pointer,
        // and half a slice back centres it there. `slice_at` relies on the same layout.
        const double from = rot + static_cast<double>(i) * w - std::numbers::pi / 2.0 - w / 2.0;
        std::vector<Vec2> fan = {c};
        // Nine rim points make eight chords per slice; the first and last lie on the slice's
        // edges, so neighbours meet without a gap.
        for (int k = 0; k < 9; ++k) {
            const double a = from + w * k / 8.0;
            fan.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
        }
        list.polygon(fan, col);
        if (!texts || !ctx || !ctx->fallback_font()) continue;
        const double mid = from + w / 2.0;
        const std::string label = reward_text(slot.get("reward"));
        TextDrawStyle st;
        st.size = 16;
        st.color = Color::from_hex("2b1d12");
        st.align = TextAlign::LEFT;
        // At most 0.58 r wide: a long prize is set smaller rather than cut by the rim.
        while (st.size > 8 && measure_width(*ctx->fallback_font(), label, st) > 0.58 * r) --st.size;
        // Moves the origin to the hub with x along the middle of the slice, so the label reads
        // outwards. It starts at 0.38 r and, at 0.58 r wide, ends at 0.96 r, inside the rim. The
        // pop below must match this push, or later slices would inherit the turn.
        list.push_transform(Transform2D::make(c, mid, {1.0, 1.0}));
        draw_text(list, ctx->text_cache(), *ctx->fallback_font(), {0.38 * r, st.size * 0.35}, label, st);
        list.pop_transform();
    }
}

void Wheel::_draw(DrawList& list) {
    const Vec2 c = size() / 2.0;
    // The margin of 14 holds the bulbs, which reach r + 12 (centre at r + 8, radius 4).
    const double r = std::min(size().x, size().y) / 2.0 - 14.0;
    if (r <= 0.0) return;
    const double blur = std::clamp(_speed / 18.0, 0.0, 1.0);
    if (blur > 0.15)
        for (int k = 1; k <= 3; ++k) draw_face(list, c, r, _rot - k * _speed * 0.012, 0.22 * blur, false);
    draw_face(list, c, r, _rot, 1.0, true);
    const bool spin = _phase > 0;
    for (int i = 0; i < 24; ++i) {
        const double f = i / 24.0;
        const double hue = positive_mod(f - _t * (0.4 + (spin ? 1.5 : 0.0)), 1.0);
        // Three waves around 24 bulbs: four lit, then four dark, and so on. The pattern moves one
        // wave a second at rest and five during a spin.
        const bool lit = positive_mod(f * 3.0 - _t * (1.0 + (spin ? 4.0 : 0.0)), 1.0) < 0.5;
        const double a = f * TAU - std::numbers::pi / 2.0;
        list.circle(c + Vec2(std::cos(a), std::sin(a)) * (r + 8.0), 4.0,
                    lit ? Color::from_hsv(hue, 0.7, 1.0) : Color(0.3, 0.25, 0.3));
    }
    // The pointer kicks against the travel at every slice boundary.
    const Vec2 tip = c + Vec2(0.0, -r + 10.0);
    const double kick = -0.5 * _kick;
    // Rotates about the tip, which stays in place while the base swings by up to half a radian.
    auto turn = [&](Vec2 v) {
        return tip + Vec2(v.x * std::cos(kick) - v.y * std::sin(kick), v.x * std::sin(kick) + v.y * std::cos(kick));
    };
    const std::vector<Vec2> tri = {tip, turn({-10.0, -22.0}), turn({10.0, -22.0})};
    const Color pointer = Color::from_hex("fff3a0");
    list.polygon(tri, pointer);
    list.polyline(tri, Color::BLACK, 2.0, true);
    list.circle(c, 14.0, pointer);
    list.arc(c, 14.0, 0.0, TAU, 24, Color::BLACK, 2.0);
    for (const Part& p : _parts) {
        if (p.coin)
            list.circle(p.pos, 3.0, UiTokens::ACCENT);
        else
            list.rect(Rect2(p.pos - Vec2(2.0, 2.0), {4.0, 4.0}), p.colour);
    }
    // Drawn last so that it covers wheel, pointer and particles; a fresh flash starts at half
    // opacity.
    if (_flash > 0.0) list.rect(Rect2({0.0, 0.0}, size()), Color(1.0, 1.0, 1.0, 0.5 * _flash));
}

// --- Screen ---------------------------------------------------------------------

SpinWheelScreen::SpinWheelScreen(MenuServices& services)
    : UIScreen(services.ui.events, run_screen_services(services.ui), "SpinWheelScreen"), _m(services) {}

void SpinWheelScreen::_setup() {
    title_text = "Lucky Spin";
    const Var& back = args.get("back");
    // Only a non-empty string replaces `back_to`; otherwise its existing value stands.
    if (back.is_string() && !back.as_string().empty()) back_to = back.as_string();
}

void SpinWheelScreen::_build() {
    UiKit& kit = _m.ui.kit;
    ResourceLoader* scenes = _m.ui.scenes;
    if (scenes && scenes->scene_exists(SPECTACLE_PATH)) {
        if (std::unique_ptr<Node> node = scenes->load(SPECTACLE_PATH)) {
            // The arguments are set before the node joins the tree, so they are in place when it
            // does. On this path `wheel` and the buttons stay null, and `spin` and
            // `update_buttons` check for that.
            if (auto* with_args = dynamic_cast<ScreenArgs*>(node.get()))
                with_args->args = Var::dict({{"embedded", true}});
            if (auto* c = dynamic_cast<Control*>(node.get())) {
                c->set_size_flags_horizontal(SIZE_EXPAND_FILL);
                c->set_size_flags_vertical(SIZE_EXPAND_FILL);
            }
            embedded = content->add_child(std::move(node));
            return;
        }
    }

    auto row = kit.hbox(16);
    row->set_size_flags_vertical(SIZE_EXPAND_FILL);
    Fx* fx = _m.ui.fx;
    // The fallback keeps its state behind a shared pointer, so copies of the function continue one
    // sequence. Shifting by 11 leaves 53 bits, and dividing by 2^53 gives a value from 0 up to but
    // not including 1.
    auto random = fx ? std::function<double()>([fx] { return fx->rng.randf(); })
                     : std::function<double()>([state = std::make_shared<uint64_t>(0x9e3779b97f4a7c15ull)] {
                           // A small fixed sequence where no effects hub is present (tests, tools).
                           *state = *state * 6364136223846793005ull + 1442695040888963407ull;
                           return static_cast<double>(*state >> 11) / 9007199254740992.0;
                       });
    auto w = std::make_unique<Wheel>(_m.ui.meta ? _m.ui.meta->_wheel() : Var::array(), std::move(random));
    w->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    w->set_size_flags_vertical(SIZE_EXPAND_FILL);
    Events& events = _events;
    w->tick_cb = [&events](double speed) {
        // The value falls as the wheel speeds up: 1 at rest, 0.5 at 15 radians per second, 0 from
        // 30 on.
        events.sfx_request.emit("spin_tick", Vec2(std::clamp(1.0 - speed / 30.0, 0.0, 1.0), 0.0));
        events.haptic_request.emit("light");
    };
    wheel = row->add_child(std::move(w));

    auto side = kit.vbox(10);
    side->set_alignment(BoxAlignment::CENTER);
    side->set_custom_minimum_size({220.0, 0.0});
    auto t = kit.wrap(INTRO, 16, UiTheme::TEXT, HAlign::CENTER);
    t->set_name("Text");
    t->set_auto_translate(false);
    text = side->add_child(std::move(t));
    // The button callbacks hold a weak reference, so a press that arrives after the screen has
    // gone does nothing.
    WeakRef<SpinWheelScreen> self(this);
    spin_button = side->add_child(kit.button("SPIN!",
                                             [self] {
                                                 if (SpinWheelScreen* s = self.get()) s->spin(false).detach();
                                             },
                                             "GreenButton", {0.0, 48.0}));
    spin_button->set_name("Spin");
    default_button = spin_button;
    // No advert spin where adverts cannot play (the web, the remote flag off).
    if (!is_web(_m.ui.display().platform) && (!_m.ui.ads || _m.ui.ads->ads_available())) {
        ad_button = side->add_child(kit.button("Spin again (ad)",
                                               [self] {
                                                   if (SpinWheelScreen* s = self.get()) s->spin(true).detach();
                                               },
                                               "YellowButton", {0.0, 38.0}));
        ad_button->set_name("SpinAd");
    }
    row->add_child(std::move(side));
    content->add_child(std::move(row));
    update_buttons();
}

void SpinWheelScreen::update_buttons() {
    Meta* meta = _m.ui.meta;
    // Each button asks Meta about its own kind of spin, so a used free spin can leave the advert
    // button on. Without Meta both stay off.
    if (spin_button) spin_button->set_disabled(_busy || !meta || !meta->spin_available(false));
    if (ad_button) ad_button->set_disabled(_busy || !meta || !meta->spin_available(true));
}

Task<void> SpinWheelScreen::spin(bool via_ad) {
    if (_busy || !_m.ui.meta || !wheel) co_return;
    // Busy from the press: a second press during the advert starts nothing.
    _busy = true;
    update_buttons();
    if (via_ad) {
        // Taken before the wait, because the screen may be closed during the advert. The check
        // right after it must come before any member is touched. A missing `Ads` counts as not
        // watched.
        WeakRef<SpinWheelScreen> self(this);
        Ads* ads = _m.ui.ads;
        const bool watched = ads && co_await ads->show_rewarded(OfferEvent::PLACEMENT_SPIN);
        if (!self.get()) co_return;
        if (!watched) {
            _busy = false;
            update_buttons();
            co_return;
        }
    }
    const Var reward = _m.ui.meta->spin(via_ad);
    // Meta gave no prize: release the buttons and leave the wheel still.
    if (!reward.is_dict() || reward.empty()) {
        _busy = false;
        update_buttons();
        co_return;
    }
    const int64_t n = wheel->slot_count();
    // Kept within the slots so the wheel has a real slice to aim at; with no slots it becomes 0.
    const int64_t idx = std::clamp<int64_t>(reward.get("index").as_int(0), 0, std::max<int64_t>(n, 1) - 1);
    WeakRef<SpinWheelScreen> self(this);
    // The coroutine ends here while `_busy` stays set; `landed` clears it when the wheel rests.
    // The callback captures its own `reward`, since the local one is gone by then.
    wheel->spin_to(idx, [self, reward] {
        if (SpinWheelScreen* s = self.get()) s->landed(reward);
    });
}

void SpinWheelScreen::landed(const Var& reward) {
    const bool jackpot = reward.get("jackpot").as_bool(false);
    wheel->burst(jackpot ? 120 : 60);
    wheel->set_flash(1.0);
    _events.screen_shake.emit(jackpot ? 10.0 : 5.0, 0.4);
    _events.sfx_request.emit(jackpot ? "jackpot" : "win", Vec2());
    _events.haptic_request.emit("heavy");
    const Translations* tr = _services.translations;
    const std::string pattern =
        tr && tr->has_translation("SPIN_YOU_WON") ? tr->tr("SPIN_YOU_WON") : std::string("You won %s!");
    if (text) text->set_text(fill_texts(pattern, {reward_text(reward)}));
    _busy = false;
    // Asks Meta again after the spin, so a button comes back only if another spin of its kind is
    // available.
    update_buttons();
}

}  // namespace fw
