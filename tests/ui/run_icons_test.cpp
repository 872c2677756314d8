#include "ui/run_icons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "art/art_lib.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/widgets.hpp"
#include "player/player.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// A file holding "W H" decodes to a W x H image of this colour.
constexpr Color FILE_COLOR{0.2, 0.6, 0.4};

std::optional<Image> fake_decode(std::string_view bytes) {
    std::istringstream in{std::string(bytes)};
    int w = 0, h = 0;
    // Text that is not two positive numbers gives no image, the way a real decoder rejects a
    // broken file.
    if (!(in >> w >> h) || w <= 0 || h <= 0) return std::nullopt;
    return Image::create(w, h, FILE_COLOR);
}

// Game needs a run progression to be constructed. This one hands out fresh stats and ignores
// finished runs, so no saved state gets into the tests.
class PlainStats : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override { return StatBlock::create(); }
    void record_run(const Var&) override {}
};

// One stat change in the form the catalogue and delta_text() read. The operations used here are
// "add", "pct" and "mul".
Var mod(const char* stat, const char* op, double value) {
    return Var::dict({{"stat", stat}, {"op", op}, {"value", value}});
}

// A small catalogue: a chain weapon that evolves with a trinket, a plain
// projectile weapon, two trinkets and a critter.
class RunIconsTest : public ::testing::Test {
protected:
    RunIconsTest() {
        // Echoing is a global switch, so the destructor has to turn it on again for the tests that
        // follow.
        set_log_echo(false);
        auto& w = data.defs["weapons"];
        // The first entry of "levels" belongs to level 2, the second to level 3, since level 1 is
        // the base stats. With a max_level of 8, the levels from 4 up have no entry.
        w.put(from_dict<WeaponDef>(Var::dict({
            {"id", "zapper"},
            {"name_key", "WEAPON_ZAPPER"},
            {"kind", "chain"},
            {"max_level", 8},
            {"evolution", "evo_storm"},
            {"stats", Var::dict({{"damage", 12.5}, {"amount", 2}, {"cooldown", 1.23}})},
            {"levels", Var::array({Var::array({mod("damage", "add", 2)}),
                                   Var::array({mod("cooldown", "pct", -0.1), mod("amount", "add", 1)})})},
        })));
        // Has no name_key, so its name must be made from the id: "Storm Coil".
        w.put(from_dict<WeaponDef>(Var::dict({{"id", "storm_coil"}, {"kind", "beam"}, {"max_level", 1}})));
        w.put(from_dict<WeaponDef>(Var::dict({{"id", "pebble_sling"}, {"max_level", 5}})));
        data.defs["evolutions"].put(from_dict<EvolutionDef>(Var::dict(
            {{"id", "evo_storm"}, {"weapon", "zapper"}, {"trinket", "clover_luck"}, {"result_weapon", "storm_coil"}})));
        auto& t = data.defs["trinkets"];
        // "mods" is what the first level gives and "per_level" what a later one adds; the luck
        // values differ so that a test can tell which was read.
        t.put(from_dict<TrinketDef>(Var::dict({
            {"id", "clover_luck"},
            {"rarity", "epic"},
            {"max_level", 5},
            {"mods", Var::array({mod("luck", "add", 0.2)})},
            {"per_level", Var::array({mod("luck", "add", 0.1)})},
        })));
        // Two gaps on purpose: a rarity that is not in the known set and no per-level changes.
        t.put(from_dict<TrinketDef>(
            Var::dict({{"id", "odd_stone"}, {"rarity", "mythic"}, {"mods", Var::array({mod("armor", "add", 2)})}})));
        data.defs["critters"].put(from_dict<CritterDef>(Var::dict({{"id", "beetle"}, {"behavior", "dig_under"}})));
        // Just two texts are translated. The other names in these tests come from ids or from
        // built-in words.
        translations.add_table("en", Var::dict({{"WEAPON_ZAPPER", "Zap Wand"}, {"STAT_HEAL", "Translated Heal"}}));
        translations.set_locale("en");
    }
    ~RunIconsTest() override { set_log_echo(true); }

    // Creates the folders on the way. Binary mode writes the bytes unchanged on every platform.
    void put(const std::string& rel, const std::string& content) const {
        const auto p = folder.root() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    void image(const std::string& rel, int w = 8, int h = 8) const {
        put(rel, std::to_string(w) + " " + std::to_string(h));
    }

    // The order matters: the members below are built from references to those above them, and
    // destruction runs the other way round, so icons goes first and the folder last.
    test::TestFolder folder{"fw_run_icons"};
    Files files{folder.root(), folder.user()};
    Events events;
    SceneTree tree;
    PlainStats progression;
    TextureCache textures{files, fake_decode};
    ArtLib art{files, textures};
    Data data{files};
    Settings settings{events, files};
    Translations translations;
    Game game{events, tree, progression, nullptr, &data};
    RunIcons icons{textures, &art, &data, &settings, &translations, &game};
};

Rgba8 px(const TextureRef& t, int x, int y) {
    return t->image().get_rgba8(x, y);
}
Rgba8 rgba(const Color& c) {
    return c.to_rgba8();
}

TEST_F(RunIconsTest, IconChainPrefersOwnArtThenPackIconAndIgnoresCategoryStandIns) {
    put("assets/MANIFEST.json", R"({"icon_resource_grass": {"tex": "assets/art/grass.png"},
                                    "icon_treasure_gem": {"tex": "assets/art/gem.png"},
                                    "my_clover": {"tex": "assets/art/clover.png"}})");
    image("assets/art/grass.png");
    image("assets/art/gem.png");
    image("assets/art/clover.png", 12, 12);
    // Not listed in the manifest, so it can be found only as a file by its name.
    image("assets/icons/pack/icon_treasure_gold_coin.png");

    const TextureRef pack = icons.tex("trinket", "clover_luck");
    EXPECT_EQ(pack->path(), "assets/art/grass.png");
    // The second lookup returns the same texture object, not a new one with equal pixels.
    EXPECT_EQ(pack, icons.tex("trinket", "clover_luck"));
    // The item's own icon wins over the pack.
    EXPECT_EQ(icons.tex("trinket", "clover_luck", "my_clover")->path(), "assets/art/clover.png");
    // A loose packaged image of the pack id, reached through the reward type.
    EXPECT_EQ(icons.tex("gold", "gold")->path(), "assets/icons/pack/icon_treasure_gold_coin.png");
    EXPECT_EQ(icons.tex("stat", "gold")->path(), "assets/icons/pack/icon_treasure_gold_coin.png");
    // "trinket_unknown" would fall back to the trinket category's art in the
    // art library; here it ends in a generated gem instead.
    const TextureRef gem = icons.tex("trinket", "unknown", "trinket_unknown");
    EXPECT_TRUE(gem->is_generated());
    EXPECT_EQ(gem->width(), RunIcons::GLYPH_SIZE);
}

TEST_F(RunIconsTest, CritterUsesArtLibrarySpriteWithCategoryFallback) {
    put("assets/MANIFEST.json", R"({"critter_na_cat": {"tex": "assets/art/cat.png"}})");
    image("assets/art/cat.png");
    data.defs["critters"].put(from_dict<CritterDef>(Var::dict({{"id", "moth"}, {"sprite", "critter_moth"}})));
    EXPECT_EQ(icons.tex("critter", "moth")->path(), "assets/art/cat.png");
    // No sprite: a gem glyph, not the placeholder square.
    const TextureRef t = icons.tex("critter", "beetle");
    EXPECT_TRUE(t->is_generated());
    EXPECT_EQ(t->width(), RunIcons::GLYPH_SIZE);
}

TEST_F(RunIconsTest, UnknownWeaponIsWhiteArrowGlyph) {
    const TextureRef t = icons.tex("weapon", "no_such_weapon");
    // Checked before the pixels below are read at fixed coordinates up to 15.
    ASSERT_EQ(t->width(), 16);
    ASSERT_EQ(t->height(), 16);
    // An unknown weapon is treated as a projectile in white, and both ways of asking give one
    // cached texture.
    EXPECT_EQ(t, icons.glyph("projectile", Color::WHITE));
    const Rgba8 white = rgba(Color::WHITE);
    // The outline is the glyph's own colour darkened, so for white it is a grey and can be told
    // from the fill.
    const Rgba8 edge = rgba(Color::WHITE.darkened(0.7));
    EXPECT_EQ(px(t, 7, 8), white);   // on the shaft, through the centre
    EXPECT_EQ(px(t, 11, 4), white);  // arrow head, upper right
    EXPECT_EQ(px(t, 2, 11), white);  // fletching, lower left
    EXPECT_EQ(px(t, 7, 6), edge);    // just off the shaft
    EXPECT_EQ(px(t, 0, 0).a, 0);     // far corners stay empty
    EXPECT_EQ(px(t, 15, 15).a, 0);
}

TEST_F(RunIconsTest, ChainWeaponWithoutArtIsLightningInItsKindColourWithOutline) {
    const TextureRef t = icons.tex("weapon", "zapper");
    // The expected colour belongs to the weapon's kind, "chain"; nothing in the catalogue record
    // sets it.
    const Color c = rgb_hex(0xa8d8ff);
    EXPECT_EQ(t, icons.glyph("chain", c));
    const Image& im = t->image();
    EXPECT_EQ(px(t, 8, 8), rgba(c));                  // the bolt's middle bar
    EXPECT_EQ(px(t, 9, 2), rgba(c.lightened(0.35)));  // upper stroke, in the highlight
    EXPECT_EQ(px(t, 13, 8).a, 0);                     // right of the bar: empty
    // Every filled pixel is the colour, its highlight or the outline; the
    // outline touches the shape, and no empty pixel does.
    int outline = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgba8 p = im.get_rgba8(x, y);
            const bool near_shape = [&] {
                // Just the four direct neighbours count. A pixel that touches the shape by a
                // corner is expected to stay empty.
                for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    // Positions off the image stand for a default pixel, so border pixels are
                    // tested without reading outside the image.
                    const Rgba8 q = (x + dx >= 0 && y + dy >= 0 && x + dx < 16 && y + dy < 16)
                                        ? im.get_rgba8(x + dx, y + dy)
                                        : Rgba8{};
                    if (q == rgba(c) || q == rgba(c.lightened(0.35))) return true;
                }
                return false;
            }();
            // Sorts the pixels into three groups: outline, empty, and the rest, which must be the
            // plain colour or its highlight. An outline pixel away from the shape fails, and so
            // does a gap in the outline.
            if (p == rgba(c.darkened(0.7))) {
                ++outline;
                EXPECT_TRUE(near_shape) << x << "," << y;
            } else if (p.a == 0) {
                EXPECT_FALSE(near_shape) << x << "," << y;
            } else {
                EXPECT_TRUE(p == rgba(c) || p == rgba(c.lightened(0.35))) << x << "," << y;
            }
        }
    // The loop alone would also accept an entirely empty image, so some outline has to have been
    // seen.
    EXPECT_GT(outline, 0);
}

TEST_F(RunIconsTest, GlyphShapesFillTheirOwnPixels) {
    struct Case {
        const char* kind;
        Vec2 inside;
        Vec2 outside;
    };
    // Points are measured from the middle of the glyph, which is why negative values occur. Each
    // outside point lies in a gap typical of the shape, so a filled blob would fail as well.
    const Case cases[] = {
        {"orbit", {3.5, 3.5}, {0, 3.5}},         // a satellite; the gap between two
        {"aura", {5.5, 0}, {3.5, 0}},            // the ring; between ring and core
        {"beam", {-3, -5}, {-3, 0}},             // the cross bar; beside the stem
        {"melee", {-5, 2}, {2.5, -2.5}},         // the crescent; its cut-out
        {"summon", {5.5, 0.5}, {0.5, 0.5}},      // a petal; the hole in the middle
        {"area", {6.5, 0.2}, {2.5, 2.5}},        // an arm of the star; between arms
        {"boomerang", {0, 4}, {0, -2}},          // the elbow; inside the V
        {"spell", {0.5, 0.5}, {1.5, 0.5}},       // the core; the ring around it
        {"something_else", {0, 5.5}, {5.7, 0}},  // a gem: tall point; clipped side
    };
    for (const Case& k : cases) {
        // glyph_covers() is static and answers for a single point, so no texture has to be drawn.
        EXPECT_TRUE(RunIcons::glyph_covers(k.kind, k.inside)) << k.kind;
        EXPECT_FALSE(RunIcons::glyph_covers(k.kind, k.outside)) << k.kind;
    }
}

TEST_F(RunIconsTest, FallbackGemColourIsStablePerId) {
    const TextureRef a = icons.tex("stat", "mystery_boost");
    EXPECT_EQ(a, icons.tex("stat", "mystery_boost"));
    // A second service (a fresh cache, as after a restart) draws the same pixels.
    RunIcons again(textures, &art, &data, &settings, &translations, &game);
    const TextureRef b = again.tex("stat", "mystery_boost");
    // Different objects with equal pixels: the caches are separate, but the colour follows from
    // what was asked for and not from the order of calls.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->image(), b->image());
    // A pale, bright colour: value 0.95 on the strongest channel.
    const Rgba8 mid = px(a, 8, 8);
    // The expected byte goes through the same conversion as the glyph's colour, so the test does
    // not depend on how 0.95 is rounded.
    EXPECT_EQ(std::max({mid.r, mid.g, mid.b}), rgba(Color(0.95, 0.95, 0.95)).r);
    // A lower bound on the weakest channel keeps the colour pale.
    EXPECT_GT(std::min({mid.r, mid.g, mid.b}), 100);
    EXPECT_NE(px(icons.tex("stat", "other_boost"), 8, 8), mid);
}

TEST_F(RunIconsTest, AbilityIconChain) {
    put("assets/MANIFEST.json", R"({"spell_frost": {"tex": "assets/art/frost.png"}})");
    image("assets/art/frost.png");
    image("assets/icons/skill/boot.png");
    // The record's own icon comes before the one for its type, although the boot image for "dash"
    // exists too.
    EXPECT_EQ(icons.ability(Var::dict({{"icon", "spell_frost"}, {"type", "dash"}}))->path(), "assets/art/frost.png");
    EXPECT_EQ(icons.ability(Var::dict({{"type", "dash"}}))->path(), "assets/icons/skill/boot.png");
    // The kind overrides the record's type; "ult" has no file here.
    const TextureRef ult = icons.ability(Var::dict({{"type", "dash"}}), "ult");
    EXPECT_EQ(ult, icons.glyph("spell", RunIcons::SPELL_COLOR));
    EXPECT_EQ(icons.tex("spell", "anything"), ult);
}

TEST_F(RunIconsTest, RectShowsTextureCrispAndLetsThePointerThrough) {
    const TextureRef t = icons.glyph("gem", Color::WHITE);
    // The caller owns the returned control. The cast is needed to read the settings that belong to
    // TextureRect.
    auto c = icons.rect(t, 40);
    auto* r = dynamic_cast<TextureRect*>(c.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->texture(), t);
    // A single number gives a square.
    EXPECT_EQ(r->custom_minimum_size(), Vec2(40, 40));
    EXPECT_EQ(r->stretch_mode(), TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    EXPECT_EQ(r->filter(), TextureRect::Filter::NEAREST);
    EXPECT_EQ(r->mouse_filter(), MouseFilter::IGNORE);
    EXPECT_EQ(RunIcons::rarity_color("epic"), rgb_hex(0xc58bff));
    // A rarity outside the known set still gets a colour instead of failing.
    EXPECT_EQ(RunIcons::rarity_color("mythic"), rgb_hex(0xc8c3d4));
}

TEST(RunIconsDeltaText, Cases) {
    struct Case {
        Var mods;
        // The largest number of changes to show; the rest are dropped. The first case has four and
        // a limit of 3, so the armor is missing from its text.
        int n;
        std::string text;
    };
    // A "mul" is shown as its distance from 1: 0.9 gives -10%. Other numbers keep at most one
    // decimal, so -1.26 becomes -1.3 and 5 stays 5. An amount of 1 is "projectile" and 2 is
    // "projectiles", and an unlisted stat is shown with its underscores as spaces.
    const Case cases[] = {
        {Var::array(
             {mod("damage", "pct", 0.1), mod("amount", "add", 1), mod("luck", "add", 0.2), mod("armor", "add", 2)}),
         3, "+10% dmg, +1 projectile, +20% luck"},
        {Var::array({mod("cooldown", "mul", 0.9)}), 3, "-10% cooldown"},
        {Var::array({mod("move_speed", "add", 5)}), 3, "+5 move speed"},
        {Var::array({mod("amount", "add", 2), mod("hp_regen", "add", 0.5)}), 3, "+2 projectiles, +0.5 regen"},
        {Var::array({mod("armor", "add", -1.26)}), 3, "-1.3 armor"},
        // A small added luck is a fraction; a large one is not; a small added
        // damage is not a fraction either.
        {Var::array({mod("luck", "add", 1.5), mod("damage", "add", 0.5)}), 3, "+1.5 luck, +0.5 dmg"},
        {Var::array({mod("some_new_stat", "add", 3)}), 3, "+3 some new stat"},
        // No op means "add"; no value means 0.
        {Var::array({Var::dict({{"stat", "pierce"}, {"value", 1}}), Var::dict({{"stat", "armor"}})}), 3,
         "+1 pierce, +0 armor"},
        {Var::array({mod("damage", "add", 1), mod("armor", "add", 1)}), 1, "+1 dmg"},
        {Var::array(), 3, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RunIcons::delta_text(c.mods, c.n), c.text);
}

Var offer(std::initializer_list<std::pair<std::string, Var>> items) {
    return Var::dict(items);
}

TEST_F(RunIconsTest, DescribeWeaponOffers) {
    const CardInfo top = icons.describe(offer({{"type", "weapon"}, {"id", "zapper"}, {"level", 8}}));
    EXPECT_EQ(top.rarity, "rare");
    EXPECT_EQ(top.kind, "upgrade");
    EXPECT_EQ(top.max, 8);
    // The level held before taking the offer, one less than the level offered.
    EXPECT_EQ(top.from, 7);
    EXPECT_EQ(top.delta, "");  // no levels entry for level 8

    const CardInfo mid = icons.describe(offer({{"type", "weapon"}, {"id", "zapper"}, {"level", 3}}));
    // Level 3 of 8 is "uncommon", while the offer above, which reaches the maximum, is "rare".
    EXPECT_EQ(mid.rarity, "uncommon");
    // Level 3 reads the second entry of "levels": -0.1 as "pct" gives -10%, followed by one more
    // projectile.
    EXPECT_EQ(mid.delta, "-10% cooldown, +1 projectile");
    EXPECT_EQ(mid.name, "Zap Wand");
    EXPECT_EQ(mid.tex, icons.tex("weapon", "zapper"));

    const CardInfo fresh =
        icons.describe(offer({{"type", "weapon"}, {"id", "zapper"}, {"level", 1}, {"is_new", true}}));
    EXPECT_EQ(fresh.kind, "new");
    // A new weapon shows its base stats instead of a change; the cooldown of 1.23 is cut to one
    // decimal.
    EXPECT_EQ(fresh.delta, "12.5 dmg, x2, 1.2s cd");

    // "id" is the weapon that is given up and "to" the one gained. Name, maximum and icon come
    // from the gained weapon, and the old one appears only in the effect text.
    const CardInfo evo = icons.describe(
        offer({{"type", "weapon"}, {"id", "zapper"}, {"to", "storm_coil"}, {"level", 1}, {"evolve", true}}));
    EXPECT_EQ(evo.kind, "evolve");
    EXPECT_EQ(evo.rarity, "legendary");
    EXPECT_EQ(evo.delta, "Evolves Zap Wand");
    EXPECT_EQ(evo.name, "Storm Coil");
    EXPECT_EQ(evo.max, 1);
    EXPECT_EQ(evo.tex, icons.tex("weapon", "storm_coil"));

    // Without a record: defaults and the id as its name.
    const CardInfo unknown = icons.describe(offer({{"type", "weapon"}, {"id", "mystery_gun"}, {"level", 2}}));
    EXPECT_EQ(unknown.name, "Mystery Gun");
    EXPECT_EQ(unknown.max, 1);
    EXPECT_EQ(unknown.rarity, "rare");
}

TEST_F(RunIconsTest, DescribeTrinketCritterAndFallbackOffers) {
    const CardInfo new_t =
        icons.describe(offer({{"type", "trinket"}, {"id", "clover_luck"}, {"level", 1}, {"is_new", true}}));
    EXPECT_EQ(new_t.kind, "passive");
    EXPECT_EQ(new_t.rarity, "epic");
    EXPECT_EQ(new_t.max, 5);
    // The first level reads "mods": an added luck of 0.2 is a fraction and is shown as 20%.
    EXPECT_EQ(new_t.delta, "+20% luck");
    EXPECT_EQ(new_t.name, "Clover Luck");
    // Level 2 reads "per_level" instead, where the value is 0.1.
    EXPECT_EQ(icons.describe(offer({{"type", "trinket"}, {"id", "clover_luck"}, {"level", 2}})).delta, "+10% luck");
    // Not a rarity: common; no per-level mods: the base mods again.
    const CardInfo odd = icons.describe(offer({{"type", "trinket"}, {"id", "odd_stone"}, {"level", 2}}));
    EXPECT_EQ(odd.rarity, "common");
    EXPECT_EQ(odd.delta, "+2 armor");

    const CardInfo pet = icons.describe(offer({{"type", "critter"}, {"id", "beetle"}}));
    EXPECT_EQ(pet.kind, "new");
    EXPECT_EQ(pet.rarity, "rare");
    // The offer does not say is_new; a critter counts as new without it.
    EXPECT_TRUE(pet.is_new);
    EXPECT_EQ(pet.delta, "Companion: dig under");
    // No record exists for this id, so the behaviour falls back to a general word.
    EXPECT_EQ(icons.describe(offer({{"type", "critter"}, {"id", "ghost"}})).delta, "Companion: pal");

    const CardInfo heal =
        icons.describe(offer({{"type", "stat"}, {"id", "heal"}, {"name_key", "STAT_HEAL"}, {"is_new", true}}));
    // The offer's name_key has a translation, yet the built-in name wins for "heal". The last
    // check uses the same key with an unknown id, and there the translation is used.
    EXPECT_EQ(heal.name, "Snack Break");
    EXPECT_EQ(heal.kind, "fallback");
    EXPECT_EQ(heal.delta, "Heal 30 HP");
    // The offer said is_new, but a fallback offer is never shown as new.
    EXPECT_FALSE(heal.is_new);
    const CardInfo gold = icons.describe(offer({{"id", "gold"}}));
    // An offer without a type is read as a "stat".
    EXPECT_EQ(gold.type, "stat");
    EXPECT_EQ(gold.name, "Coin Pouch");
    EXPECT_EQ(gold.delta, "+25 gold");
    EXPECT_EQ(icons.describe(offer({{"id", "mystery"}, {"name_key", "STAT_HEAL"}})).name, "Translated Heal");
}

TEST_F(RunIconsTest, OwnedListsWeaponsSpellsTrinketsCrittersInOrder) {
    game.weapons["pebble_sling"] = 2;
    game.weapons["zapper"] = 8;
    game.trinkets["clover_luck"] = 1;
    game.critters.push_back("beetle");
    Rng rng;
    // The game gets just a weak reference, so this pointer must keep the hero alive while owned()
    // reads its spells.
    auto hero = std::make_unique<Player>(PlayerServices(events, game, rng));
    // The second record is empty: it must still be listed, with no id and the general name
    // "Spell".
    hero->spells = Var::array({Var::dict({{"id", "frost_ring"}, {"type", "slow_field"}}), Var::dict()});
    game.set_player(WeakRef<Player>(hero.get()));

    const std::vector<OwnedItem> items = icons.owned();
    // The loop and the fixed indexes below rely on all six items being there.
    ASSERT_EQ(items.size(), 6u);
    const char* order[][2] = {{"weapon", "pebble_sling"}, {"weapon", "zapper"}, {"spell", "frost_ring"}, {"spell", ""},
                              {"trinket", "clover_luck"}, {"critter", "beetle"}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].type, order[i][0]) << i;
        EXPECT_EQ(items[i].id, order[i][1]) << i;
    }
    EXPECT_EQ(items[0].level, 2);
    EXPECT_EQ(items[0].max, 5);
    // This weapon has no evolution in the catalogue and is below its maximum as well.
    EXPECT_FALSE(items[0].evo);
    EXPECT_TRUE(items[1].evo);  // at its maximum with the clover held
    EXPECT_EQ(items[1].name, "Zap Wand");
    EXPECT_EQ(items[2].name, "Frost Ring");
    EXPECT_EQ(items[3].name, "Spell");
    EXPECT_EQ(items[2].tex, icons.glyph("spell", RunIcons::SPELL_COLOR));
    EXPECT_EQ(items[4].max, 5);
    // Critters have no levels, which shows as 0.
    EXPECT_EQ(items[5].level, 0);

    // Without the texts: the same items, icons, levels and order, no names.
    const std::vector<OwnedItem> icons_only = icons.owned(false);
    ASSERT_EQ(icons_only.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(icons_only[i].type, items[i].type) << i;
        EXPECT_EQ(icons_only[i].id, items[i].id) << i;
        EXPECT_EQ(icons_only[i].level, items[i].level) << i;
        EXPECT_EQ(icons_only[i].max, items[i].max) << i;
        EXPECT_EQ(icons_only[i].evo, items[i].evo) << i;
        // The same texture objects must come back, so leaving out the texts does not change the
        // icon lookup.
        EXPECT_EQ(icons_only[i].tex, items[i].tex) << i;
        EXPECT_TRUE(icons_only[i].name.empty() && icons_only[i].desc.empty()) << i;
    }

    game.trinkets.as_dict().clear();
    // The zapper is still at level 8 and still second, but without the trinket it can no longer
    // evolve.
    EXPECT_FALSE(icons.owned()[1].evo);
}

TEST_F(RunIconsTest, ReducedMotionFollowsTheSetting) {
    EXPECT_FALSE(icons.reduced_motion());
    // Changed after icons was built, so the setting has to be read at the time of the call.
    settings.values["reduced_motion"] = true;
    EXPECT_TRUE(icons.reduced_motion());
    // Everything but the texture cache may be null. The answers are then the plain defaults: full
    // motion and nothing held.
    RunIcons bare(textures, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(bare.reduced_motion());
    EXPECT_TRUE(bare.owned().empty());
}

}  // namespace
}  // namespace fw
