/*
 * Celebrates rewards over the menus by reacting to events for currency, purchases, claims,
 * leaderboards and navigation. The operations queue chips, rings and flying coins, which
 * `_process` ages and `_draw` paints, or start animations on labels: scale pops, number count-ups
 * and the rank banner. Most of those labels belong to other screens, so they are found by walking
 * the scene tree and kept only as weak references that each step checks again. A coin that lands
 * and a count that finishes both start a label pop, which is why pops are stepped before either of
 * them in a frame.
 */
#include "fx/ui_vfx.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "contracts/events.hpp"
#include "contracts/rarity.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/log/log.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/label.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"
#include "perf/perf.hpp"

namespace fw {

namespace {

constexpr double PI = 3.14159265358979323846;

// Multiplies the colour's own alpha instead of replacing it, so a translucent colour stays
// translucent at full strength.
Color with_alpha(Color c, double a) {
    c.a *= std::clamp(a, 0.0, 1.0);
    return c;
}

Color lightened(const Color& c, double k) {
    return Color(c.r + (1.0 - c.r) * k, c.g + (1.0 - c.g) * k, c.b + (1.0 - c.b) * k, c.a);
}

// Eases from 0 to 1 but overshoots on the way: t = 0.5 already gives about 1.09 before it settles
// at exactly 1.
double back_out(double t) {
    const double c1 = 1.70158;
    const double c3 = c1 + 1.0;
    const double u = t - 1.0;
    return 1.0 + c3 * u * u * u + c1 * u * u;
}

// A label queued for deletion is still in the tree for a while, so it is ruled out separately.
bool shown(const Label* l) {
    return l && l->is_inside_tree() && l->is_visible_in_tree() && !l->is_queued_for_deletion();
}

Vec2 centre_of(const Label* l) {
    const Rect2 r = l->global_rect();
    return r.position + r.size * 0.5;
}

// Gives null for an unknown role as well as for a label the screen does not have; `shown` accepts
// null, so callers need no extra test.
Label* role_label(const CelebrationLabels& c, std::string_view role) {
    if (role == "gold") return c.celebration_gold_label();
    if (role == "gems") return c.celebration_gem_label();
    if (role == "money") return c.celebration_money_label();
    if (role == "rewards") return c.celebration_rewards_label();
    return nullptr;
}

// Searches depth first and takes the first visible match in tree order. A screen whose label is
// hidden does not end the search, so another screen further on can still supply it.
Label* find_in(Node& n, std::string_view role) {
    if (const auto* c = dynamic_cast<const CelebrationLabels*>(&n)) {
        Label* l = role_label(*c, role);
        if (shown(l)) return l;
    }
    for (size_t i = 0; i < n.get_child_count(); ++i)
        if (Label* l = find_in(*n.get_child(i), role)) return l;
    return nullptr;
}

Node* find_results(Node& n) {
    if (const auto* c = dynamic_cast<const CelebrationLabels*>(&n)) {
        if (shown(c->celebration_rewards_label())) return &n;
    }
    for (size_t i = 0; i < n.get_child_count(); ++i)
        if (Node* r = find_results(*n.get_child(i))) return r;
    return nullptr;
}

// Any text with a colon is passed over, so "Score: 120" stays as it is although `split_number`
// would accept it. The order found here later sets the order in which the counts start.
void collect_numbers(Node& n, std::vector<Label*>& out) {
    if (auto* l = dynamic_cast<Label*>(&n)) {
        if (l->text().find(':') == std::string::npos && UiVfx::split_number(l->text(), nullptr)) out.push_back(l);
    }
    for (size_t i = 0; i < n.get_child_count(); ++i) collect_numbers(*n.get_child(i), out);
}

}  // namespace

const std::vector<Color>& UiVfx::CONFETTI() {
    // Built on first use, so it does not depend on the order in which globals are initialised.
    // `confetti` copies it into an array of six, so more colours here need a larger array there.
    static const std::vector<Color> c = {rgb_hex(0xffd86b), rgb_hex(0xff9fc4), rgb_hex(0x7fe3ff),
                                         rgb_hex(0x8be37f), rgb_hex(0xc58bff), rgb_hex(0xffad5d)};
    return c;
}

UiVfx::UiVfx(Services services) : CanvasItem("UiVfx"), _s(std::move(services)) {
    set_process_mode(ProcessMode::ALWAYS);
    _chips.reserve(CHIP_CAP);
    _rings.reserve(RING_ROOM);
    _flyers.reserve(FLYER_ROOM);
    _pops.reserve(8);
    // The saved totals are the baseline for the first currency event. Without them the whole
    // existing balance would look like a gain.
    _gold = _s.save.get_currency("gold");
    _gems = _s.save.get_currency("gems");
    Events& ev = _s.events;
    ev.currency_changed.connect(this, [this](const std::string& kind, int64_t total) { _on_currency(kind, total); });
    ev.hub_upgrade_bought.connect(this, [this](const std::string&, int64_t) { pop(source_point(), Fx::SUCCESS); });
    // Every seventh day gets the larger burst: day 14 throws 40 and day 15 throws 24, before
    // scaling.
    ev.daily_claimed.connect(this,
                             [this](int64_t day, const Var&) { confetti(source_point(), day % 7 == 0 ? 40 : 24); });
    ev.battlepass_claimed.connect(this, [this](int64_t, bool premium) {
        if (premium) {
            confetti(source_point(), 36, RARITY_COLOR_LEGENDARY);
        } else {
            confetti(source_point(), 22);
        }
    });
    ev.leaderboard_loaded.connect(this,
                                  [this](const std::string& board, const Var& records) { _on_board(board, records); });
    ev.navigate.connect(this, [this](const std::string& screen, const Var&) {
        // Counted down by `_process`, so the results labels are looked for on the third frame
        // after the event, which gives the screen time to appear.
        if (screen == "results") _results_wait = 3;
    });
}

UiVfx::~UiVfx() = default;

void UiVfx::_enter_tree() {
    set_process(true);
}

// --- Switches ----------------------------------------------------------------------

bool UiVfx::calm() const {
    const HeroVfx* h = _s.fx.hero_vfx();
    return h && h->calm();
}

bool UiVfx::reduced() const {
    const HeroVfx* h = _s.fx.hero_vfx();
    return h && h->reduced();
}

double UiVfx::scale() const {
    const double p = _s.perf ? _s.perf->particles : 1.0;
    // An infinite or NaN factor counts as 1 and a negative one as 0, so the chip counts computed
    // from it stay sensible. A factor of 0.6 with reduced effects gives 0.3.
    return (std::isfinite(p) ? std::max(p, 0.0) : 1.0) * (reduced() ? 0.5 : 1.0);
}

double UiVfx::_rand(double lo, double hi) {
    return _s.fx.rng.randf_range(lo, hi);
}

// --- Points and labels -------------------------------------------------------------

Vec2 UiVfx::source_point() const {
    const Vec2 view = _s.viewport ? _s.viewport() : Vec2(640.0, 360.0);
    const Vec2 p = _s.pointer ? _s.pointer() : Vec2();
    const bool inside = p.x >= 0.0 && p.y >= 0.0 && p.x < view.x && p.y < view.y;
    // A pointer at exactly (0, 0) is taken as no pointer at all, so the effect starts from the
    // middle of the view, as it does for one outside.
    if (inside && !(p.x == 0.0 && p.y == 0.0)) return p;
    return view * 0.5;
}

Label* UiVfx::find_label(std::string_view role) const {
    SceneTree* tree = get_tree();
    // Searches afresh on each call, so the answer follows screen changes; the cost is a walk
    // through the tree.
    return tree && tree->root() ? find_in(*tree->root(), role) : nullptr;
}

// Accepts a text with exactly one number, commas included. "+1,250 gold" splits into "+", "1,250"
// and " gold", while "3/10" is refused because a digit follows the first number. `out` may be null
// when only the answer matters, and it is left untouched on failure.
bool UiVfx::split_number(std::string_view text, NumberText* out) {
    size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return false;
    size_t j = i;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == ',')) ++j;
    for (size_t k = j; k < text.size(); ++k)
        if (std::isdigit(static_cast<unsigned char>(text[k]))) return false;  // a second number
    if (out) {
        out->prefix = std::string(text.substr(0, i));
        out->digits = std::string(text.substr(i, j - i));
        out->suffix = std::string(text.substr(j));
    }
    return true;
}

// --- Operations ----------------------------------------------------------------------

void UiVfx::_spray(Vec2 at, int n, double speed, double life, double gravity, const Color* colours, size_t n_colours) {
    for (int i = 0; i < n; ++i) {
        // The oldest chip makes room: the list stays at its reserved size.
        if (_chips.size() >= CHIP_CAP) _chips.erase(_chips.begin());
        // With gravity the chips leave in an upward fan, 1.3 radians to either side, and then rain
        // down. Without it they scatter all around.
        const double dir = gravity > 0.0 ? -PI / 2.0 + _rand(-1.3, 1.3) : _rand(0.0, 2.0 * PI);
        const double v = speed * _rand(0.4, 1.0);
        Chip c;
        c.pos = at;
        c.vel = Vec2(std::cos(dir), std::sin(dir)) * v;
        c.life = life * _rand(0.7, 1.0);
        c.gravity = gravity;
        // Colours are dealt out in turn, so `n_colours` must not be 0.
        c.colour = colours[static_cast<size_t>(i) % n_colours];
        c.size = _rand(4.0, 8.0);
        c.rot = _rand(0.0, 2.0 * PI);
        _chips.push_back(c);
    }
    queue_redraw();
}

void UiVfx::_ring(Vec2 at, double life, double radius, const Color& colour, int rays, bool chevrons) {
    if (_rings.size() >= RING_ROOM) _rings.erase(_rings.begin());
    Ring r;
    r.centre = at;
    r.life = life;
    r.radius = radius;
    r.colour = colour;
    // Reduced motion drops the turning rays but keeps the ring, so the event still gets a visible
    // answer.
    r.rays = calm() ? 0 : rays;
    r.chevrons = chevrons;
    _rings.push_back(r);
    queue_redraw();
}

void UiVfx::pop(Vec2 at, const Color& colour) {
    _ring(at, 0.4, 46.0, colour, 8, false);
    const std::array<Color, 2> colours = {colour, Color::WHITE};
    // Scaling touches the chips alone: at 0.5 there are 7 instead of 14, and at 0 the ring still
    // shows.
    _spray(at, static_cast<int>(14 * scale()), 260.0, 0.6, 0.0, colours.data(), colours.size());
}

void UiVfx::confetti(Vec2 at, int n, const Color& tint) {
    std::array<Color, 6> colours{};
    size_t count = 0;
    // A tint with zero alpha selects the mixed palette. A visible tint fills three entries, and
    // `count` keeps the unused rest of the array from being dealt out.
    if (tint.a > 0.0) {
        colours = {tint, lightened(tint, 0.4), Color::WHITE};
        count = 3;
    } else {
        const auto& c = CONFETTI();
        std::copy(c.begin(), c.end(), colours.begin());
        count = c.size();
    }
    _ring(at, 0.6, 80.0, colours[0], 12, false);
    _spray(at, static_cast<int>(n * scale()), 420.0, 1.4, 520.0, colours.data(), count);
}

// Sends coins or gems from the source point to the matching label. Nothing happens for a loss,
// another currency, or when neither that label nor the shared "money" label is visible.
void UiVfx::coins_to(std::string_view kind, int64_t gain) {
    const bool gems = kind == "gems";
    if (gain <= 0 || (!gems && kind != "gold")) return;
    Label* target = find_label(gems ? "gems" : "gold");
    if (!target) target = find_label("money");
    if (!target) return;
    // Larger gains send more coins, within limits: 100 gives 3 + 5 = 8 unless `MAX_COINS` is
    // lower.
    int n = static_cast<int>(std::clamp<int64_t>(3 + gain / 20, 3, MAX_COINS));
    if (reduced()) n = std::min(n, MAX_COINS_REDUCED);
    const Vec2 src = source_point();
    const Vec2 end = centre_of(target);
    const Vec2 mid = (src + end) * 0.5;
    for (int i = 0; i < n; ++i) {
        // Coins already in flight are not pushed out; the new ones beyond the room are left off.
        if (_flyers.size() >= FLYER_ROOM) break;
        Flyer f;
        f.start = src + Vec2(_rand(-14.0, 14.0), _rand(-14.0, 14.0));
        // The control point lies 40 to 140 above the midpoint, which bends the path into an arc,
        // and its random offset keeps the coins apart.
        f.control = mid + Vec2(_rand(-120.0, 120.0), _rand(-140.0, -40.0));
        f.end = end;
        // Negative ages launch the coins 0.05 s apart; `_draw` skips a coin until its age reaches
        // 0.
        f.age = -0.05 * i;
        f.colour = gems ? GEMS : GOLD;
        f.gems = gems;
        _flyers.push_back(f);
    }
    queue_redraw();
}

void UiVfx::_on_currency(const std::string& kind, int64_t total) {
    int64_t* last = kind == "gold" ? &_gold : kind == "gems" ? &_gems : nullptr;
    if (!last) return;
    // The stored total is updated before any of the checks below. If gold goes from 100 to 150
    // during a run and to 170 in the menu, only the last 20 fly.
    const int64_t previous = *last;
    *last = total;
    if (total <= previous) return;
    const Game::State st = _s.game.state();
    if (st == Game::State::RUN || st == Game::State::PAUSED || st == Game::State::LEVELUP) return;
    coins_to(kind, total - previous);
}

void UiVfx::_land(const Flyer& f) {
    // The label is looked up again because the screen may have changed during the flight. If none
    // is left, the pop and sparks are skipped but the coin sound still plays.
    if (Label* l = find_label(f.gems ? "gems" : "gold"); l || (l = find_label("money"))) {
        _pop_label(l, 1.18, 0.05, 0.18);
        const std::array<Color, 2> colours = {f.colour, Color::WHITE};
        _spray(centre_of(l), static_cast<int>(3 * scale()), 140.0, 0.3, 0.0, colours.data(), colours.size());
    }
    _s.events.sfx_request.emit("coin", Vec2());
}

void UiVfx::_pop_label(Label* label, double peak, double up, double down) {
    // A label has at most one pop, since two would fight over its scale. A repeat restarts the
    // running one and keeps its first peak and timings, so a stream of coins does not stack up.
    for (LabelPop& p : _pops) {
        if (p.label.get() == label) {
            p.age = 0.0;
            return;
        }
    }
    // Scaling happens around the pivot, so it has to be the centre or the label would grow out of
    // its corner.
    label->set_pivot_offset(label->size() * 0.5);
    _pops.push_back({WeakRef<Label>(label), 0.0, up, down, peak});
}

void UiVfx::_on_board(const std::string& board, const Var& records) {
    const std::string me = _s.user_id ? _s.user_id() : std::string();
    if (me.empty() || !records.is_array()) return;
    for (const Var& r : records.as_array()) {
        if (!r.is_dict() || r.get("user_id").as_string_view() != me) continue;
        const std::string key = "vfx_rank_" + board;
        const Var& prev_v = _s.save.get_value(key);
        const int64_t previous = prev_v.is_number() ? prev_v.as_int() : 0;
        const Var& rank_v = r.get("rank");
        const int64_t rank = rank_v.is_number() ? rank_v.as_int() : 0;
        // Saved before the comparison and whatever its outcome, so an improvement is celebrated
        // once. A missing rank is stored as 0, which makes the next one count as a first entry.
        _s.save.set_value(key, rank);
        // A smaller number is a better rank: 12 to 9 celebrates, while 9 to 12 or a first entry
        // does not.
        if (previous > 0 && rank > 0 && rank < previous) rank_up(rank);
        return;
    }
}

void UiVfx::rank_up(int64_t rank) {
    const Vec2 view = _s.viewport ? _s.viewport() : Vec2(640.0, 360.0);
    const Vec2 at(view.x * 0.5, view.y * 0.22);
    // A second improvement replaces the banner on show, so two never run through `_step_banner` at
    // once.
    if (Label* old = _banner.get()) old->queue_free();
    const std::string ranks = _s.tr ? _s.tr("HUB_RANKS") : std::string("HUB_RANKS");
    const std::string text = ranks + "  #" + std::to_string(rank);
    std::unique_ptr<Label> label = _s.banner_label ? _s.banner_label(text) : nullptr;
    if (!label) label = std::make_unique<Label>(text);
    label->set_name("RankUpBanner");
    // The text is already translated and carries a number, so it must not be looked up again as a
    // key.
    label->set_auto_translate(false);
    label->set_mouse_filter(MouseFilter::IGNORE);
    label->add_theme_font_size_override("font_size", 40);
    label->add_theme_color_override("font_color", Fx::ACCENT);
    label->add_theme_color_override("font_outline_color", Fx::OUTLINE);
    label->add_theme_constant_override("outline_size", 8);
    Label* l = add_child(std::move(label));
    // Measured after the font overrides, as they change the size. Position and pivot both depend
    // on it to centre the banner on `at`.
    const Vec2 size = l->combined_minimum_size();
    l->set_size(size);
    l->set_position(at - size * 0.5);
    l->set_pivot_offset(size * 0.5);
    // Starts invisible; `_step_banner` grows it from 0.
    l->set_scale(Vec2(0.0, 0.0));
    _banner = WeakRef<Label>(l);
    _banner_t = 0.0;
    confetti(at, 36);
    _ring(at, 2.0, 120.0, Fx::ACCENT, 16, true);
    _s.events.sfx_request.emit("win", Vec2());
}

// Replaces the label's number with 0 and lets `_step_counts` raise it to the original. Texts
// without exactly one number are left untouched.
void UiVfx::count_up(Label* label, double duration, double delay) {
    NumberText parts;
    if (!label || !split_number(label->text(), &parts)) return;
    std::string plain;
    for (char c : parts.digits)
        if (c != ',') plain += c;
    // Fifteen digits also keep `stoll` from overflowing, and a double still holds such a number
    // exactly.
    if (plain.size() > 15) return;  // far beyond any score: left as it is
    const int64_t target = std::stoll(plain);
    // With 0 or 1 there is nothing to count through.
    if (target < 2) return;
    CountUp c;
    c.label = WeakRef<Label>(label);
    c.prefix = parts.prefix;
    c.suffix = parts.suffix;
    // The original text is put back at the end, so its exact formatting survives whatever the
    // steps write.
    c.final_text = label->text();
    // Remembers what this layer last wrote. `_step_counts` compares it with the label to see
    // whether the screen has set a new text.
    c.written = parts.prefix + "0" + parts.suffix;
    c.target = target;
    // The minimum keeps the later division by `duration` away from 0.
    c.duration = std::max(duration, 0.01);
    c.delay = std::max(delay, 0.0);
    c.commas = parts.digits.find(',') != std::string::npos;
    label->set_text(c.written);
    _counts.push_back(std::move(c));
}

// --- Frames --------------------------------------------------------------------------

void UiVfx::_process(double dt) {
    // Real time: the layer runs on while the game is paused or slowed.
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    for (Chip& c : _chips) {
        c.age += dt;
        // Drag slows a chip while gravity pulls it: without gravity, a step of 0.1 s takes a speed
        // of 420 down to 327.6.
        c.vel = c.vel * (1.0 - 2.2 * dt) + Vec2(0.0, c.gravity * dt);
        c.pos += c.vel * dt;
        c.rot += 8.0 * dt;
    }
    std::erase_if(_chips, [](const Chip& c) { return c.age >= c.life; });
    for (Ring& r : _rings) r.age += dt;
    std::erase_if(_rings, [](const Ring& r) { return r.age >= r.life; });
    // Pops first, so one that a landing starts below begins at its own start.
    _step_pops(dt);
    for (size_t i = 0; i < _flyers.size();) {
        _flyers[i].age += dt;
        if (_flyers[i].age >= FLYER_LIFE) {
            // Copied because the erase destroys the entry that `_land` still needs. The index
            // stays put, as the next flyer moves into this slot.
            const Flyer f = _flyers[i];
            _flyers.erase(_flyers.begin() + static_cast<std::ptrdiff_t>(i));
            _land(f);
        } else {
            ++i;
        }
    }
    _step_counts(dt);
    _step_banner(dt);

    if (_results_wait > 0 && --_results_wait == 0) {
        // At -1 the search is off until the next visit to the results screen.
        _results_wait = -1;
        SceneTree* tree = get_tree();
        if (Node* results = tree && tree->root() ? find_results(*tree->root()) : nullptr) {
            std::vector<Label*> labels;
            collect_numbers(*results, labels);
            const double duration = calm() ? 0.25 : 0.9;
            // The counts start one after another: the first at once, the second after 0.08 s and
            // the third after 0.16 s.
            for (size_t j = 0; j < labels.size(); ++j) count_up(labels[j], duration, 0.08 * static_cast<double>(j));
        }
    }

    const bool drawing = !_chips.empty() || !_rings.empty() || !_flyers.empty();
    // One more redraw after the last shape has gone wipes it from the screen; idle frames after
    // that cost no drawing.
    if (drawing || _was_drawing) queue_redraw();
    _was_drawing = drawing;
}

void UiVfx::_step_pops(double dt) {
    for (LabelPop& p : _pops) {
        p.age += dt;
        Label* l = p.label.get();
        if (!l) continue;
        // Stays at 1 once both phases are over, so the last step before removal leaves the label
        // at its normal size.
        double s = 1.0;
        if (p.age < p.up) {
            s = 1.0 + (p.peak - 1.0) * (p.age / p.up);
        } else if (p.age < p.up + p.down) {
            const double k = (p.age - p.up) / p.down;
            // The overshoot of `back_out` takes the label slightly below normal size before it
            // settles: a peak of 1.18 is at about 0.98 halfway down.
            s = p.peak + (1.0 - p.peak) * back_out(k);
        }
        l->set_scale(Vec2(s, s));
    }
    std::erase_if(_pops, [](const LabelPop& p) { return !p.label.get() || p.age >= p.up + p.down; });
}

void UiVfx::_step_counts(double dt) {
    for (CountUp& c : _counts) {
        Label* l = c.label.get();
        // Gone, or changed by its screen: the count lets it be.
        if (!l || l->text() != c.written) {
            // A negative target marks the entry for the sweep after the loop, since erasing here
            // would upset the iteration.
            c.target = -1;
            continue;
        }
        double run = dt;
        if (c.delay > 0.0) {
            c.delay -= dt;
            if (c.delay > 0.0) continue;
            // The part of the frame that lies beyond the delay already counts: 0.01 s left and a
            // step of 0.016 s give a run of 0.006 s.
            run = -c.delay;
            c.delay = 0.0;
        }
        c.t = std::min(c.t + run, c.duration);
        const double k = c.t / c.duration;
        // Starts fast and slows towards the end: halfway through the time, a target of 1000
        // already shows 937.
        const double v = static_cast<double>(c.target) * (1.0 - std::pow(1.0 - k, 4.0));
        const int64_t m = static_cast<int64_t>(std::floor(v));
        const int tick = static_cast<int>(std::floor(8.0 * v / static_cast<double>(c.target)));
        // A tick sounds when the value enters another eighth of the target, and at most once per
        // frame even if several are crossed. The fraction reached travels in the event's x.
        if (tick != c.ticks) {
            c.ticks = tick;
            _s.events.sfx_request.emit("spin_tick", Vec2(v / static_cast<double>(c.target), 0.0));
        }
        if (m >= c.target || k >= 1.0) {
            l->set_text(c.final_text);
            c.written = c.final_text;
            _pop_label(l, 1.15, 0.06, 0.15);
            c.target = -1;
            continue;
        }
        // Thousands separators are written only if the original number had them, so the style does
        // not change during the count.
        c.written = c.prefix + (c.commas ? fmt_num(static_cast<double>(m)) : std::to_string(m)) + c.suffix;
        l->set_text(c.written);
    }
    std::erase_if(_counts, [](const CountUp& c) { return c.target < 0; });
}

void UiVfx::_step_banner(double dt) {
    Label* l = _banner.get();
    if (!l) return;
    _banner_t += dt;
    // The phases end at 0.35, 1.75 and 2.15 s; after the last one the banner is freed.
    constexpr double GROW = 0.35, HOLD = 1.4, FADE = 0.4;
    if (_banner_t < GROW) {
        const double s = back_out(_banner_t / GROW);
        l->set_scale(Vec2(s, s));
    } else if (_banner_t < GROW + HOLD) {
        l->set_scale(Vec2(1.0, 1.0));
    } else if (_banner_t < GROW + HOLD + FADE) {
        l->set_modulate(Color(1.0, 1.0, 1.0, 1.0 - (_banner_t - GROW - HOLD) / FADE));
    } else {
        l->queue_free();
        // Dropping the reference at once keeps later frames from touching a label that waits for
        // deletion.
        _banner = WeakRef<Label>();
    }
}

void UiVfx::_draw(DrawList& list) {
    for (const Ring& r : _rings) {
        const double k = r.age / r.life;
        const double a = 1.0 - k;
        // The ring reaches full size at half its life and then only fades. At a quarter of its
        // life it is already at about 90 percent.
        const double radius = r.radius * (1.0 - std::pow(1.0 - std::min(2.0 * k, 1.0), 1.0 / 0.3));
        for (int i = 0; i < r.rays; ++i) {
            const double ang = 2.0 * PI * i / r.rays + 0.8 * r.age;
            // Each ray is a thin wedge with its point at 0.3 of the radius and its wide end at
            // 1.6, so the rays reach well past the ring.
            const std::array<Vec2, 3> tri = {
                r.centre + Vec2(std::cos(ang), std::sin(ang)) * (0.3 * radius),
                r.centre + Vec2(std::cos(ang - 0.09), std::sin(ang - 0.09)) * (1.6 * radius),
                r.centre + Vec2(std::cos(ang + 0.09), std::sin(ang + 0.09)) * (1.6 * radius),
            };
            list.polygon(tri, with_alpha(r.colour, 0.22 * a));
        }
        // The line thins from 4 to 1 as it fades, and the radius is kept above 0 for the first
        // frame.
        list.arc(r.centre, std::max(radius, 0.5), 0.0, 2.0 * PI, 40, with_alpha(r.colour, a), 3.0 * a + 1.0);
        if (r.chevrons) {
            for (int j = 0; j < 3; ++j) {
                // The arrows climb at 60 per second and wrap every 14, which is also their
                // spacing, so each jump lands on the next arrow's place and the climb looks
                // endless.
                const double y = r.centre.y - 70.0 - 14.0 * j - std::fmod(60.0 * r.age, 14.0);
                const std::array<Vec2, 3> chev = {Vec2(r.centre.x - 14.0, y + 4.0), Vec2(r.centre.x, y - 4.0),
                                                  Vec2(r.centre.x + 14.0, y + 4.0)};
                list.polyline(chev, with_alpha(Fx::SUCCESS, a * (1.0 - 0.3 * j)), 4.0);
            }
        }
    }
    for (const Chip& c : _chips) {
        const double alpha = 1.0 - c.age / c.life;
        // The cosine of the rotation squeezes the height, so the chip looks like paper tumbling in
        // the air; at least 1 stays visible when it is edge-on.
        const double h = std::max(1.0, c.size * std::fabs(std::cos(c.rot)));
        const Rect2 body(c.pos - Vec2(c.size, h) * 0.5, Vec2(c.size, h));
        list.rect(Rect2(body.position - Vec2(1.0, 1.0), body.size + Vec2(2.0, 2.0)),
                  with_alpha(Fx::OUTLINE, 0.6 * alpha));
        list.rect(body, with_alpha(c.colour, alpha));
    }
    for (const Flyer& f : _flyers) {
        if (f.age < 0.0) continue;
        // The power makes a coin leave slowly and arrive fast: at half its life it has covered
        // about 0.22 of the curve parameter.
        const double q = std::pow(f.age / FLYER_LIFE, 2.2);
        const double u = 1.0 - q;
        // A quadratic Bezier curve: it begins at `start`, is pulled towards `control` and ends
        // exactly on `end`.
        const Vec2 p = f.start * (u * u) + f.control * (2.0 * u * q) + f.end * (q * q);
        list.circle(p, 8.5, Fx::OUTLINE);
        list.circle(p, 7.0, f.colour);
        list.rect(Rect2(p + Vec2(-2.0, -3.0), Vec2(2.0, 2.0)), Color::WHITE);
    }
}

}  // namespace fw
