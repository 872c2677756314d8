#pragma once
// RunIcons: the pictures and short texts of the run interface. It finds the
// icon of any weapon, trinket, critter, spell, ability or reward through a
// fixed chain of sources, and when no art exists draws a 16 x 16 glyph in
// code, so an icon is never missing. It also gives rarity colours, the card
// description of a level-up offer, the list of everything the hero owns and
// the reduced-motion switch of the run interface.
//
// One object per process, owned by the App. Its two caches (glyphs, and
// icons by request) are never cleared: art packaged after the first request
// for a key is not seen until restart, and a repeated request costs one map
// lookup. Main thread only.
//
// Every pointer may be null (tests and tools): without the art library only
// loose packaged images are found, without a catalogue every item is
// unknown, without settings motion is on, without translations names fall
// back to their ids in capitalised words, and without a game nothing is
// owned.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/render/color.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

class ArtLib;
class Control;
class Data;
class Def;
class Game;
class Settings;
class TextureCache;
class Translations;

// The card of a level-up offer (or a chest reward).
struct CardInfo {
    std::string type = "stat";
    std::string id;
    int64_t to = 1;    // the level the item reaches by taking the offer
    int64_t from = 0;  // to - 1
    int64_t max = 1;   // the item's maximum level
    bool is_new = false;
    bool evolve = false;
    std::string kind = "upgrade";  // "evolve", "new", "upgrade", "passive" or "fallback"
    std::string rarity = "common";
    std::string delta;  // the effect text on the card
    std::string name;
    std::string desc;
    TextureRef tex;
};

// One thing the hero owns, in build-panel order.
struct OwnedItem {
    std::string type;  // "weapon", "spell", "trinket" or "critter"
    std::string id;
    int64_t level = 0;
    int64_t max = 0;
    bool evo = false;  // the weapon can evolve now
    TextureRef tex;
    std::string name;
    std::string desc;
};

class RunIcons {
public:
    static constexpr int GLYPH_SIZE = 16;
    // The colour of spell glyphs (and of every ability without art).
    static constexpr Color SPELL_COLOR = rgb_hex(0xb38bff);

    // Everything handed in must outlive this object.
    RunIcons(TextureCache& textures, ArtLib* art, const Data* data, Settings* settings,
             const Translations* translations, Game* game);
    RunIcons(const RunIcons&) = delete;
    RunIcons& operator=(const RunIcons&) = delete;

    // The rarity's colour; an unknown id gives the common colour.
    static Color rarity_color(std::string_view rarity);
    // The packaged icon art id of every trinket and reward that has one.
    static std::vector<std::string_view> pack_art_ids();

    // The icon of an item or reward; never null. `icon` is an art id tried
    // before everything else.
    TextureRef tex(std::string_view type, std::string_view id, std::string_view icon = "");
    // The icon of a spell, skill or ultimate record; never null. `kind`
    // ("ult", a skill id) overrides the record's "type" in choosing the
    // packaged skill icon.
    TextureRef ability(const Var& record, std::string_view kind = "");
    // A 16 x 16 icon drawn in code: the shape of `kind` ("projectile",
    // "orbit", "aura", "beam", "melee", "summon", "area", "boomerang",
    // "chain", "spell"; any other is a gem) in `color`, with a lighter upper
    // left and a darker outline.
    TextureRef glyph(std::string_view kind, const Color& color);
    // The pixels of a glyph (uncached), and whether the point p, measured
    // from the grid's centre with y downward, lies in the shape of `kind`.
    static Image glyph_image(std::string_view kind, const Color& color);
    static bool glyph_covers(std::string_view kind, Vec2 p);
    // An image control showing the texture at least size x size, scaled to
    // fit with its aspect kept, centred, with crisp pixels; the pointer
    // passes through it.
    std::unique_ptr<Control> rect(TextureRef texture, int size = 24) const;

    // The effect text of up to n stat modifiers ({stat, op, value} records):
    // "+10% dmg, +1 projectile, +0.5 regen".
    static std::string delta_text(const Var& mods, int n = 3);
    // The card of a level-up choice record.
    CardInfo describe(const Var& offer);
    // Weapons, spells, trinkets and critters the hero holds now. Without
    // `with_text` the names and descriptions stay empty (for views that draw
    // only the icons: no translation is looked up).
    std::vector<OwnedItem> owned(bool with_text = true);
    // The setting "reduced_motion" (false by default), read on every call.
    bool reduced_motion() const;

private:
    // The texture the art manifest gives exactly this id, else a loose
    // packaged image named after it; null when there is none.
    TextureRef _manifest_tex(std::string_view art_id);
    // A packaged image file, null when missing.
    TextureRef _file_tex(const std::string& path);
    std::string _tr_or(std::string_view key, std::string_view fallback) const;
    std::string _def_name(const Def* d, std::string_view fallback) const;
    std::string _def_desc(const Def* d) const;
    // The weapon record's base stats as card text: "12.5 dmg, x2, 1.2s cd".
    std::string _weapon_base_text(const Var& stats) const;

    TextureCache& _textures;
    ArtLib* _art;
    const Data* _data;
    Settings* _settings;
    const Translations* _translations;
    Game* _game;

    std::unordered_map<std::string, TextureRef> _glyphs;
    std::unordered_map<std::string, TextureRef> _icons;
};

}  // namespace fw
