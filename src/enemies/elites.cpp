/*
 * Gives elite enemies one of six affixes, applies its effects when they spawn, are hit, touch the
 * player or die, and shows them on screen. The affix is packed into the enemy's flags, so the
 * rules in Elites keep nothing per enemy and work from the record alone. EliteView belongs to one
 * world: its step finds new elites, announces them and follows them in `_seen`, and _draw paints
 * from that same map. It also switches the frost slow on the local player.
 */
#include "enemies/elites.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <vector>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/stats.hpp"
#include "enemies/telegraph.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"

namespace fw {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;
// These numbers also index AFFIXES and COLS, so all three must keep the same order.
constexpr int SHIELDED = 0, SWIFT = 1, SPLITTER = 2, VAMPIRIC = 3, EXPLOSIVE = 4, FROST = 5;
constexpr Color CHAMPION_RING{1.0, 0xd5 / 255.0, 0x4a / 255.0, 1.0};

}  // namespace

const std::array<Color, 6> Elites::COLS{Color::from_hex("7fd3ff"), Color::from_hex("ffe066"),
                                        Color::from_hex("b48cff"), Color::from_hex("ff4d6d"),
                                        Color::from_hex("ff9f43"), Color::from_hex("c8f4ff")};

Elites::Elites(Game& game, Events& events, const Translations* translations)
    : _game(game), _events(events), _tr(translations) {}

// The three bits hold the affix plus one, so that zero can mean none: frost (5) is stored as 6.
// None, or a number past the table, gives -1.
int Elites::affix_of_flags(int flags) {
    const int n = ((flags >> EnemyState::AFFIX_SHIFT) & 7) - 1;
    return n < static_cast<int>(AFFIXES.size()) ? n : -1;
}

int Elites::affix(const EnemyState& st) {
    return affix_of_flags(st.flags);
}

// The cast to unsigned char is needed because toupper is undefined for negative values.
std::string Elites::affix_key(int a) {
    if (a < 0 || a >= static_cast<int>(AFFIXES.size())) return {};
    std::string key = "AFFIX_";
    for (char c : AFFIXES[static_cast<size_t>(a)])
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

std::string Elites::tr(std::string_view key) const {
    return _tr ? _tr->tr(key) : std::string(key);
}

std::string Elites::announce_text(const std::string& affix_name) const {
    if (!_tr) return "ANNOUNCE_CHAMPION " + affix_name;
    return fill_texts(_tr->tr("ANNOUNCE_CHAMPION"), {affix_name});
}

// The inverse of affix_of_flags. An affix out of range leaves the bits zero, which makes an elite
// without an affix.
int Elites::flags_for(int a, bool champion) const {
    int flags = EnemyState::FLAG_ELITE;
    if (a >= 0 && a < static_cast<int>(AFFIXES.size())) flags |= (a + 1) << EnemyState::AFFIX_SHIFT;
    if (champion) flags |= EnemyState::FLAG_CHAMPION;
    return flags;
}

// Both on_spawn and EliteView::step call this; the `tier` key marks a record as done, so the
// second call changes nothing. Champions get a list under `affixes`, plain elites a single text
// under `affix`.
void Elites::label(EnemyState& st) const {
    const int a = affix(st);
    if (a < 0 || st.data.has("tier")) return;
    const std::string name = tr(affix_key(a));
    if (st.is_champion()) {
        st.data["tier"] = "champion";
        st.data["affixes"] = Var::array({tr("ELITE_CHAMPION"), name});
    } else {
        st.data["tier"] = "elite";
        st.data["affix"] = name;
    }
}

void Elites::on_spawn(EnemyState& st, WorldAPI&) {
    const int a = affix(st);
    if (a < 0) return;
    label(st);
    if (a == SWIFT) st.speed_mul *= 1.6;
    if (a == SHIELDED) st.data["shield"] = 0.5 * st.max_hp;
    if (st.is_champion()) st.radius *= CHAMPION_SIZE;
}

// Returns the part of the hit that is left for the hit points. A shield of 30 hit for 50 becomes
// -20 and lets 20 through; hit for 10, it becomes 20 and lets nothing through.
double Elites::absorb(EnemyState& st, double amount) {
    const Var* shield = st.data.is_dict() ? st.data.dict_ref()->find("shield") : nullptr;
    const double s = shield ? shield->as_real(0.0) : 0.0;
    if (s <= 0.0) return amount;
    // An overkill hit may take it below zero; then it no longer absorbs.
    st.data["shield"] = s - amount;
    return std::max(0.0, amount - s);
}

// Heals 12% of the maximum and stops there: 190 of 200 becomes 200, not 214.
void Elites::on_contact(EnemyState& st, WorldAPI&) {
    if (affix(st) == VAMPIRIC) st.hp = std::min(st.max_hp, st.hp + 0.12 * st.max_hp);
}

// An elite without an affix gets none of these extra drops.
void Elites::on_kill(EnemyState& st, WorldAPI& world) {
    const int a = affix(st);
    if (a < 0 || !st.def) return;
    const bool champ = st.is_champion();
    const Vec2 pos = st.pos;
    const EnemyDef& def = *st.def;

    if (a == SPLITTER) {
        // Expressed against the def's own hit points, since the parent may have had more. With 40
        // in the def and 200 on the parent it is 0.75, and 0.75 * 40 = 30 is 15% of 200. The max
        // guards against a def with no hit points.
        const double hp_mult = 0.15 * st.max_hp / std::max(def.hp, 1.0);
        for (int i = 0; i < 3; ++i)
            world.spawn_enemy(def.id, pos + Vec2::from_angle(TAU * i / 3.0) * 14.0,
                              Var::dict({{"hp_mult", hp_mult}, {"speed_mul", 1.2}, {"force", true}}));
    }
    if (a == EXPLOSIVE) {
        // Worked out now, as the blast goes off after the warning, when the record may be gone.
        // The lambda takes only copies, the events and the world.
        const double dmg = 2.5 * def.damage;
        Events& events = _events;
        Telegraph::show_circle(world, pos, BLAST_R, BLAST_T, [&events, &world, pos, dmg] {
            events.sfx_request.emit("env_boom", pos);
            // Strictly closer than the radius.
            const double r2 = BLAST_R * BLAST_R;
            if (world.local_player() && world.player_pos().distance_squared_to(pos) < r2) {
                DamageInfo hit;
                hit.amount = dmg;
                hit.source = "elite_blast";
                hit.dir = (world.player_pos() - pos).normalized();
                hit.knockback = 120.0;
                world.damage_player(hit);
            }
            for (auto& [peer_id, peer] : world.remotes()) {
                // Remote players are held to the same strict radius, and those already down are
                // not hit again.
                if (peer.down || peer.pos.distance_squared_to(pos) >= r2) continue;
                peer.hp -= dmg;
                if (peer.hp <= 0.0) peer.down = true;
            }
        });
    }
    // With 5 xp in the def an elite drops 30 and a champion 80; a def with none counts as 1.
    world.spawn_pickup("xp", pos, static_cast<double>(std::max<int64_t>(def.xp, 1) * (champ ? 16 : 6)));
    // Rolled once and then multiplied, so a champion's gold is a multiple of three.
    world.spawn_pickup("gold", pos, static_cast<double>(_game.rng.randi_range(10, 25) * (champ ? 3 : 1)));
    if (champ) _game.open_container("golden_hive");
}

// --- The per-run view --------------------------------------------------------------

EliteView::EliteView(Elites& rules, WorldAPI& world)
    : CanvasItem("EliteView"),
      _rules(rules),
      _world(world),
      _slow(Var::array({stat_mod(Stat::MOVE_SPEED, "pct", -0.3)})) {
    set_process(true);
}

EliteView::~EliteView() {
    // The slow never outlives the view.
    if (_cold && _rules.game().stats) _rules.game().stats->remove_source(Elites::AURA_SOURCE);
}

// Acts only on a change. Without a player or stats it leaves `_cold` as it was, so the next step
// tries again.
void EliteView::_set_cold(bool on) {
    if (on == _cold || !_world.local_player() || !_rules.game().stats) return;
    _cold = on;
    if (on)
        _rules.game().stats->set_source(Elites::AURA_SOURCE, Var::array({stat_mod(Stat::MOVE_SPEED, "pct", -0.3)}));
    else
        _rules.game().stats->remove_source(Elites::AURA_SOURCE);
}

void EliteView::step(double dt) {
    _t += dt;
    queue_redraw();
    EnemyPool& pool = _world.enemies();
    const std::vector<int32_t>& ids = pool.ids();
    // Ids only grow and affixes are fixed at spawn, so only enemies listed
    // since the last frame need a look; a table that starts over (a new
    // world) is looked at again from the start.
    if (!ids.empty() && ids.back() < _scanned) _scanned = 0;
    // The first id above the last one scanned; this needs the ids in ascending order. With 3, 7,
    // 9, 12 and 9 scanned, it starts at 12.
    auto from = std::upper_bound(ids.begin(), ids.end(), _scanned);
    for (auto i = from; i != ids.end(); ++i) {
        const int32_t id = *i;
        EnemyState* st = pool.find(id);
        const int a = st ? Elites::affix(*st) : -1;
        // A missing record has already given -1, so the first test also keeps `st` from being used
        // when null.
        if (a < 0 || st->is_dying()) continue;
        _rules.label(*st);
        const std::string affix(Elites::AFFIXES[static_cast<size_t>(a)]);
        const std::string def_id = st->def ? st->def->id : std::string();
        _rules.events().elite_spawned.emit(id, def_id, affix, st->is_champion());
        if (st->is_champion()) {
            _rules.events().sfx_request.emit("boss_intro", st->pos);
            _rules.events().announce.emit(_rules.announce_text(_rules.tr(Elites::affix_key(a))));
            // Has no callback: this circle only marks the champion's arrival.
            Telegraph::show_circle(_world, st->pos, 3.0 * st->radius, 0.8);
        }
        _seen.emplace(id, Seen{a, st->pos});
    }
    // Ids without an affix count as scanned too, so they are not looked up again.
    if (!ids.empty()) _scanned = std::max(_scanned, ids.back());

    const bool hero = _world.local_player() != nullptr;
    const Vec2 hero_at = _world.player_pos();
    const bool client = _rules.game().mode == "coop" && !_rules.game().is_host;
    // One flag for all frost elites, so standing near several slows the player no more than one
    // does.
    bool want_cold = false;
    for (auto it = _seen.begin(); it != _seen.end();) {
        EnemyState* st = pool.find(it->first);
        if (st && !st->is_dying()) {
            // Kept up to date because the client's blast circle below needs the last position
            // after the record has gone.
            it->second.pos = st->pos;
            if (it->second.affix == FROST && hero &&
                st->pos.distance_squared_to(hero_at) < Elites::FROST_R * Elites::FROST_R)
                want_cold = true;
            ++it;
            continue;
        }
        // The client's picture of the host's blast: it deals nothing here.
        if (client && it->second.affix == EXPLOSIVE)
            Telegraph::show_circle(_world, it->second.pos, Elites::BLAST_R, Elites::BLAST_T);
        // Reached by the dead and the vanished. erase returns the next entry, so there is no step
        // forward here.
        it = _seen.erase(it);
    }
    // Set after the whole loop, so the slow ends in the same step as the last frost elite in
    // range.
    _set_cold(want_cold);
}

void EliteView::_draw(DrawList& list) {
    const EnemyPool& pool = _world.enemies();
    // Swings between 0 and 1, a little under once a second.
    const double pulse = 0.5 + 0.5 * std::sin(6.0 * _t);
    for (const auto& entry : _seen) {
        const EnemyState* st = pool.find(entry.first);
        if (!st || st->is_dying()) continue;
        const int a = Elites::affix(*st);
        if (a < 0) continue;
        const double r = st->radius + 5.0;
        const Color c = Elites::COLS[static_cast<size_t>(a)];
        const Vec2 p = st->pos;
        switch (a) {
            case SHIELDED: {
                // A missing key is drawn as a shield still up. A broken shield must therefore stay
                // in the record as zero or less, as absorb leaves it.
                const Var& s = st->data.get("shield");
                const bool up = s.is_null() || s.as_real(0.0) > 0.0;
                list.arc(p, r, 0.0, TAU, 32, c, up ? 2.5 : 1.0);
                break;
            }
            case SWIFT:
                for (int i = 0; i < 3; ++i) {
                    // Three arcs of 1.2 radians start a third of a turn (about 2.09) apart, which
                    // leaves gaps that show the spin.
                    const double start = 5.0 * _t + TAU * i / 3.0;
                    list.arc(p, r, start, start + 1.2, 8, c, 1.5);
                }
                break;
            case SPLITTER:
                for (int i = 0; i < 3; ++i) list.circle(p + Vec2::from_angle(2.0 * _t + TAU * i / 3.0) * r, 2.0, c);
                break;
            case VAMPIRIC:
                list.arc(p, r + 2.0 * pulse, 0.0, TAU, 32, c.with_alpha(0.5 + 0.5 * pulse), 1.5);
                break;
            case EXPLOSIVE: {
                // Eight switches a second between dim and full.
                const bool on = static_cast<int64_t>(std::floor(_t * 8.0)) % 2 == 0;
                list.arc(p, r, 0.0, TAU, 32, c.with_alpha(on ? 1.0 : 0.4), 2.0);
                break;
            }
            case FROST:
                // Drawn at the radius that step tests, so the disc's edge is where the slow
                // begins.
                list.circle(p, Elites::FROST_R, c.with_alpha(0.08));
                list.arc(p, Elites::FROST_R, 0.0, TAU, 48, c.with_alpha(0.35), 1.0);
                break;
        }
        // Sits 9 outside the body, clear of the affix ring, whichever affix it is.
        if (st->is_champion()) list.arc(p, r + 4.0, 0.0, TAU, 32, CHAMPION_RING, 1.5);
    }
}

}  // namespace fw
