/*
 * Chooses the icons and writes the short texts for run items: describe() turns an offer into a
 * card, and owned() lists what the player holds. Both get their pictures from tex() or ability(),
 * which try the most specific art first, fall back step by step to a drawn glyph and keep the
 * answer in _icons. Glyphs have a store of their own, keyed by kind and colour. Art, data,
 * settings, translations and game may each be null; the methods then use their fallbacks or return
 * empty results.
 */
#include "ui/run_icons.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "art/art_lib.hpp"
#include "contracts/data.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/rng/hash.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/widgets.hpp"
#include "player/player.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Items and rewards drawn with an icon of the icon pack (art ids).
constexpr std::array<Pair, 21> PACK{{
    {"clover_luck", "icon_resource_grass"},
    {"dew_vial", "icon_potion_water_pot"},
    {"feather_quiver", "icon_resource_feather"},
    {"golden_bell", "icon_treasure_gold_cup"},
    {"heart_petal", "icon_potion_heart"},
    {"honey_jar", "icon_food_honey"},
    {"magnet_acorn", "icon_food_nut"},
    {"moon_ribbon", "icon_resource_gem_purple"},
    {"pebble_charm", "icon_resource_rock"},
    {"seed_pouch", "icon_food_seed_big1"},
    {"snail_shell", "icon_food_fortune_cookie"},
    {"spare_gear", "icon_resource_bar_iron"},
    {"star_lens", "icon_resource_gem_yellow"},
    {"swift_boots", "icon_resource_branch"},
    {"heal", "icon_potion_life_pot"},
    {"gold", "icon_treasure_gold_coin"},
    {"seeds", "icon_food_seed_large"},
    {"gems", "icon_resource_gem_green"},
    {"xp", "icon_resource_gem_red"},
    {"reroll", "icon_treasure_silver_key"},
    {"chest", "icon_treasure_big_treasure_chest"},
}};

struct KindColor {
    std::string_view kind;
    Color color;
};

// Glyph colour of each weapon kind.
constexpr std::array<KindColor, 10> KIND_COL{{
    {"projectile", rgb_hex(0xffb36b)},
    {"orbit", UiTokens::SUCCESS},
    {"aura", UiTokens::INFO},
    {"beam", rgb_hex(0xfff1a8)},
    {"melee", rgb_hex(0xff7b9c)},
    {"summon", rgb_hex(0xc9b3ff)},
    {"area", rgb_hex(0xff9f5a)},
    {"boomerang", rgb_hex(0xd8b070)},
    {"chain", rgb_hex(0xa8d8ff)},
    {"spell", RunIcons::SPELL_COLOR},
}};

// Ability type or skill id to a packaged skill icon (file name without extension).
constexpr std::array<Pair, 17> ABILITY{{
    {"nova", "explosion"},
    {"dash", "boot"},
    {"slow_field", "mist"},
    {"projectile_fan", "fireball"},
    {"shield", "defenseupgrade"},
    {"summon", "orbplant"},
    {"heal", "heal"},
    {"buff", "attackupgrade"},
    {"harden", "armor"},
    {"ult", "orblight"},
    {"curl", "guard"},
    {"vanish", "camouflage"},
    {"splash", "watercanon"},
    {"volley", "arrow"},
    {"swarm_heal", "heal"},
    {"tinker", "repair"},
    {"constellation", "vision"},
}};

// Short stat names of the effect texts.
constexpr std::array<Pair, 24> SHORT{{
    {"damage", "dmg"},
    {"amount", "projectile"},
    {"cooldown", "cooldown"},
    {"area", "area"},
    {"speed", "speed"},
    {"proj_speed", "proj speed"},
    {"duration", "duration"},
    {"pierce", "pierce"},
    {"knockback", "knockback"},
    {"max_hp", "max HP"},
    {"hp_regen", "regen"},
    {"armor", "armor"},
    {"move_speed", "move speed"},
    {"luck", "luck"},
    {"magnet", "magnet"},
    {"crit_chance", "crit"},
    {"crit_mult", "crit dmg"},
    {"xp_gain", "XP"},
    {"seed_gain", "seeds"},
    {"gold_gain", "gold"},
    {"dodge", "dodge"},
    {"skill_cd", "skill cd"},
    {"revives", "revive"},
    {"rerolls", "reroll"},
}};

// Stats whose small added values are fractions, so they read as percentages.
constexpr std::array<std::string_view, 7> FRACTION_STATS{
    "crit_chance", "dodge", "luck", "xp_gain", "seed_gain", "gold_gain", "crit_mult",
};

// Gives an empty view for an unknown key, which callers test with empty(). The views point at
// string literals, so they may be kept.
template <size_t N>
std::string_view lookup(const std::array<Pair, N>& table, std::string_view key) {
    for (const auto& [k, v] : table)
        if (k == key) return v;
    return {};
}

std::string underscores_to_spaces(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '_') c = ' ';
    return out;
}

// A stat missing from SHORT is shown under its own key: "burn_time" would read "burn time".
std::string stat_name(std::string_view stat) {
    const std::string_view s = lookup(SHORT, stat);
    return s.empty() ? underscores_to_spaces(stat) : std::string(s);
}

// v with at most `decimals` decimals and no trailing zeros ("2", "0.5", "-1.25").
std::string number_text(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s(buf);
    // Zeros are stripped only behind a decimal point, so "20" printed with no decimals keeps its
    // zero. "10.0" becomes "10." and then "10".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative value can round to nothing: -0.04 with one decimal prints "-0.0", which is
    // stripped to "-0".
    if (s == "-0") s = "0";
    return s;
}

// Writes one modifier as a signed text, either a percentage or a plain amount. Without an `op` it
// counts as "add", and without a `value` as 0.
std::string modifier_text(const Var& mod) {
    const std::string stat = mod.get("stat").as_string();
    const std::string op = mod.get("op").as_string("add");
    const double v = mod.get("value").as_real(0.0);
    const std::string name = stat_name(stat);
    bool fraction = false;
    for (std::string_view s : FRACTION_STATS) fraction = fraction || s == stat;
    // An added value is a percentage only for a stat in FRACTION_STATS and below 1 in size: "add"
    // 0.05 on crit_chance reads "+5% crit", while "add" 0.5 on hp_regen reads "+0.5 regen".
    if (op == "pct" || op == "mul" || (op == "add" && std::abs(v) < 1.0 && fraction)) {
        // A factor is shown as its distance from 1: "mul" 0.9 gives -0.1 and reads "-10%", "mul"
        // 1.2 reads "+20%".
        const double pct = op == "mul" ? v - 1.0 : v;
        const long whole = std::lround(std::abs(pct) * 100.0);
        return std::string(pct >= 0.0 ? "+" : "-") + std::to_string(whole) + "% " + name;
    }
    const double mag = std::abs(v);
    // The sign is written apart, so only the magnitude is rounded, to one decimal: 1.25 becomes
    // 12.5, then 13, and reads 1.3.
    std::string text = std::string(v >= 0.0 ? "+" : "-") + number_text(std::round(mag * 10.0) / 10.0, 1) + " " + name;
    // Compares the short name, which SHORT gives to "amount": "+1 projectile", but "+2
    // projectiles".
    if (name == "projectile" && mag > 1.0) text += "s";
    return text;
}

}  // namespace

RunIcons::RunIcons(TextureCache& textures, ArtLib* art, const Data* data, Settings* settings,
                   const Translations* translations, Game* game)
    : _textures(textures), _art(art), _data(data), _settings(settings), _translations(translations), _game(game) {}

Color RunIcons::rarity_color(std::string_view rarity) {
    return UiTokens::rarity(rarity);
}

// Asks whether the file exists first, so a missing one is a plain null and the caller goes on to
// its next source.
TextureRef RunIcons::_file_tex(const std::string& path) {
    if (!_textures.exists(path)) return nullptr;
    return _textures.get(path);
}

std::vector<std::string_view> RunIcons::pack_art_ids() {
    std::vector<std::string_view> out;
    for (const auto& [id, art] : PACK) out.push_back(art);
    return out;
}

// Looks for art under one exact id, first in the manifest and then as a file in three folders.
// Null means none was found, and the callers rely on that to move down their chains.
TextureRef RunIcons::_manifest_tex(std::string_view art_id) {
    if (art_id.empty()) return nullptr;
    const std::string id(art_id);
    if (_art) {
        // Only the id's own entry: a category stand-in would hide the pack
        // icons and glyphs that say more about the item.
        _art->load_manifest();
        // An entry with no "tex", or one whose texture does not load, does not end the search; the
        // files below are still tried.
        const auto& man = _art->manifest();
        if (auto it = man.find(id); it != man.end())
            if (auto f = it->second.find("tex"); f != it->second.end() && !f->second.empty())
                if (TextureRef t = _art->load_entry_texture(id, f->second)) return t;
    }
    for (const char* pattern : {"assets/icons/%s.png", "assets/icons/pack/%s.png", "assets/sprites/%s.png"}) {
        std::string path(pattern);
        // A text replacement, not a printf format: the two characters of "%s" give way to the id,
        // so "gold" makes "assets/icons/gold.png" first.
        path.replace(path.find("%s"), 2, id);
        if (TextureRef t = _file_tex(path)) return t;
    }
    return nullptr;
}

// Tries the given icon, then the pack icon for the id, then what the type offers, and last a gem
// glyph. Each step runs only while `t` is still null, so their order is their priority.
TextureRef RunIcons::tex(std::string_view type, std::string_view id, std::string_view icon) {
    std::string key;
    key.append(type).append(":").append(id).append(":").append(icon);
    // The first answer for a key is kept, a fallback glyph included, so the search is not repeated
    // for it.
    if (auto it = _icons.find(key); it != _icons.end()) return it->second;

    TextureRef t = _manifest_tex(icon);
    if (!t) {
        const std::string_view pack = lookup(PACK, id);
        if (!pack.empty()) t = _manifest_tex(pack);
    }
    if (type == "weapon") {
        const auto rec = _data ? _data->weapon(id) : nullptr;
        if (rec) {
            // The projectile's sprite stands in before a glyph does. A kind that KIND_COL does not
            // list keeps the white colour.
            if (!t) t = _manifest_tex(rec->projectile_sprite);
            if (!t) {
                Color c = Color::WHITE;
                for (const KindColor& k : KIND_COL)
                    if (k.kind == rec->kind) c = k.color;
                t = glyph(rec->kind, c);
            }
        } else if (!t) {
            t = glyph("projectile", Color::WHITE);
        }
    } else if (type == "critter") {
        const auto rec = _data ? _data->critter(id) : nullptr;
        // The sprite is requested only when the art library has a non-empty entry for it;
        // otherwise the critter drops to the gem below.
        if (!t && rec && !rec->sprite.empty() && _art && !_art->entry(rec->sprite).empty()) t = _art->tex(rec->sprite);
    } else if (type == "spell") {
        if (!t) t = glyph("spell", SPELL_COLOR);
    } else if (type == "stat" || type == "heal" || type == "gold" || type == "seeds" || type == "gems" ||
               type == "xp" || type == "reroll") {
        // Looked up by type here, since the id found nothing above: an offer of type "gold" gets
        // the coin whatever its id. "stat" is not in PACK, so it goes on to the gem.
        const std::string_view pack = lookup(PACK, type);
        if (!t && !pack.empty()) t = _manifest_tex(pack);
    }
    if (!t) {
        // A colour of its own per id, the same in every run.
        const double h = static_cast<double>(string_hash(id) % 360u) / 360.0;
        // The hash gives a whole degree from 0 to 359, scaled to a hue below 1: 90 becomes 0.25.
        // Ids that land on the same degree share a colour.
        t = glyph("gem", Color::from_hsv(h, 0.45, 0.95));
    }
    _icons.emplace(std::move(key), t);
    return t;
}

TextureRef RunIcons::ability(const Var& record, std::string_view kind) {
    // RoundBtn passes the kind of its slot; owned() leaves it out, and the record's own type is
    // used.
    const std::string k = kind.empty() ? record.get("type").as_string() : std::string(kind);
    const std::string icon = record.get("icon").as_string();
    // The prefix keeps these entries apart from those of tex() in the same map. The record's id is
    // not part of the key, so abilities with equal icon and kind share one texture.
    std::string key = "ability:" + icon + ":" + k;
    if (auto it = _icons.find(key); it != _icons.end()) return it->second;
    TextureRef t = _manifest_tex(icon);
    if (!t) {
        // Used only when the record's own icon is not found: "nova" leads to
        // "assets/icons/skill/explosion.png".
        const std::string_view file = lookup(ABILITY, k);
        if (!file.empty()) t = _file_tex("assets/icons/skill/" + std::string(file) + ".png");
    }
    if (!t) t = glyph("spell", SPELL_COLOR);
    _icons.emplace(std::move(key), t);
    return t;
}

// Draws each pairing of kind and colour once and hands out the stored texture afterwards. The
// colour must be in the key, or the first one drawn would be returned for every later colour.
TextureRef RunIcons::glyph(std::string_view kind, const Color& color) {
    std::string key(kind);
    key += color.to_hex(true);
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;
    TextureRef t = Texture::from_image(glyph_image(kind, color));
    _glyphs.emplace(std::move(key), t);
    return t;
}

std::unique_ptr<Control> RunIcons::rect(TextureRef texture, int size) const {
    auto r = std::make_unique<TextureRect>(std::move(texture), "Icon");
    // The texture's own size is ignored, so `size` alone sets the minimum and the picture is
    // scaled to fit with its proportions kept.
    r->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    r->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    r->set_filter(TextureRect::Filter::NEAREST);
    r->set_custom_minimum_size({static_cast<double>(size), static_cast<double>(size)});
    // The icon takes no pointer input, so it does not get in the way of the control it lies on.
    r->set_mouse_filter(MouseFilter::IGNORE);
    return r;
}

// Joins the texts of the first `n` usable modifiers with commas; anything but an array gives "".
std::string RunIcons::delta_text(const Var& mods, int n) {
    std::string out;
    if (!mods.is_array()) return out;
    int parts = 0;
    for (size_t i = 0; i < mods.size() && parts < n; ++i) {
        const Var& mod = mods.at(i);
        // Entries that are not records are passed over without using up one of the `n` places,
        // since `parts` counts only what was written.
        if (!mod.is_dict()) continue;
        if (parts > 0) out += ", ";
        out += modifier_text(mod);
        ++parts;
    }
    return out;
}

std::string RunIcons::_weapon_base_text(const Var& stats) const {
    std::vector<std::string> parts;
    if (stats.has("damage")) parts.push_back(number_text(stats.get("damage").as_real(), 2) + " dmg");
    if (stats.get("amount").as_real(0.0) > 1.0) parts.push_back("x" + std::to_string(stats.get("amount").as_int()));
    if (stats.has("cooldown"))
        parts.push_back(number_text(std::round(stats.get("cooldown").as_real() * 10.0) / 10.0, 1) + "s cd");
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out;
}

std::string RunIcons::_tr_or(std::string_view key, std::string_view fallback) const {
    if (!_translations) return std::string(fallback);
    return UiText(*_translations).tr_or(key, fallback);
}

// The fallback is used unchanged without a record, and for a record whose name has no translation.
// Only when it is empty does the record's id, capitalised, take its place.
std::string RunIcons::_def_name(const Def* d, std::string_view fallback) const {
    if (!d) return std::string(fallback);
    return _tr_or(d->name_key, fallback.empty() ? capitalized_words(d->id) : std::string(fallback));
}

std::string RunIcons::_def_desc(const Def* d) const {
    return d ? _tr_or(d->desc_key, "") : std::string();
}

// Fills a card from an offer: the branch for its type sets kind, rarity and delta, then the shared
// code below picks the name, description and picture.
CardInfo RunIcons::describe(const Var& offer) {
    CardInfo c;
    c.type = offer.get("type").as_string();
    if (c.type.empty()) c.type = "stat";
    c.id = offer.get("id").as_string();
    // `level` is the level the offer leads to, so 3 means a step from 2 to 3; a missing level
    // counts as 1, a step from 0.
    c.to = offer.get("level").as_int(1);
    c.from = c.to - 1;
    c.is_new = offer.get("is_new").as_bool(false);
    c.evolve = offer.get("evolve").as_bool(false);
    std::string tex_id = c.id;
    // Holds the record found in a branch, so it stays alive for the name and description read
    // after the branches.
    std::shared_ptr<const Def> record;

    if (c.type == "weapon") {
        // In an evolution `id` is the weapon given up and `to` the one gained. The record,
        // maximum, name and picture follow the new one; only the "Evolves" text looks up the old
        // one.
        if (c.evolve) tex_id = offer.get("to").as_string();
        const auto rec = _data ? _data->weapon(tex_id) : nullptr;
        record = rec;
        if (rec) c.max = rec->max_level;
        if (c.evolve) {
            c.kind = "evolve";
            c.rarity = "legendary";
            const auto from = _data ? _data->weapon(c.id) : nullptr;
            c.delta = "Evolves " + _def_name(from.get(), capitalized_words(c.id));
        } else if (c.is_new) {
            c.kind = "new";
            if (rec) c.delta = _weapon_base_text(rec->stats);
        } else {
            // The step that reaches the maximum level is marked rare, the ones before it uncommon.
            c.rarity = c.to >= c.max ? "rare" : "uncommon";
            // levels[i] holds what level i + 2 adds.
            if (rec && c.to >= 2 && static_cast<size_t>(c.to - 2) < rec->levels.size()) {
                // The tests above keep `to - 2` from wrapping round as an unsigned index and from
                // running past the list; level 2 reads levels[0].
                const Var& step = rec->levels.at(static_cast<size_t>(c.to - 2));
                if (step.is_array()) c.delta = delta_text(step);
            }
        }
    } else if (c.type == "trinket") {
        c.kind = "passive";
        const auto rec = _data ? _data->trinket(c.id) : nullptr;
        record = rec;
        if (rec) {
            c.max = rec->max_level;
            // A rarity that UiTokens does not know is shown as common.
            c.rarity = UiTokens::is_rarity(rec->rarity) ? rec->rarity : "common";
            // A new trinket shows its base modifiers and a further level shows what that level
            // adds. Without per-level values the base ones are shown again.
            const Var& mods = (c.is_new || rec->per_level.empty()) ? rec->mods : rec->per_level;
            c.delta = delta_text(mods);
        }
    } else if (c.type == "critter") {
        c.kind = "new";
        c.rarity = "rare";
        // Set whatever the offer says, so a critter card is always a new one.
        c.is_new = true;
        const auto rec = _data ? _data->critter(c.id) : nullptr;
        record = rec;
        c.delta = "Companion: " + (rec ? underscores_to_spaces(rec->behavior) : std::string("pal"));
    } else {
        // Takes every type not handled above, "stat" included. Only the ids "heal" and "gold" have
        // a text of their own here.
        c.kind = "fallback";
        c.is_new = false;
        if (c.id == "heal")
            c.delta = "Heal 30 HP";
        else if (c.id == "gold")
            c.delta = "+25 gold";
    }

    // An evolution card shows the weapon it becomes, so an untranslated name
    // falls back to the target's id rather than the weapon being replaced.
    const std::string plain = capitalized_words(tex_id.empty() ? c.id : tex_id);
    const std::string name_key = offer.get("name_key").as_string();
    // The name is settled in steps, each able to replace the last: the offer's key or the plain
    // id, then the fixed fallback names, then the record's translation.
    c.name = name_key.empty() ? plain : _tr_or(name_key, plain);
    if (c.kind == "fallback") {
        if (c.id == "heal")
            c.name = "Snack Break";
        else if (c.id == "gold")
            c.name = "Coin Pouch";
    }
    if (record) {
        // The name so far is passed as the fallback, so the offer's own name still shows when the
        // record's is not translated.
        c.name = _def_name(record.get(), c.name);
        c.desc = _def_desc(record.get());
    }
    // Must come after the description is read: a card without modifier text then shows the
    // description in its place.
    if (c.delta.empty()) c.delta = c.desc;
    c.tex = tex(c.type, tex_id, offer.get("icon").as_string());
    return c;
}

// Lists weapons, spells, trinkets and critters in that order; without a game the list is empty.
// With `with_text` false the names and descriptions stay empty and no translation is looked up.
std::vector<OwnedItem> RunIcons::owned(bool with_text) {
    std::vector<OwnedItem> out;
    if (!_game) return out;
    auto item = [&](std::string type, const std::string& id, const Def* rec) {
        OwnedItem o;
        o.type = std::move(type);
        o.id = id;
        // Reads o.type because `type` has been moved from. A null record passes an empty icon, and
        // tex() then goes by type and id.
        o.tex = tex(o.type, id, rec ? std::string_view(rec->icon) : std::string_view());
        if (!with_text) return o;
        o.name = rec ? _def_name(rec, capitalized_words(id)) : id;
        o.desc = _def_desc(rec);
        return o;
    };
    if (_game->weapons.is_dict())
        for (const auto& [id, level] : _game->weapons.as_dict()) {
            const auto rec = _data ? _data->weapon(id) : nullptr;
            OwnedItem o = item("weapon", id, rec.get());
            o.level = level.as_int(0);
            // Without a record the maximum counts as 1.
            o.max = rec ? rec->max_level : 1;
            o.evo = !_game->can_evolve(id).empty();
            out.push_back(std::move(o));
        }
    // Spells are held by the player rather than the game, so there are none to list while no
    // player exists.
    if (const Player* p = _game->player(); p && p->spells.is_array())
        for (size_t i = 0; i < p->spells.size(); ++i) {
            const Var& rec = p->spells.at(i);
            if (!rec.is_dict()) continue;
            OwnedItem o;
            o.type = "spell";
            o.id = rec.get("id").as_string();
            // Spell records carry their own icon and type, so the picture comes from ability() and
            // no data record is looked up.
            o.tex = ability(rec);
            if (with_text) {
                o.name = _tr_or(rec.get("name_key").as_string(), o.id.empty() ? "Spell" : capitalized_words(o.id));
                o.desc = _tr_or(rec.get("desc_key").as_string(), "");
            }
            out.push_back(std::move(o));
        }
    if (_game->trinkets.is_dict())
        for (const auto& [id, level] : _game->trinkets.as_dict()) {
            const auto rec = _data ? _data->trinket(id) : nullptr;
            OwnedItem o = item("trinket", id, rec.get());
            o.level = level.as_int(0);
            o.max = rec ? rec->max_level : 1;
            out.push_back(std::move(o));
        }
    if (_game->critters.is_array())
        for (size_t i = 0; i < _game->critters.size(); ++i) {
            // Critters are stored as plain ids, so no level or maximum is set here.
            const std::string id = _game->critters.at(i).as_string();
            const auto rec = _data ? _data->critter(id) : nullptr;
            out.push_back(item("critter", id, rec.get()));
        }
    return out;
}

// Without settings, or with the value unset, motion counts as not reduced.
bool RunIcons::reduced_motion() const {
    return _settings && _settings->get_value("reduced_motion", Var(false)).as_bool(false);
}

}  // namespace fw
