/*
 * Keeps the player's cosmetic state in the profile and turns game events into unlocks, drops,
 * death pops and trails. Items come from the catalogue, while ownership, equipped ids, placed
 * decor and the pity count are read from the save on demand, so stale entries are filtered when
 * read. Kills of bosses, minibosses and opened chests roll for drops, which collect in _run_drops
 * until the next run starts. The end of a run reads that list to decide on pity, then saves the
 * profile. Changes are announced through the changed signal, and unlocks and drops also through
 * toasts.
 */
#include "cosmetics/cosmetics.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "cosmetics/cosmetic_trail.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/particles_2d.hpp"
#include "fx/fx.hpp"
#include "meta/profile_values.hpp"
#include "player/player.hpp"

namespace fw {

using namespace meta_values;
namespace cat = cosmetic_catalog;

namespace {

// Lets def() return a reference for an unknown id. Its id is empty, so valid() is false.
const CosmeticItem EMPTY_ITEM{};

std::string capitalised(std::string s) {
    // toupper is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned char first.
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// A cell coordinate as stored: a whole number (JSON numbers read back as reals).
bool whole_number(const Var& v, int64_t& out) {
    if (v.is_int()) {
        out = v.as_int();
        return true;
    }
    if (!v.is_real()) return false;
    const double d = v.as_real();
    // 9.0e15 lies just below 2^53, so whole values up to it are exact as doubles and fit an
    // int64_t. 3.0 becomes 3, while 2.5, NaN and infinity are refused.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15) return false;
    out = static_cast<int64_t>(d);
    return true;
}

// A decor placement every decor operation can use: a text id and whole cells.
bool placement(const Var& entry, std::string& id, DecorCell& cell) {
    // On failure id or cell may already be partly filled, so callers must test the result before
    // using them.
    if (!entry.is_dict() || !entry.get("id").is_string()) return false;
    id = entry.get("id").as_string();
    return whole_number(entry.get("c"), cell.c) && whole_number(entry.get("r"), cell.r);
}

}  // namespace

Cosmetics::Cosmetics(Events& events, Save& save, Options options)
    : Node("Cosmetics"), _events(events), _save(save), _options(std::move(options)) {
    // A given seed makes drop rolls repeatable; otherwise the generator starts from a random
    // state.
    if (_options.seed)
        _rng.seed(*_options.seed);
    else
        _rng.randomize();
    set_process_mode(ProcessMode::ALWAYS);
    // The emitters are created once and reused by death_pop in turn, so a kill adds no nodes.
    // _pops keeps the pointers that add_child returns for the nodes handed to it.
    _pops.reserve(POOL);
    for (int i = 0; i < POOL; ++i) {
        auto p = std::make_unique<Particles2D>("CosmeticPop");
        p->set_one_shot(true);
        p->set_emitting(false);
        p->set_explosiveness(1.0);
        p->set_lifetime(POP_LIFETIME);
        p->set_z_index(DRAW_ORDER);
        p->set_process_mode(ProcessMode::ALWAYS);
        _pops.push_back(add_child(std::move(p)));
    }
    if (_options.textures) _town = _options.textures->get(TOWN_SHEET);
    _connect();
}

Cosmetics::~Cosmetics() = default;

void Cosmetics::_connect() {
    // _run_drops is cleared at the start of a run, not at its end, so the drops can still be read
    // after end_run.
    _events.run_started.connect(this, [this](const std::string&, const std::string&, int64_t) { _run_drops.clear(); });
    _events.boss_defeated.connect(this, [this](const std::string&) { roll_drop("boss"); });
    _events.miniboss_defeated.connect(this, [this](const std::string&) { roll_drop("miniboss"); });
    _events.container_opened.connect(this, [this](const std::string&, int64_t, const Var&) { roll_drop("chest"); });
    _events.run_ended.connect(this, [this](const Var&) { end_run(); });
    // A loaded profile may already meet stat goals, so they are checked here as well as at the end
    // of a run.
    _events.save_loaded.connect(this, [this] { check_stat_unlocks(); });
    _events.enemy_killed.connect(this,
                                 [this](int64_t, const std::string&, Vec2 pos, const std::string&) { death_pop(pos); });
    _events.elite_killed.connect(this, [this](const std::string&, Vec2 pos) { death_pop(pos, 2.0); });
    _events.player_spawned.connect(this, [this](Player* p) { attach_trail(p); });
}

// --- Catalogue and ownership --------------------------------------------------

const CosmeticItem& Cosmetics::def(std::string_view id) const {
    const CosmeticItem* it = cat::find(id);
    return it ? *it : EMPTY_ITEM;
}

std::vector<std::string> Cosmetics::list(std::string_view kind) const {
    std::vector<std::string> out;
    for (const CosmeticItem& it : cat::items())
        if (it.kind == kind) out.push_back(it.id);
    return out;
}

Var& Cosmetics::_unlocks() {
    Var profile = _save.profile();
    return sub_record(profile, "unlocks");
}

bool Cosmetics::owns(std::string_view id) const {
    const CosmeticItem* it = cat::find(id);
    if (!it) return false;
    // Default items count as owned without any record in the profile.
    if (it->src == CosmeticSource::DEFAULT) return true;
    const Var& unlocks = _save.profile().get("unlocks");
    if (!unlocks.is_dict()) return false;
    // Two key forms are accepted, "item:" plus the id and the kind plus the id. New unlocks are
    // written in the second form.
    return flag(unlocks.get("item:" + it->id)) || flag(unlocks.get(it->kind + ":" + it->id));
}

bool Cosmetics::is_premium(std::string_view id) const {
    const CosmeticItem* it = cat::find(id);
    return it && it->src == CosmeticSource::GEMS;
}

std::string Cosmetics::source_text(std::string_view id) const {
    const CosmeticItem* it = cat::find(id);
    return it ? cat::source_text(*it) : std::string();
}

void Cosmetics::grant(std::string_view id) {
    const CosmeticItem* it = cat::find(id);
    // An owned item returns early, so repeated calls raise no second toast or signal.
    if (!it || owns(id)) return;
    _unlocks()[it->kind + ":" + it->id] = true;
    _save.touch();
    changed.emit(it->kind);
    _events.toast.emit("Unlocked: " + it->name);
}

bool Cosmetics::buy_gems(std::string_view id) {
    const CosmeticItem* it = cat::find(id);
    // Ownership is tested before the gems are spent, so buying an owned item costs nothing.
    if (!it || it->src != CosmeticSource::GEMS || owns(id)) return false;
    if (!_save.spend_currency("gems", it->gems)) return false;
    grant(id);
    // Saved at once, after the grant, so the payment and the unlock reach the profile save
    // together.
    _save.save_profile();
    return true;
}

void Cosmetics::check_stat_unlocks() {
    for (const CosmeticItem& it : cat::items()) {
        if (it.src != CosmeticSource::STAT || owns(it.id)) continue;
        // The goal is inclusive: a need of 1000 is met by exactly 1000.
        if (_save.stat_get(it.stat) >= static_cast<double>(it.need)) grant(it.id);
    }
}

// --- Equip state -------------------------------------------------------------

Var& Cosmetics::state() {
    // Passes through sub_record and sub_list on each call, because callers index "equipped" and
    // "decor" directly without testing for them.
    Var profile = _save.profile();
    Var& st = sub_record(profile, "cosmetics");
    sub_record(st, "equipped");
    sub_list(st, "decor");
    return st;
}

std::string Cosmetics::equipped(std::string_view kind) {
    const std::string fallback = cat::default_of(kind);
    const std::string stored = text(state().get("equipped").get(kind), fallback);
    const CosmeticItem* it = cat::find(stored);
    // An id that has left the catalogue, belongs to another kind or is not owned yields the
    // default. The stored value is left as it is.
    if (!it || it->kind != kind || !owns(stored)) return fallback;
    return stored;
}

const CosmeticItem* Cosmetics::equipped_item(std::string_view kind) {
    const std::string_view fallback = cat::default_id(kind);
    // Applies the same tests as equipped() but works on views, since death_pop comes here on each
    // kill. The view into the profile is used only within this call; the result points into the
    // catalogue and may be null for a kind without a default.
    const std::string_view stored = state().get("equipped").get(kind).as_string_view(fallback);
    const CosmeticItem* it = cat::find(stored);
    if (!it || it->kind != kind || !owns(stored)) return cat::find(fallback);
    return it;
}

bool Cosmetics::equip(std::string_view kind, std::string_view id) {
    const CosmeticItem* it = cat::find(id);
    if (!it || it->kind != kind || !owns(id)) return false;
    // The slot is written only after the kind and ownership tests, and takes the catalogue's own
    // id.
    state()["equipped"][kind] = it->id;
    _save.touch();
    changed.emit(it->kind);
    return true;
}

// --- Decor -------------------------------------------------------------------

const Var& Cosmetics::decor_placed() {
    return state()["decor"];
}

bool Cosmetics::decor_available(std::string_view id) {
    const CosmeticItem* it = cat::find(id);
    // Only decor stands in the garden: an owned trail is not a placeable item.
    if (!it || it->kind != "decor" || !owns(id)) return false;
    // Free decor may be repeated, so the search for an earlier copy is skipped. Other decor is
    // available only while no readable placement has its id.
    if (it->free) return true;
    const Var& list = decor_placed();
    for (size_t i = 0; i < list.size(); ++i) {
        std::string pid;
        DecorCell cell;
        if (placement(list.at(i), pid, cell) && pid == id) return false;
    }
    return true;
}

int Cosmetics::decor_at(DecorCell cell) {
    const Var& list = decor_placed();
    for (size_t i = 0; i < list.size(); ++i) {
        std::string pid;
        DecorCell at;
        // The index counts unreadable entries too, because decor_remove erases by position in the
        // same list. With one broken entry ahead of it, the first good placement is 1.
        if (placement(list.at(i), pid, at) && at.c == cell.c && at.r == cell.r) return static_cast<int>(i);
    }
    return -1;
}

bool Cosmetics::decor_place(std::string_view id, DecorCell cell) {
    // A cell holds one item, so an occupied one refuses even free decor.
    if (!decor_available(id) || decor_at(cell) >= 0) return false;
    state()["decor"].push_back(Var::dict({{"id", std::string(id)}, {"c", cell.c}, {"r", cell.r}}));
    _save.touch();
    changed.emit("decor");
    return true;
}

std::string Cosmetics::decor_remove(DecorCell cell) {
    const int i = decor_at(cell);
    if (i < 0) return "";
    Array& list = state()["decor"].as_array();
    // The id is copied out before the erase destroys its entry. decor_at has already established
    // that it is a string.
    const std::string id = list[static_cast<size_t>(i)].get("id").as_string();
    list.erase(list.begin() + i);
    _save.touch();
    changed.emit("decor");
    return id;
}

// --- Badge data --------------------------------------------------------------

std::string Cosmetics::safe_hero(std::string_view hero) const {
    const Data* data = _options.data;
    auto known = [&](std::string_view h) {
        if (h.empty()) return false;
        if (data) return data->hero(h) != nullptr;
        // Without the catalogue only a plain id may reach a file path.
        return std::all_of(h.begin(), h.end(),
                           [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'; });
    };
    // Tries the given hero, then the profile's selected one, then the default. Without hero data,
    // "knight_2" passes the character test but "a/b" does not, because of the slash.
    if (known(hero)) return std::string(hero);
    const std::string selected = text(_save.profile().get("selected_hero"), Save::DEFAULT_HERO);
    return known(selected) ? selected : std::string(Save::DEFAULT_HERO);
}

Var Cosmetics::profile_meta() {
    return Var::dict({
        {"frame", equipped("frame")},
        {"title", equipped("title")},
        {"avatar", equipped("avatar")},
        {"hero", text(_save.profile().get("selected_hero"), Save::DEFAULT_HERO)},
    });
}

std::string Cosmetics::title_text(std::string_view id) {
    const std::string tid = id.empty() ? equipped("title") : std::string(id);
    const CosmeticItem* it = cat::find(tid);
    // An id of another kind gives an empty string, not that item's name.
    return it && it->kind == "title" ? it->name : std::string();
}

std::string Cosmetics::avatar_path(std::string_view id, std::string_view hero,
                                   const std::function<bool(std::string_view)>& exists) {
    const std::string aid = id.empty() ? equipped("avatar") : std::string(id);
    const CosmeticItem* it = cat::find(aid);
    // "avatar_hero" stands for the hero's own portrait, so it skips the picture lookup and uses
    // the path at the end.
    if (it && it->kind == "avatar" && aid != "avatar_hero") {
        // Cuts the seven characters of "avatar_", so "avatar_fox" reads assets/avatars/fox.png.
        // Avatar ids must keep that prefix. Without an exists callback the path is returned
        // untested.
        const std::string path = "assets/avatars/" + aid.substr(std::string_view("avatar_").size()) + ".png";
        if (!exists || exists(path)) return path;
    }
    return "assets/heroes/critters/" + safe_hero(hero) + "_portrait.png";
}

// --- Drops -------------------------------------------------------------------

double Cosmetics::drop_chance(std::string_view source) {
    if (source == "boss") return 0.15;
    if (source == "miniboss") return 0.05;
    if (source == "chest") return 0.03;
    if (source == "run") return 0.06;
    // An unknown source has no chance, so roll_drop gives nothing for it.
    return 0.0;
}

std::vector<std::string> Cosmetics::drop_pool() const {
    std::vector<std::string> out;
    for (const CosmeticItem& it : cat::items())
        if (it.src == CosmeticSource::DROP) out.push_back(it.id);
    return out;
}

std::string Cosmetics::pick_for(int64_t x) {
    std::string last;
    for (const CosmeticItem& it : cat::items()) {
        if (it.src != CosmeticSource::DROP) continue;
        // Walks the weights until x is used up. With weights 60, 30 and 10, x = 70 leaves 10 after
        // the first item and -20 after the second, which is picked. An x above the total gives the
        // last item.
        x -= cat::rarity(it.rarity).weight;
        last = it.id;
        if (x <= 0) return it.id;
    }
    return last;
}

std::string Cosmetics::pick_drop() {
    int64_t sum = 0;
    for (const CosmeticItem& it : cat::items())
        if (it.src == CosmeticSource::DROP) sum += cat::rarity(it.rarity).weight;
    // Starts at 1 because pick_for stops at x <= 0: a weight of 60 then covers exactly 1 to 60.
    // Weights count per item, so a rarity with more items comes up more often.
    return pick_for(_rng.randi_range(1, sum));
}

std::string Cosmetics::roll_drop(std::string_view source) {
    if (_rng.randf() >= drop_chance(source)) return "";
    return give_drop(pick_drop());
}

int64_t Cosmetics::pity() {
    const int64_t p = whole(state().get("pity"));
    // A negative stored count reads as zero, so it cannot delay the guaranteed drop.
    return p < 0 ? 0 : p;
}

std::string Cosmetics::give_drop(std::string_view id) {
    const CosmeticItem* it = cat::find(id);
    if (!it) return "";
    // Any drop restarts the pity count, duplicates included.
    state()["pity"] = 0;
    CosmeticDrop d;
    d.id = it->id;
    d.rarity = it->rarity.empty() ? "common" : it->rarity;
    // Must be read before the unlock is written below, or a new item would look like a duplicate.
    d.dup = owns(id);
    if (d.dup) {
        d.gold = cat::rarity(d.rarity).dupe_gold;
        _save.add_currency("gold", d.gold);
        char buf[256];
        std::snprintf(buf, sizeof buf, "Duplicate %s -> +%lld gold", it->name.c_str(), static_cast<long long>(d.gold));
        _events.toast.emit(buf);
    } else {
        // Written directly instead of through grant(), which would show its own "Unlocked" toast
        // beside the drop toast.
        _unlocks()[it->kind + ":" + it->id] = true;
        changed.emit(it->kind);
        _events.toast.emit(capitalised(d.rarity) + " drop! " + it->name + " " + capitalised(it->kind));
    }
    _save.touch();
    _run_drops.push_back(d);
    return d.id;
}

void Cosmetics::end_run() {
    check_stat_unlocks();
    // The run now ending is counted in: a stored count of PITY_RUNS - 1 reaches the limit here if
    // the run had no drop.
    const int64_t p = pity() + 1;
    // Drawn on every run end, before the pity test.
    const double roll = _rng.randf();
    if (roll < drop_chance("run") || (_run_drops.empty() && p >= PITY_RUNS)) {
        give_drop(pick_drop());
    } else if (_run_drops.empty()) {
        state()["pity"] = p;
        _save.touch();
    }
    // The results card shows these drops at once; a quit before the next
    // autosave must not lose them.
    _save.save_profile();
}

// --- Pops --------------------------------------------------------------------

bool Cosmetics::_reduced_motion() const {
    return _options.settings && flag(_options.settings->get_value("reduced_motion"));
}

int Cosmetics::pop_count(std::string_view id, double strength) const {
    const CosmeticItem* it = cat::find(id);
    if (!it || it->shape.empty()) return 0;
    const double f = _reduced_motion() ? 0.5 : 1.0;
    // At least two particles remain however weak the pop. With n = 9 and strength 1, reduced
    // motion gives floor(4.5) = 4; with n = 3 it gives 1, raised to 2.
    return std::max(2, static_cast<int>(std::floor(it->n * strength * f)));
}

void Cosmetics::death_pop(Vec2 position, double strength, std::string_view id) {
    // Every kill pops: nothing here copies text or builds a ramp once warm.
    const CosmeticItem* it = id.empty() ? equipped_item("death_fx") : cat::find(id);
    if (!it || it->shape.empty()) return;
    // Takes the emitters in a ring, so when more than POOL pops overlap, the longest-running one
    // is cut off and reused.
    Particles2D* p = _pops[static_cast<size_t>(_next_pop)];
    _next_pop = (_next_pop + 1) % POOL;
    p->set_position(position);
    p->set_texture(shape_tex(it->shape));
    p->set_amount(pop_count(it->id, strength));
    p->set_lifetime(POP_LIFETIME);
    p->set_direction({0.0, -1.0});
    p->set_spread(M_PI);
    p->set_initial_speed(0.4 * it->speed * strength, it->speed * strength);
    p->set_gravity({0.0, it->grav});
    p->set_scale_range(0.8, 1.3);
    p->set_spin(-M_PI, M_PI);
    // Ramps are cached by the item's address, which relies on catalogue items staying in place.
    // The palette is built on the first pop of an item only.
    auto ramp = _pop_palettes.find(it);
    if (ramp == _pop_palettes.end()) ramp = _pop_palettes.emplace(it, palette(it->colors)).first;
    p->set_color_initial_ramp(ramp->second);
    static const Gradient FADE = Gradient::between(Color::WHITE, Color(1.0, 1.0, 1.0, 0.0));
    p->set_color_ramp(FADE);
    // Without fx the seed comes from the generator that also rolls drops, so pops then shift later
    // drop results.
    uint64_t seed = 0;
    if (_options.fx)
        seed = _options.fx->rng.next_u32();
    else
        seed = _rng.next_u32();
    p->set_seed(seed);
    // Restarted last, so the burst begins with the settings above and not those of the emitter's
    // previous pop.
    p->restart();
}

Gradient Cosmetics::palette(const std::vector<std::string>& colors) {
    Gradient g;
    const size_t n = colors.size();
    for (size_t i = 0; i < n; ++i) {
        const Color c = Color::from_hex(colors[i]);
        // Two stops per colour make flat bands instead of blends: with two colours the first fills
        // 0 to 0.5 and the second 0.5 to 1. A sample inside a band is then one of the listed
        // colours.
        g.add_stop(static_cast<double>(i) / static_cast<double>(n), c);
        g.add_stop(static_cast<double>(i + 1) / static_cast<double>(n), c);
    }
    if (n == 0) g.add_stop(0.0, Color::WHITE);
    return g;
}

// --- Trails ------------------------------------------------------------------

void Cosmetics::attach_trail(Node* hero, std::string_view id) {
    if (!hero || hero->is_queued_for_deletion()) return;
    // The old trail goes before the new item is looked up, so choosing one without a style leaves
    // the hero with no trail.
    if (Node* old = hero->find_child(CosmeticTrail::NODE_NAME, false)) hero->remove_child(old);
    const std::string tid = id.empty() ? equipped("trail") : std::string(id);
    const CosmeticItem* it = cat::find(tid);
    if (!it || it->style.empty()) return;
    // The trail gets its own copy of the item.
    hero->add_child(std::make_unique<CosmeticTrail>(*it));
}

}  // namespace fw
