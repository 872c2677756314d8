// The hero's skins: which one the profile has equipped, and how a skin
// dresses the body (a drawn sprite of its own, or the hero's sprite
// recoloured by the skin's four-colour palette).

#include <array>
#include <string>
#include <utility>

#include "art/art_lib.hpp"
#include "core/save.hpp"
#include "meta/meta.hpp"
#include "player/player.hpp"
#include "player/skin_rules.hpp"

namespace fw {

namespace {

// The count of 7 has to match the rows. A spare entry would hold a null name, which the comparison
// in palette() cannot read.
constexpr std::array<std::pair<const char*, std::array<const char*, 4>>, 7> PALETTES = {{
    {"moonlit", {"#1a1433", "#3b3a7a", "#7d8fd6", "#d8e4ff"}},
    {"sunset", {"#2a1020", "#8c2f39", "#e8743b", "#ffd68a"}},
    {"mint", {"#10241e", "#2f6b5a", "#6fd1a8", "#e0fff0"}},
    {"berry", {"#200a1e", "#6b1f5a", "#c94a8c", "#ffc2e2"}},
    {"frost", {"#0f1a2a", "#3a6a9a", "#9fd4f2", "#ffffff"}},
    {"golden", {"#2a1a05", "#8a5a10", "#e8b830", "#fff6c0"}},
    {"midnight", {"#05050f", "#1d1a40", "#5b3fa0", "#c9a8ff"}},
}};

// Palettes that have hand-drawn skin sprites, with their file suffix.
constexpr std::array<std::pair<const char*, const char*>, 3> SKIN_SPRITES = {
    {{"golden", "gold"}, {"midnight", "night"}, {"berry", "rose"}}};

// The result points into the hero's own skin array, so it is valid only while that definition
// lives. Entries that are not dictionaries are skipped, and the first match wins.
const Var* find_skin(const HeroDef* hero, std::string_view skin_id) {
    if (!hero || !hero->skins.is_array()) return nullptr;
    for (const Var& s : hero->skins.as_array()) {
        if (s.is_dict() && s.get("id").as_string() == skin_id) return &s;
    }
    return nullptr;
}

}  // namespace

namespace skin_rules {

std::optional<Palette> palette(std::string_view name) {
    for (const auto& [pname, hex] : PALETTES) {
        if (name != pname) continue;
        Palette out;
        // A hex string that does not parse becomes black rather than failing the whole palette.
        for (size_t i = 0; i < out.size(); ++i) out[i] = Color::from_hex(hex[i], Color::BLACK);
        return out;
    }
    return std::nullopt;
}

std::string_view sprite_suffix(std::string_view palette_name) {
    for (const auto& [pname, suffix] : SKIN_SPRITES)
        if (palette_name == pname) return suffix;
    return {};
}

bool owned(const Var& profile, const Meta* meta, std::string_view hero_id, const Var& skin) {
    const std::string id = skin.get("id").as_string();
    // A profile entry settles ownership whatever the unlock type, so a bought skin never reaches
    // the level check.
    if (!id.empty() && profile.get("skins").get(id).as_bool()) return true;
    const Var& unlock = skin.get("unlock");
    const std::string type = unlock.get("type").as_string("default");
    // With an unlock level of 5, a hero at level 4 does not own the skin and one at level 5 does.
    // A missing level counts as 1.
    if (type == "level") return meta && meta->hero_level(hero_id) >= unlock.get("level").as_int(1);
    // Gold and gem skins that get this far were not found among the bought ones, so they are not
    // owned.
    return type != "gold" && type != "gems";
}

}  // namespace skin_rules

std::optional<Palette> Player::skin_palette(std::string_view name) {
    return skin_rules::palette(name);
}

// The saved choice is checked on each call. A skin the hero does not list, or the profile does not
// own, gives the "_default" id, which is returned without being looked up itself.
std::string Player::equipped_skin() const {
    const std::string fallback = hero_id() + "_default";
    const Save* save = _services.save;
    if (!save || !hero) return fallback;
    const std::string saved = save->profile().get("equipped_skin").get(hero_id()).as_string();
    const Var* skin = saved.empty() ? nullptr : find_skin(hero.get(), saved);
    return skin && skin_rules::owned(save->profile(), _services.meta, hero_id(), *skin) ? saved : fallback;
}

// An unknown id is treated as palette "default". That name has no sprite suffix and no row in
// PALETTES, so the body ends up with no material.
void Player::apply_skin(const std::string& skin_id) {
    const Var* skin = find_skin(hero.get(), skin_id);
    const std::string palette = skin ? skin->get("palette").as_string("default") : std::string("default");

    TextureRef sprite;
    if (ArtLib* art = _services.art_lib) {
        const std::string_view suffix = skin_rules::sprite_suffix(palette);
        // The critters folder is tried first and the first texture that loads wins. For "golden"
        // the file name ends in "_skin_gold.png" in both folders.
        for (const char* folder : {"assets/heroes/critters/", "assets/heroes/"}) {
            if (suffix.empty()) break;
            sprite = art->load_texture(std::string(folder) + hero_id() + "_skin_" + std::string(suffix) + ".png");
            if (sprite) break;
        }
    }

    if (sprite) {
        // The drawn sprite already has the skin's colours.
        _body_tex = std::move(sprite);
        // Remembers that the texture came from a skin, so the next skin without a sprite knows to
        // reload the hero's own.
        _skin_sprite = true;
        set_body_material(nullptr);
    } else {
        // Back from another skin's sprite to the hero's own; a texture set
        // from outside (the kit service, tests) is kept.
        if (_skin_sprite) _load_body_texture();
        _skin_sprite = false;
        // This also catches a palette whose drawn sprite could not be loaded: "golden" then
        // recolours the current texture instead.
        const auto colors = skin_palette(palette);
        set_body_material(colors ? Material::palette_swap(*colors) : nullptr);
    }
    queue_redraw();
}

void Player::set_body_material(MaterialRef material) {
    _body_mat = std::move(material);
    // The flash copy was made from the previous material. Left in place, _body_draw_material()
    // would go on drawing the old palette whenever the flash is available.
    _body_flash_mat = nullptr;
    queue_redraw();
}

}  // namespace fw
