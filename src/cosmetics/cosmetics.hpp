#pragma once
// Cosmetics: what the player owns, wears and shows off without any effect on
// play. Ownership, the equipped item of each kind, the garden decor
// placements and the drop pity counter all live in the profile of `Save`; the
// service keeps no state of its own that must survive.
//
// It is also the run's side of cosmetics: drops with a pity rule (bosses,
// minibosses, containers, the end of a run), the death pops where enemies die
// (32 reused emitters drawn above the world and the screens, running while
// paused) and the trail each spawned hero gets as a child "CosmeticTrail".
// None of it touches the run's seeded generators.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cosmetics/catalog.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/render/gradient.hpp"
#include "engine/render/texture.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/node.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Data;
class Events;
class Fx;
class Node;
class Control;
class PanelContainer;
class Particles2D;
class Save;
class Settings;
class StyleBox;
class TextureCache;
class Translations;
class UiKit;

// One drop of the current run, in the order received.
struct CosmeticDrop {
    std::string id;
    std::string rarity;
    bool dup = false;
    int64_t gold = 0;
};

// A grid cell of the garden hub.
struct DecorCell {
    int64_t c = 0;
    int64_t r = 0;
};

class Cosmetics : public Node {
public:
    static constexpr int POOL = 32;
    static constexpr int PITY_RUNS = 10;
    static constexpr double POP_LIFETIME = 0.6;
    // Above the run world and the menu screens, below the overlay layers.
    static constexpr int DRAW_ORDER = 99;

    struct Options {
        // The reduced-motion setting halves pop particles; absent reads as off.
        const Settings* settings = nullptr;
        // Seeds of the pop emitters; without it they come from the service's own generator.
        Fx* fx = nullptr;
        // The heroes' catalogue: only its ids reach a portrait's file path.
        const Data* data = nullptr;
        // Packaged pictures: the town tile sheet, frame and avatar images.
        TextureCache* textures = nullptr;
        // Widgets of the badge and the drop card, and their texts.
        const UiKit* ui = nullptr;
        const Translations* translations = nullptr;
        // Drop roll generator seed; none draws an unpredictable one.
        std::optional<uint64_t> seed;
    };

    Cosmetics(Events& events, Save& save, Options options);
    ~Cosmetics() override;

    // Ownership, an equipped item or decor of that kind changed.
    Signal<const std::string&> changed;

    // --- Catalogue and ownership
    // The item, or an empty record for an id not in the catalogue.
    const CosmeticItem& def(std::string_view id) const;
    std::vector<std::string> list(std::string_view kind) const;
    bool owns(std::string_view id) const;
    bool is_premium(std::string_view id) const;
    std::string source_text(std::string_view id) const;
    void grant(std::string_view id);
    bool buy_gems(std::string_view id);
    void check_stat_unlocks();

    // --- Equip state
    std::string equipped(std::string_view kind);
    bool equip(std::string_view kind, std::string_view id);
    // The profile's "cosmetics" section, created (or repaired when of the
    // wrong kind) with empty "equipped" and "decor".
    Var& state();

    // --- Decor placement (the hub owns the grid and its bounds)
    const Var& decor_placed();
    bool decor_available(std::string_view id);
    int decor_at(DecorCell cell);
    bool decor_place(std::string_view id, DecorCell cell);
    std::string decor_remove(DecorCell cell);

    // --- Badge data
    // {"frame", "title", "avatar", "hero"} for scores and the profile card.
    Var profile_meta();
    std::string title_text(std::string_view id = "");
    // The hero id a picture path may use: a catalogue hero, else the
    // profile's selected hero.
    std::string safe_hero(std::string_view hero) const;
    // Packaged path of an avatar picture, before the missing-file fallback:
    // "assets/avatars/<name>.png", or the hero portrait for "avatar_hero" and
    // unknown ids. `exists` tells whether a packaged file is there.
    std::string avatar_path(std::string_view id, std::string_view hero,
                            const std::function<bool(std::string_view)>& exists);

    // The panel style of a frame (the equipped one when id is empty).
    std::shared_ptr<StyleBox> frame_style(std::string_view id = "");
    // The avatar picture, or null when even the hero portrait is missing.
    TextureRef avatar_tex(std::string_view id = "", std::string_view hero = "");
    // A square picture of px by px, the avatar scaled to fit and centred.
    std::unique_ptr<Control> avatar_icon(std::string_view id = "", std::string_view hero = "", int px = 32);
    std::unique_ptr<PanelContainer> make_badge(const std::string& player_name, std::string_view frame_id = "",
                                               std::string_view title_id = "", std::string_view avatar_id = "",
                                               std::string_view hero = "");
    // A 16 x 16 tile of the town tile sheet (12 tiles a row), null when outside it.
    TextureRef tile_tex(int index);
    const TextureRef& town() const { return _town; }
    static constexpr const char* TOWN_SHEET = "assets/cosmetics/town.png";

    // --- Drops
    std::vector<std::string> drop_pool() const;
    std::string pick_drop();
    // The pick for a draw x in 1..1020 (the sum of the pool's weights).
    static std::string pick_for(int64_t x);
    std::string roll_drop(std::string_view source);
    std::string give_drop(std::string_view id);
    // The run's drop card on the parent: a header and one row per drop.
    void add_drop_card(Control* parent);
    const std::vector<CosmeticDrop>& run_drops() const { return _run_drops; }
    int64_t pity();
    // The stat check, then the end-of-run drop; the profile is written after.
    void end_run();
    // The chance of the event source ("boss", "miniboss", "chest", "run").
    static double drop_chance(std::string_view source);

    // --- Pops and trails
    void death_pop(Vec2 position, double strength = 1.0, std::string_view id = "");
    // The particle count of a pop item at that strength (0 for an item without a shape).
    int pop_count(std::string_view id, double strength) const;
    static TextureRef shape_tex(std::string_view shape);
    // The set pixels of a shape mask as rows of '#' and '.'; "dot" for an unknown name.
    static const std::vector<std::string>& shape_mask(std::string_view shape);
    static Gradient palette(const std::vector<std::string>& colors);
    // What `equipped` answers as the catalogue item (null when the answer is
    // no item), found without copying any text.
    const CosmeticItem* equipped_item(std::string_view kind);
    void attach_trail(Node* hero, std::string_view id = "");
    Particles2D* pop_emitter(int i) const { return i >= 0 && i < POOL ? _pops[static_cast<size_t>(i)] : nullptr; }

private:
    Var& _unlocks();
    bool _reduced_motion() const;
    void _connect();

    Events& _events;
    Save& _save;
    Options _options;
    Rng _rng;
    std::vector<CosmeticDrop> _run_drops;
    std::vector<Particles2D*> _pops;
    // Each pop item's palette, built on its first pop.
    std::unordered_map<const CosmeticItem*, Gradient> _pop_palettes;
    TextureRef _town;
    std::unordered_map<int, TextureRef> _tiles;
    int _next_pop = 0;
};

}  // namespace fw
