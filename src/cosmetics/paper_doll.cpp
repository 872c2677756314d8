#include "cosmetics/paper_doll.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "cosmetics/cosmetics.hpp"
#include "player/player.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fw {

namespace {

namespace cat = cosmetic_catalog;

// Facing columns: down, up, left, right.
constexpr Vec2 HAND_AT[4] = {{9, 4}, {-9, 4}, {-5, 5}, {5, 5}};
constexpr Vec2 HEAD_AT[4] = {{0, -15}, {0, -15}, {-1, -15}, {1, -15}};
// Where each hero's head begins (the height of its head anchor): the body
// sheets differ, so one height would leave gear floating over the smaller
// heads. The head is the front view's top outline between the ears; the
// gear's own outline row rests on it, in every facing, so a hat does not jump
// when the hero turns. A hero not listed keeps the common anchors.
struct HeadRest {
    const char* hero;
    double y;
};
constexpr HeadRest HEAD_Y[] = {{"bee", -10},      {"bunny", -12}, {"fox", -10}, {"frog", -8},
                               {"hedgehog", -14}, {"mouse", -8},  {"owl", -12}, {"snail", -12}};
constexpr Vec2 BACK_AT[4] = {{0, 1}, {0, 1}, {3, 1}, {-3, 1}};
// By animation row, in body-sheet pixels (two hero pixels each): how far the
// body sheet's walk and idle frames move the body down from the first, so the
// gear rides up and down with it (the walk's second and fourth frames lift
// the body, the idle's second frame lowers it).
constexpr int BOB[5] = {0, -1, 0, -1, 1};

struct TrinketGear {
    const char* id;
    const char* slot;
    const char* art;
    const char* main;
    const char* accent;
};
constexpr TrinketGear TRINKETS[] = {
    {"golden_bell", "head", "crown", "ffd54a", "ff5a6e"},  {"moon_ribbon", "head", "ribbon", "b48cff", "ffe680"},
    {"clover_luck", "head", "sprout", "72cc58", "72cc58"}, {"feather_quiver", "back", "wings", "f2f2ff", "f2f2ff"},
    {"seed_pouch", "back", "satchel", "b88c4a", "f2d866"}, {"snail_shell", "back", "shell", "f2b49c", "c86a5a"},
};

const TrinketGear* trinket_gear(std::string_view id) {
    for (const TrinketGear& t : TRINKETS)
        if (id == t.id) return &t;
    return nullptr;
}

bool is_melee(std::string_view art) {
    return art == "blade" || art == "claw" || art == "whip" || art == "rang";
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

Vec2 rounded(Vec2 v) {
    return {std::round(v.x), std::round(v.y)};
}

}  // namespace

void DollSprite::_draw(DrawList& list) {
    if (!_texture) return;
    list.texture_rect(_texture, Rect2(_offset, _texture->size()));
}

PaperDoll::PaperDoll(Player& host, Services services) : Node("PaperDoll"), _host(host), _services(std::move(services)) {
    set_process(true);
}

PaperDoll::~PaperDoll() = default;

int64_t PaperDoll::_now_msec() const {
    if (_services.msec) return _services.msec();
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

void PaperDoll::_enter_tree() {
    if (_attached) return;
    _attached = true;
    const char* names[4] = {"DollBack", "DollHand", "DollHead", "DollOrbit"};
    for (int i = 0; i < 4; ++i) {
        auto s = std::make_unique<DollSprite>(names[i]);
        s->hide();
        _sprites[static_cast<size_t>(i)] = s.get();
        _pending[static_cast<size_t>(i)] = std::move(s);
    }
    // Added at the end of the frame: the host may be walking its children.
    // Until then the doll owns them, so a doll freed first takes them along.
    call_deferred([this] {
        for (auto& s : _pending)
            if (s) _host.add_child(std::move(s));
    });
    auto dirty = [this] { _dirty = true; };
    if (Events* ev = _services.events) {
        ev->weapon_added.connect(this, [dirty](const std::string&, int64_t) { dirty(); });
        ev->weapon_leveled.connect(this, [dirty](const std::string&, int64_t) { dirty(); });
        ev->weapon_evolved.connect(this, [dirty](const std::string&, const std::string&) { dirty(); });
        ev->trinket_added.connect(this, [dirty](const std::string&, int64_t) { dirty(); });
        ev->stats_changed.connect(this, [dirty] { dirty(); });
    }
    if (_services.cosmetics) _services.cosmetics->changed.connect(this, [dirty](const std::string&) { dirty(); });
}

TextureRef PaperDoll::_slot_texture(const std::string& id) {
    if (id.empty()) return nullptr;
    if (const CosmeticItem* it = cat::find(id); it && !it->gear.empty()) return cos_tex(id);
    if (const TrinketGear* t = trinket_gear(id)) return tex(t->art, t->main, t->accent);
    return icon_tex(id, _services.icons);
}

void PaperDoll::refresh() {
    _dirty = false;

    // The main weapon: the highest level; on a tie the first in the map stays.
    _weapon = nullptr;
    _weapon_key.clear();
    for (const auto& [key, w] : _host.weapons) {
        if (!w) continue;
        if (!_weapon || w->level() > _weapon->level()) {
            _weapon = w;
            _weapon_key = key;
        }
    }
    const std::string hand = _weapon ? _weapon->id() : std::string();
    if (hand != _hand_id && !_hand_id.empty()) _pop = 1.0;
    _hand_id = hand;
    _shots = _weapon ? _weapon->shots : 0;

    DollSprite* hs = _sprites[HAND];
    if (_weapon) {
        const Look look = weapon_look(hand);
        _melee = is_melee(look.art);
        if (hs) {
            hs->set_texture(tex(look.art, look.main, look.accent));
            hs->set_offset(-grip(look.art));
        }
        _slot_ids[HAND] = hand;
    } else {
        _melee = false;
        if (hs) hs->set_texture(nullptr);
        _slot_ids[HAND].clear();
    }

    // The best run trinket per slot (a remote hero has none of ours).
    std::map<std::string, std::pair<std::string, int64_t>> best;
    if (_host.is_local && _services.game) {
        const Var& trinkets = _services.game->trinkets;
        if (trinkets.is_dict()) {
            for (const auto& [id, level] : trinkets.as_dict()) {
                const TrinketGear* g = trinket_gear(id);
                const std::string slot = g ? g->slot : "orbit";
                const int64_t lv = level.is_number() ? level.as_int() : 0;
                if (lv > best[slot].second) best[slot] = {id, lv};
            }
        }
    }

    const std::pair<SpriteIndex, const char*> slots[] = {{BACK, "back"}, {HEAD, "head"}, {ORBIT, "orbit"}};
    for (const auto& [index, slot] : slots) {
        std::string id;
        if (auto f = fixed.find(slot); f != fixed.end() && !f->second.empty()) {
            id = f->second;
        } else {
            const char* kind = index == HEAD ? "hat" : index == BACK ? "back" : "pet";
            const std::string eq = _services.cosmetics ? _services.cosmetics->equipped(kind) : "";
            const CosmeticItem* it = cat::find(eq);
            id = it && !it->gear.empty() ? eq : best[slot].first;
        }
        _slot_ids[index] = id;
        DollSprite* s = _sprites[index];
        if (!s) continue;
        TextureRef t = _slot_texture(id);
        s->set_texture(t);
        if (t) {
            const double w = std::floor(t->width() / 2.0);
            s->set_offset(index == HEAD ? Vec2{-w, -static_cast<double>(t->height())}
                                        : Vec2{-w, -std::floor(t->height() / 2.0)});
        }
    }
    for (DollSprite* s : _sprites)
        if (s) s->set_visible(!_host.dead && s->texture() != nullptr);
}

Vec2 PaperDoll::head_anchor(std::string_view hero, int column) {
    const Vec2 at = HEAD_AT[std::clamp(column, 0, 3)];
    for (const HeadRest& h : HEAD_Y)
        if (hero == h.hero) return {at.x, h.y};
    return at;
}

void PaperDoll::_process(double dt) {
    pose(dt);
}

void PaperDoll::pose(double dt) {
    if (_host.dead != _dead) {
        _dead = _host.dead;
        _dirty = true;
    }
    if (_dirty) refresh();
    if (_dead) return;

    const int64_t ms = _now_msec();
    const double t = static_cast<double>(ms) / 1000.0;
    const Vec2 f = _host.facing;
    int col = 0;
    if (std::fabs(f.x) > std::fabs(f.y))
        col = f.x > 0 ? 3 : 2;
    else
        col = f.y < 0 ? 1 : 0;
    int row = 0;
    if (_host.velocity.length_squared() > 4.0)
        row = static_cast<int>(std::floor(8.0 * t)) % 4;
    else
        row = (static_cast<int64_t>(std::floor(2.5 * t)) % 2 != 0) ? 4 : 0;
    const Vec2 bob = Vec2{0.0, 2.0 * BOB[row]} + _host.recoil;
    const double flip = col == 2 ? -1.0 : 1.0;
    const bool blink = _host.iframes_left > 0.0 && (ms / 60) % 2 == 0;
    const Color tint(1.0, 1.0, 1.0, blink ? 0.5 : 1.0);

    // The held weapon may be gone (evolved, removed) before the next refresh.
    auto held = _host.weapons.find(_weapon_key);
    if (_weapon && held != _host.weapons.end() && held->second == _weapon && _weapon->shots != _shots) {
        _shots = _weapon->shots;
        _attack = 0.0;
    }
    _attack += dt;
    _pop = std::max(0.0, _pop - 5.0 * dt);
    const double k = std::clamp(_attack / SWING_SEC, 0.0, 1.0);

    double angle = 0.35 + 0.07 * std::sin(2.4 * t);
    Vec2 kick;
    if (k < 1.0) {
        if (_melee)
            angle += k < 0.4 ? lerp(-1.4, 1.0, k / 0.4) : lerp(1.0, 0.0, (k - 0.4) / 0.6);
        else {
            angle -= 0.35 * (1.0 - k);
            kick = Vec2{-3.0 * flip, 1.0} * (1.0 - k);
        }
    }
    const Vec2 scale{2.0 * flip, 2.0};

    for (DollSprite* s : _sprites)
        if (s) s->set_modulate(tint);
    if (DollSprite* s = _sprites[HAND]) {
        s->set_position(rounded(HAND_AT[col] + bob + kick));
        s->set_rotation(angle * flip);
        s->set_scale(scale * (1.0 + 0.3 * _pop));
        s->set_show_behind_parent(col == 1);
    }
    if (DollSprite* s = _sprites[BACK]) {
        s->set_position(BACK_AT[col] + bob);
        s->set_scale(scale);
        s->set_show_behind_parent(col != 1);
    }
    if (DollSprite* s = _sprites[HEAD]) {
        s->set_position(head_anchor(_host.hero_id(), col) + bob);
        s->set_scale(scale);
        s->set_show_behind_parent(false);
    }
    if (DollSprite* s = _sprites[ORBIT]) {
        const double a = 1.7 * t;
        s->set_position(rounded({15.0 * std::cos(a), 5.0 * std::sin(a) - 4.0 + 1.5 * std::sin(3.1 * t)}));
        s->set_scale({2.0, 2.0});
        s->set_show_behind_parent(std::sin(a) < 0.0);
    }
}

}  // namespace fw
