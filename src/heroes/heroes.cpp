/*
 * Combines hero records, saved choices and meta levels into what a hero carries in a run: stat
 * modifiers, spells, ultimate and skin. The main path starts at the player_spawned event and runs
 * through apply_to_player, which fills the hero and, for the local one, adds the class mechanic
 * and requests fallback spell controls. Kill and damage events trigger the passive's effects
 * through the shared HeroSpells. Lookups answer an unknown hero, spell or skin with an empty
 * value, and callers test for that instead of handling an error.
 */
#include "heroes/heroes.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "art/art_lib.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "core/stats.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "heroes/class_mechanic.hpp"
#include "heroes/hero_spell_hud.hpp"
#include "heroes/hero_spells.hpp"
#include "heroes/ult_cutin.hpp"
#include "meta/meta.hpp"
#include "player/player.hpp"
#include "player/skin_rules.hpp"
#include "ui/overlay.hpp"
#include "ui/run_ui_services.hpp"

namespace fw {

namespace {

// May return a reference into its argument, so the argument must outlive the use of the result.
// The static empty list keeps the other case valid.
const Var& list_or_empty(const Var& v) {
    static const Var EMPTY = Var::array();
    return v.is_array() ? v : EMPTY;
}

Var mod(const Var& buff, double scale) {
    return Var::dict({{"stat", buff.get("stat").as_string()},
                      {"op", buff.get("op").as_string("pct")},
                      {"value", buff.get("value").as_real(0.0) * scale}});
}

}  // namespace

Heroes::Heroes(Services services) : _s(services) {
    _conns.push_back(_s.events.player_spawned.connect([this](Player* p) {
        if (p) apply_to_player(*p);
    }));
    _conns.push_back(
        _s.events.enemy_killed.connect([this](int64_t, const std::string&, Vec2, const std::string&) { _on_kill(); }));
    _conns.push_back(_s.events.player_damaged.connect([this](double, const std::string&) { _on_hurt(); }));
}

// The handlers capture this, so they must be disconnected before the object goes away.
Heroes::~Heroes() {
    for (Connection& c : _conns) c.disconnect();
}

std::shared_ptr<const HeroDef> Heroes::_def(std::string_view hero) const {
    return _s.data.hero(hero);
}

int64_t Heroes::level(std::string_view hero) const {
    return _s.meta.hero_level(hero);
}

Var Heroes::spells(std::string_view hero) const {
    auto def = _def(hero);
    return def ? list_or_empty(def->spells) : Var::array();
}

// An empty dict means not found.
Var Heroes::spell(std::string_view hero, std::string_view spell_id) const {
    const Var all = spells(hero);
    for (const Var& s : all.as_array())
        if (s.is_dict() && s.get("id").as_string() == spell_id) return s;
    return Var::dict();
}

bool Heroes::is_spell_unlocked(std::string_view hero, const Var& spell) const {
    return level(hero) >= spell.get("unlock_level").as_int(1);
}

// Saved picks come first, then the record's own order fills the free places. With spells a, b, c,
// d where d is locked, a saved list of c, c, x gives c, a, b as far as LOADOUT_SIZE allows: the
// duplicate, the unknown id and the locked spell are passed over.
std::vector<std::string> Heroes::loadout(std::string_view hero) const {
    std::vector<std::string> out;
    auto take = [&](const std::string& id) {
        if (static_cast<int>(out.size()) >= LOADOUT_SIZE || id.empty()) return;
        if (std::find(out.begin(), out.end(), id) != out.end()) return;
        const Var s = spell(hero, id);
        if (s.empty() || !is_spell_unlocked(hero, s)) return;
        out.push_back(id);
    };
    const Var saved = _s.save.profile().get("spell_loadout").get(hero);
    for (const Var& id : list_or_empty(saved).as_array()) take(id.as_string());
    const Var all = spells(hero);
    for (const Var& s : all.as_array()) take(s.get("id").as_string());
    return out;
}

// Stores the ids without checking them beyond the size limit, because loadout filters on reading.
// The hero's entry is changed inside the whole table, so the choices of other heroes remain.
void Heroes::set_loadout(std::string_view hero, const std::vector<std::string>& ids) {
    Var list = Var::array();
    for (size_t i = 0; i < ids.size() && i < static_cast<size_t>(LOADOUT_SIZE); ++i) list.push_back(ids[i]);
    Var all = _s.save.profile().get("spell_loadout");
    if (!all.is_dict()) all = Var::dict();
    all[hero] = list;
    _s.save.set_value("spell_loadout", all);
    _s.save.touch();
    // Sent after the save, so a listener that reads the loadout gets the new one.
    _s.events.loadout_changed.emit();
}

Var Heroes::loadout_spells(std::string_view hero) const {
    Var out = Var::array();
    // Copies keep changes made during a run out of the hero's record.
    for (const std::string& id : loadout(hero)) out.push_back(spell(hero, id).deep_copy());
    return out;
}

// An empty dict means the hero has no ultimate. Otherwise the result is a copy with two fields
// filled in: "charge", taken from "charge_kills" or the default, and "is_ult", which
// HeroSpells::cast reads to choose the cut-in and sound.
Var Heroes::ultimate(std::string_view hero) const {
    auto def = _def(hero);
    if (!def || !def->ultimate.is_dict() || def->ultimate.empty()) return Var::dict();
    Var u = def->ultimate.deep_copy();
    u["charge"] = u.get("charge_kills").as_real(static_cast<double>(DEFAULT_CHARGE_KILLS));
    u["is_ult"] = true;
    return u;
}

Var Heroes::level_mods(std::string_view hero) const {
    auto def = _def(hero);
    // The conditional yields a temporary whose life this reference extends, so hl stays valid
    // without a record too.
    const Var& hl = def ? def->hero_level : Var();
    if (!hl.is_dict() || !hl.has("buffs_per_level")) return _s.meta.hero_level_mods(hero);
    const int64_t lv = level(hero);
    Var out = Var::array();
    // Level 1 adds nothing per level: a value of 2 gives 0 at level 1 and 8 at level 5.
    for (const Var& b : list_or_empty(hl.get("buffs_per_level")).as_array())
        out.push_back(mod(b, static_cast<double>(lv - 1)));
    for (const Var& m : list_or_empty(hl.get("milestones")).as_array()) {
        // Milestones up to and including the current level add their mods unscaled, and they
        // accumulate.
        if (m.get("level").as_int(0) > lv) continue;
        for (const Var& x : list_or_empty(m.get("mods")).as_array()) out.push_back(x);
    }
    return out;
}

Var Heroes::passive(std::string_view hero) const {
    auto def = _def(hero);
    return def && def->passive.is_dict() ? def->passive : Var::dict();
}

Var Heroes::skins(std::string_view hero) const {
    auto def = _def(hero);
    return def ? list_or_empty(def->skins) : Var::array();
}

Var Heroes::skin(std::string_view hero, std::string_view skin_id) const {
    const Var all = skins(hero);
    for (const Var& s : all.as_array())
        if (s.is_dict() && s.get("id").as_string() == skin_id) return s;
    return Var::dict();
}

bool Heroes::skin_owned(std::string_view hero, const Var& skin) const {
    return skin_rules::owned(_s.save.profile(), &_s.meta, hero, skin);
}

// True means the skin is owned afterwards, so buying an owned one succeeds without a charge. Only
// "gold" and "gems" unlocks can be bought, and that type also names the currency to spend.
bool Heroes::buy_skin(std::string_view hero, std::string_view skin_id) {
    const Var s = skin(hero, skin_id);
    if (s.empty()) return false;
    if (skin_owned(hero, s)) return true;
    const Var& unlock = s.get("unlock");
    const std::string type = unlock.get("type").as_string("default");
    if (type != "gold" && type != "gems") return false;
    // Paying comes before recording, so a failed payment leaves the skin unbought.
    if (!_s.save.spend_currency(type, unlock.get("cost").as_int(0))) return false;
    Var bought = _s.save.profile().get("skins");
    if (!bought.is_dict()) bought = Var::dict();
    // The key is the skin id alone, without the hero.
    bought[skin_id] = true;
    _s.save.set_value("skins", bought);
    _s.save.touch();
    return true;
}

bool Heroes::equip_skin(std::string_view hero, std::string_view skin_id) {
    const Var s = skin(hero, skin_id);
    if (s.empty() || !skin_owned(hero, s)) return false;
    _s.meta.equip_skin(hero, skin_id);
    // A living hero of this kind changes its look at once; otherwise the choice shows at the next
    // spawn.
    Player* p = _current_hero();
    if (p && p->hero_id() == hero) _dress_skin(*p, std::string(skin_id));
    return true;
}

// Checks the saved skin again, since it may be missing from the record or not owned. The fallback
// is a built name, such as knight_default for knight, and is not looked up here.
std::string Heroes::equipped_skin(std::string_view hero) const {
    const std::string saved = _s.save.profile().get("equipped_skin").get(hero).as_string();
    if (!saved.empty()) {
        const Var s = skin(hero, saved);
        if (!s.empty() && skin_owned(hero, s)) return saved;
    }
    return std::string(hero) + "_default";
}

std::vector<Color> Heroes::palette_colors(std::string_view palette) {
    const std::optional<Palette> p = skin_rules::palette(palette);
    return p ? std::vector<Color>(p->begin(), p->end()) : std::vector<Color>{};
}

// Finds art drawn for the skin, with the critters folder first. Null means there is none, and
// skin_material may then recolour the normal sprite.
TextureRef Heroes::skin_texture(std::string_view hero, std::string_view skin_id) const {
    if (!_s.art_lib) return nullptr;
    const std::string palette = skin(hero, skin_id).get("palette").as_string("default");
    const std::string_view suffix = skin_rules::sprite_suffix(palette);
    if (suffix.empty()) return nullptr;
    for (const char* folder : {"assets/heroes/critters/", "assets/heroes/"}) {
        const std::string path = std::string(folder) + std::string(hero) + "_skin_" + std::string(suffix) + ".png";
        if (TextureRef t = _s.art_lib->load_texture(path)) return t;
    }
    return nullptr;
}

MaterialRef Heroes::skin_material(std::string_view hero, std::string_view skin_id) {
    const std::string palette = skin(hero, skin_id).get("palette").as_string("default");
    const std::vector<Color> colors = palette_colors(palette);
    // A skin with its own texture gets no palette swap, which would recolour finished art.
    if (colors.size() != 4 || skin_texture(hero, skin_id)) return nullptr;
    // One material is kept per palette name and handed to each skin that uses it, so it must not
    // be altered for a single hero.
    auto it = _palette_materials.find(palette);
    if (it != _palette_materials.end()) return it->second;
    Palette p{colors[0], colors[1], colors[2], colors[3]};
    MaterialRef m = Material::palette_swap(p);
    _palette_materials.emplace(palette, m);
    return m;
}

// Returns the first texture that loads, so the order of the paths is their priority.
TextureRef Heroes::hero_texture(const HeroDef* record) const {
    if (!record || !_s.art_lib) return nullptr;
    const std::vector<std::string> paths = {
        "assets/heroes/" + record->sprite + ".png",  "assets/heroes/critters/" + record->id + ".png",
        "assets/heroes/" + record->id + ".png",      "assets/heroes/" + record->sprite_fallback + ".png",
        "assets/sprites/" + record->sprite + ".png",
    };
    for (const std::string& p : paths) {
        // An empty sprite, id or fallback name leaves a path ending in "/.png", which names no
        // file worth trying.
        if (p.find("/.png") != std::string::npos) continue;
        if (TextureRef t = _s.art_lib->load_texture(p)) return t;
    }
    return nullptr;
}

// Prefers portrait art and falls back to the body texture, so a hero without a portrait still
// shows a picture.
TextureRef Heroes::portrait(const HeroDef* record) const {
    if (!record) return nullptr;
    if (_s.art_lib) {
        for (const char* suffix : {"_portrait.png", "_64.png"})
            if (TextureRef t = _s.art_lib->load_texture("assets/heroes/critters/" + record->id + suffix)) return t;
    }
    return hero_texture(record);
}

// Needs a hero record and stats. Stats, spells and a missing body texture are set for any player;
// the skin, the kill count, the class mechanic and the spell controls are for the local one.
void Heroes::apply_to_player(Player& p) {
    if (!p.hero || !p.stats) return;
    const std::string& id = p.hero_id();
    p.stats->set_source("herolevel", level_mods(id));
    const Var pas = passive(id);
    p.stats->set_source("hero_passive", list_or_empty(pas.get("mods")));
    p.set_spells(loadout_spells(id), ultimate(id));
    if (!p.body_texture()) p.set_body_texture(hero_texture(p.hero.get()));
    if (!p.is_local) return;
    _dress_skin(p, equipped_skin(id));
    _kills = 0;
    // The search by name prevents a second mechanic when this runs again on the same hero.
    const Var mech = p.hero->style.get("mech");
    if (mech.is_dict() && !mech.empty() && !p.find_child(ClassMechanic::NAME, false))
        p.add_child(std::make_unique<ClassMechanic>(p, mech, _s.events, &_s.spells));
    _request_spell_controls(p);
}

// Sets texture and material together, so nothing of the former skin remains: own art comes with no
// material, the normal sprite with the palette's material if there is one.
void Heroes::_dress_skin(Player& p, const std::string& skin_id) {
    TextureRef t = skin_texture(p.hero_id(), skin_id);
    p.set_body_texture(t ? t : hero_texture(p.hero.get()));
    p.set_body_material(t ? nullptr : skin_material(p.hero_id(), skin_id));
    p.queue_redraw();
}

void Heroes::play_cutin(Player& p, const Var& spell) {
    SceneTree* tree = p.get_tree();
    if (!p.is_local || !_ui || !p.hero || !tree) return;
    const std::string& id = p.hero_id();
    UltCutin::Inputs in;
    in.hero = p.hero;
    in.mat = skin_material(id, equipped_skin(id));
    const std::string key = spell.get("name_key").as_string();
    in.title = _ui->translations ? _ui->translations->tr(key) : key;
    in.portrait = portrait(p.hero.get());
    in.reduced_motion = _ui->settings && _ui->settings->get_value("reduced_motion", Var(false)).as_bool(false);
    // Hangs on the tree's root instead of the hero, so it is not a part of the hero's own subtree.
    tree->root()->add_child(std::make_unique<UltCutin>(_ui->kit, std::move(in)));
}

// Decides only after the delay, when the main HUD has had time to appear. The named search stops a
// second set of controls if two requests are pending for one hero.
void Heroes::_request_spell_controls(Player& p) {
    SceneTree* tree = p.get_tree();
    if (!_ui || !tree) return;
    WeakRef<Player> ref(&p);
    tree->create_timer(SPELL_CONTROLS_DELAY)->timeout.connect(&p, [this, ref] {
        Player* hero = ref.get();
        if (!hero || hero->find_child(HeroSpellHud::NAME, false)) return;
        if (_ui->overlay && _ui->overlay->hud.get()) return;
        hero->add_child(std::make_unique<HeroSpellHud>(*_ui, *hero));
    });
}

// Null for a dead hero too, so later kills and hits neither count nor trigger passives.
Player* Heroes::_current_hero() const {
    Player* p = _s.game.player();
    return p && p->hero && !p->dead ? p : nullptr;
}

void Heroes::_on_kill() {
    Player* p = _current_hero();
    if (!p) return;
    ++_kills;
    const Var on_kill = passive(p->hero_id()).get("on_kill");
    if (!on_kill.is_dict()) return;
    // At least 1, as the modulo below would otherwise divide by zero. With 10, the effects run on
    // kills 10, 20 and so on.
    const int64_t every = std::max<int64_t>(on_kill.get("every").as_int(10), 1);
    if (_kills % every == 0) _s.spells.run_effects(*p, on_kill.get("effects"), "passive");
}

void Heroes::_on_hurt() {
    Player* p = _current_hero();
    if (!p) return;
    const Var on_hurt = passive(p->hero_id()).get("on_hurt");
    if (!on_hurt.is_dict()) return;
    const double now = _s.game.run_time;
    const double cd = on_hurt.get("cd").as_real(2.0);
    // A stored time far ahead is left from an earlier run and does not block.
    if (now < _hurt_next && _hurt_next - now <= cd) return;
    // Set before the effects run, so damage they might cause in turn already meets the cooldown.
    _hurt_next = now + cd;
    _s.spells.run_effects(*p, on_hurt.get("effects"), "passive");
}

}  // namespace fw
