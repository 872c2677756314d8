// The hub's floating numbers and texts: spawning from the ring, merging hits
// on one target, the crit style and the per-frame motion.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fx/fx.hpp"
#include "fx/hit_feel.hpp"

namespace fw {

namespace {

// t is not clamped, so the values above 1 that pop_factor passes in carry through and give the
// overshoot.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// The pop of a label: from 1.6 (1.2 when calm) to 1.0 over 0.16 s, with the
// slight overshoot of an ease-out-back curve.
double pop_factor(double pa, bool calm) {
    // x runs from -1 to 0 and then stays there. At pa = 0, e is 0 and the factor 1.6; at 0.08 s, e
    // is about 1.09 and the factor dips to about 0.95; from 0.16 s on it is exactly 1.0.
    const double x = std::min(pa / 0.16, 1.0) - 1.0;
    const double e = 1.0 + 2.70158 * x * x * x + 1.70158 * x * x;
    return lerp(calm ? 1.2 : 1.6, 1.0, e);
}

// The cast drops the fraction: 12.9 shows as 12 and 0.6 as 0.
void set_int_text(std::string& out, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    out.assign(buf);
}

}  // namespace

// The first match is enough, because damage_number clears the flag on a target's older label
// before it sets a new one. The slot found may be hidden or too old to merge, so the caller checks
// that.
int Fx::_merging_slot(int64_t tid) const {
    const std::vector<FxTextSlot>& slots = _text->slots();
    for (size_t k = 0; k < slots.size(); ++k) {
        if (slots[k].merges && slots[k].tid == tid) return static_cast<int>(k);
    }
    return -1;
}

// Rises from 0 at 40 active labels through 0.5 at 80 to 1 at 120. _active is the count of the last
// _step_texts, so labels spawned since then are not in it.
double Fx::_crowd_factor() const {
    return std::clamp((_active - 40) / 80.0, 0.0, 1.0);
}

int Fx::_spawn_text(Vec2 pos, const std::string& text, const Color& color, double scale, double life) {
    std::vector<FxTextSlot>& slots = _text->slots();
    const int i = _next_num;
    // The ring moves on whether or not the next slot is still showing, so a burst of texts
    // overwrites the oldest ones.
    _next_num = (_next_num + 1) % _number_cap();
    FxTextSlot& s = slots[static_cast<size_t>(i)];
    // A reused slot must stop collecting hits for its former target, or they would be added to
    // this new text.
    s.merges = false;
    s.text = text;
    s.fill = color;
    s.col = color;
    s.visible = true;
    s.tilt = 0.0;
    s.jitter = {};
    s.bright = 1.0;
    s.opacity = 1.0;
    s.outline = OUTLINE;
    s.scale = scale * 1.6;
    // With the gravity below, the label peaks after about 0.3 s, some 19 px above its spawn point
    // (125² / 840).
    s.v = {rng.randf_range(-40.0, 40.0), -125.0};
    s.g = 420.0;
    s.age = 0.0;
    s.pa = 0.0;
    s.life = life;
    s.tid = -1;
    s.crit = false;
    s.sh = 0.0;
    s.amt = 0.0;
    s.base = scale;
    s.p = pos;
    s.pos = pos;
    s.y0 = pos.y;
    s.bounce = false;
    _text->queue_redraw();
    return i;
}

void Fx::pop_text(Vec2 pos, const std::string& text, const Color& color) {
    _spawn_text(pos, text, color, 1.2, 0.9);
}

void Fx::announce(const std::string& text, const Color& color) {
    const Vec2 at = _player_pos() - Vec2{0.0, 40.0};
    const int i = _spawn_text(at, text, color, 2.0, 1.4);
    FxTextSlot& s = _text->slots()[static_cast<size_t>(i)];
    // Zero gravity selects the damped drift in _step_texts: at 20 px/s the text rises only about 3
    // px and then hangs there.
    s.g = 0.0;
    s.v = {0.0, -20.0};
}

void Fx::_crit_style(int slot, Vec2 pos) {
    FxTextSlot& s = _text->slots()[static_cast<size_t>(slot)];
    // A label that merges into an earlier crit has its mark back already, so the test prevents a
    // second one.
    if (s.text.empty() || s.text.back() != '!') s.text.push_back('!');
    s.crit = true;
    s.col = ACCENT;
    s.fill = ACCENT;
    // The crit size falls from 2.6 to 1.82 in a full crowd, but a label that has grown larger
    // through merging keeps its size.
    s.base = std::max(s.base, 2.6 * lerp(1.0, 0.7, _crowd_factor()));
    s.pa = 0.0;
    s.sh = 0.22;
    s.life = 0.95;
    s.tilt = reduced_motion() ? 0.0 : rng.randf_range(-0.2, 0.2);
    s.outline = DANGER_SHADE;
    if (CritStarSink* stars = _crit_stars.get()) stars->crit_star(pos);
    shake(1.5, 0.08);
}

void Fx::damage_number(Vec2 pos, double amount, bool crit) {
    // The pending target and element are used up first, so the early returns below cannot leave
    // them to a later number.
    const int64_t tid = _hit_id;
    const std::string el = _hit_el;
    _hit_id = -1;
    _hit_el.clear();
    std::vector<FxTextSlot>& slots = _text->slots();

    if (tid >= 0) {
        const int at = _merging_slot(tid);
        if (at >= 0) {
            FxTextSlot& s = slots[static_cast<size_t>(at)];
            if (s.visible && s.age < COMBO_T) {
                s.amt += amount;
                // Rewriting the text drops the crit mark, so the next line puts it back.
                set_int_text(s.text, s.amt);
                if (s.crit) s.text.push_back('!');
                s.base = std::min(s.base + 0.06, 3.0);
                s.age = 0.0;
                s.pa = 0.0;
                s.g = 0.0;
                // The label climbs in damped kicks until it is 36 px above its spawn height; after
                // that, further hits leave it in place.
                s.v = (s.y0 - s.p.y) < 36.0 ? Vec2{0.0, -90.0} : Vec2{};
                if (crit) _crit_style(at, pos);
                _text->queue_redraw();
                return;
            }
        }
    }

    // Compared before this hit moves the average: with 10, a hit of 40 is big and then lifts the
    // average to 11.5. Merged hits return earlier and do not count in it.
    const bool big = amount > 3.0 * _avg;
    _avg += (amount - _avg) * 0.05;
    if (_active > CROWD_THROTTLE && !crit && !big && amount < _avg) return;

    Color col = Color::WHITE;
    std::optional<Color> el_col = el.empty() ? std::nullopt : HitFeel::element(el);
    if (el_col) {
        col = el_col->lightened(0.25);
    } else if (big || amount >= 50.0) {
        col = WARN;
    }
    const double f = _crowd_factor();
    // A hit of 40 outside a crowd gives 1.3 * 1.32 = 1.72, or 2.57 when it is also big.
    double scale = 1.3 * (1.0 + std::min(amount * 0.008, 0.5)) * lerp(1.0, 0.8, f);
    if (big) scale *= 1.5;

    std::string text;
    set_int_text(text, amount);
    const Vec2 at = pos + Vec2{rng.randf_range(-6.0, 6.0), -10.0};
    const int i = _spawn_text(at, text, col, scale, 0.75);
    FxTextSlot& s = slots[static_cast<size_t>(i)];
    if (big) {
        s.life = 0.95;
        s.tilt = reduced_motion() ? 0.0 : rng.randf_range(-0.18, 0.18);
    }
    s.amt = amount;
    s.tid = tid;
    if (tid >= 0) {
        // The newest label of a target takes its next hits; an older one
        // of the same target is left to fade.
        const int old = _merging_slot(tid);
        if (old >= 0) slots[static_cast<size_t>(old)].merges = false;
        // Set after the search above, which would otherwise be able to find this new label itself.
        s.merges = true;
    }
    // Comes last so that the crit colour, life and tilt replace those of a big hit.
    if (crit) _crit_style(i, pos);
}

void Fx::_step_texts(double rd) {
    const bool calm = reduced_motion();
    int count = 0;
    bool any = false;
    for (FxTextSlot& s : _text->slots()) {
        if (!s.visible) continue;
        any = true;
        ++count;
        s.age += rd;
        if (s.age >= s.life) {
            s.visible = false;
            continue;
        }
        if (s.g != 0.0) {
            s.v.y += s.g * rd;
        } else {
            // The floor of 0 keeps a frame longer than 1/6 s from reversing the motion.
            s.v *= std::max(0.0, 1.0 - 6.0 * rd);
        }
        s.p += s.v * rd;
        // The floor lies 8 px under the spawn height. The first contact rebounds with 35% of the
        // speed; later ones stop the label.
        if (s.g != 0.0 && s.p.y > s.y0 + 8.0) {
            s.p.y = s.y0 + 8.0;
            s.v = s.bounce ? Vec2{} : Vec2{s.v.x * 0.5, -0.35 * s.v.y};
            s.bounce = true;
        }
        s.jitter = {};
        if (s.sh > 0.0) {
            s.sh -= rd;
            if (!calm) s.jitter = {rng.randf_range(-2.0, 2.0), rng.randf_range(-2.0, 2.0)};
        }
        s.pa += rd;
        s.scale = s.base * pop_factor(s.pa, calm);
        s.bright = 1.0;
        s.fill = s.col;
        if (s.crit) {
            if (s.pa < 0.05) {
                s.fill = Color::WHITE;
                s.bright = 2.0;
            } else if (!calm && s.pa < 0.3 && static_cast<int>(s.pa * 30.0) % 2 == 1) {
                s.fill = CRIT_FLICKER;
            }
        }
        // The last 35% of the life is the fade: a label of 0.75 s starts to fade at about 0.49 s.
        const double fade_from = 0.65 * s.life;
        s.opacity = s.age <= fade_from ? 1.0 : std::max(0.0, 1.0 - (s.age - fade_from) / (s.life - fade_from));
    }
    _active = count;
    // A label that ended in this frame counts too, so the last one is also wiped from the picture.
    if (any) _text->queue_redraw();
}

}  // namespace fw
