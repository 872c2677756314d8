/*
 * Holds the table of cosmetic items and answers lookups on it by id, kind and rarity. Small
 * builder functions turn each table row into a CosmeticItem, and build strings the rows together
 * in display-independent table order. The list is made once, on the first call of items, and an
 * index from id to position is laid over it on the first find. Everything is constant after that,
 * so the pointers and references handed out stay good until the program ends.
 */
#include "cosmetics/catalog.hpp"

#include <cctype>
#include <unordered_map>

namespace fw::cosmetic_catalog {

namespace {

using S = CosmeticSource;
using Colors = std::vector<std::string>;

// Builders for the table below: the source first, then the kind's own fields.
struct Src {
    // Which of the fields below count depends on src: gems goes with GEMS, stat and need with
    // STAT, rarity with DROP. The others keep their neutral defaults. The helpers that follow fill
    // this struct by position, so reordering or inserting a field means changing them too.
    S src = S::DEFAULT;
    int gems = 0;
    const char* stat = "";
    int need = 0;
    const char* rarity = "";
};
constexpr Src DEF{};
constexpr Src BP{S::BATTLE_PASS};
constexpr Src ACH{S::ACHIEVEMENT};
// Names the price in the table, so a row reads gems(120) and not a bare number.
constexpr Src gems(int price) {
    return {S::GEMS, price};
}
// The 0 holds the place of the gem price; stat("kills", 1000) becomes STAT with price 0, name
// "kills" and need 1000.
constexpr Src stat(const char* name, int need) {
    return {S::STAT, 0, name, need};
}
// Price, stat name and need are filled with neutral values only to reach rarity, the last field.
constexpr Src drop(const char* rarity) {
    return {S::DROP, 0, "", 0, rarity};
}

// Sets what every kind shares and copies all the source fields, used or not. The builders below
// start from this and add their own fields; avatars and titles need nothing more and use it as it
// is.
CosmeticItem base(const char* id, const char* kind, const char* name, Src s) {
    CosmeticItem it;
    it.id = id;
    it.kind = kind;
    it.name = name;
    it.src = s.src;
    it.gems = s.gems;
    it.stat = s.stat;
    it.need = s.need;
    it.rarity = s.rarity;
    return it;
}

// The optional arguments are positional, and rows use them in two ways: "particles" trails give a
// shape, an amount and a grav, while "line" trails pass zeros for amount and grav to reach the
// width. The starter "No Trail" leaves them all out and keeps the empty defaults.
CosmeticItem trail(const char* id, const char* name, Src s, const char* style = "", const char* shape = "",
                   Colors colors = {}, int amount = 0, double grav = 0.0, double width = 0.0) {
    CosmeticItem it = base(id, "trail", name, s);
    it.style = style;
    it.shape = shape;
    it.colors = std::move(colors);
    it.amount = amount;
    it.grav = grav;
    it.width = width;
    return it;
}

// Unlike trail there is no style argument, and the order of the numbers is count, speed, grav.
// Confetti's 16, 90, 140 therefore means 16 pieces at speed 90 with grav 140.
CosmeticItem pop(const char* id, const char* name, Src s, const char* shape = "", Colors colors = {}, int n = 0,
                 double speed = 0.0, double grav = 0.0) {
    CosmeticItem it = base(id, "death_fx", name, s);
    it.shape = shape;
    it.colors = std::move(colors);
    it.n = n;
    it.speed = speed;
    it.grav = grav;
    return it;
}

// The free flag is separate from the price: the Autumn Maple costs 30 gems and has it set, while
// the Moon Lamp has the DEFAULT source and does not. The tiles are nested lists, so {{3}, {15}} is
// two lists of one tile and {{130, 131}} is one list of two.
CosmeticItem decor(const char* id, const char* name, Src s, bool free, std::vector<std::vector<int>> tiles,
                   const char* glow = "") {
    CosmeticItem it = base(id, "decor", name, s);
    it.free = free;
    it.tiles = std::move(tiles);
    it.glow = glow;
    return it;
}

CosmeticItem frame(const char* id, const char* name, Src s, const char* c, int w, const char* glow = "",
                   const char* img = "") {
    CosmeticItem it = base(id, "frame", name, s);
    it.c = c;
    it.w = w;
    it.glow = glow;
    it.img = img;
    return it;
}

// Serves hats, back items and pets, so the kind is passed in. An item given one colour uses it for
// both: the Hero Cape ends with col and col2 at "d84a5a". The test reads the first character of
// col2, so a null pointer must not be passed.
CosmeticItem gear(const char* id, const char* kind, const char* name, Src s, const char* art = "", const char* col = "",
                  const char* col2 = "") {
    CosmeticItem it = base(id, kind, name, s);
    it.gear = art;
    it.col = col;
    it.col2 = *col2 ? col2 : col;
    return it;
}

// The order of rows here is the order of items(). Ids are the keys that find uses, so each must be
// unique, and those named in default_id must stay in step with the rows here.
std::vector<CosmeticItem> build() {
    std::vector<CosmeticItem> v;
    // Trails.
    v.push_back(trail("trail_none", "No Trail", DEF));
    v.push_back(trail("trail_sparkle", "Sparkle Dust", DEF, "particles", "star", {"fff3a8", "ffffff"}, 10, -10));
    v.push_back(
        trail("trail_leaves", "Falling Leaves", stat("kills", 1000), "particles", "leaf", {"8fd16a", "d9a441"}, 8, 30));
    v.push_back(trail("trail_petals", "Petal Breeze", BP, "particles", "petal", {"ffb3d9", "ffd6f6"}, 12, 20));
    v.push_back(
        trail("trail_fireflies", "Firefly Swarm", gems(120), "particles", "dot", {"e8ff8a", "b6ff6a"}, 10, -25));
    v.push_back(trail("trail_bubbles", "Bubble Wake", gems(120), "particles", "bubble", {"c9f3ff", "9fdcff"}, 8, -30));
    // The two zeros are amount and grav, which the line trails leave unused; the last number is
    // the width.
    v.push_back(trail("trail_stardust", "Stardust Comet", gems(250), "line", "", {"fff3a8", "ff9df5"}, 0, 0, 6));
    v.push_back(trail("trail_hearts", "Buddy Hearts", stat("coop_runs", 3), "particles", "heart", {"ff7aa8", "ffb3d9"},
                      6, -20));
    v.push_back(trail("trail_rainbow", "Rainbow Ribbon", DEF, "line", "",
                      {"ff7a7a", "ffd54a", "8dff9a", "7df3ff", "c08aff"}, 0, 0, 7));
    v.push_back(trail("trail_moonbeam", "Moonbeam", DEF, "line", "", {"ffffff", "c9f3ff", "7a8cff"}, 0, 0, 6));
    // Death pops.
    v.push_back(pop("death_fx_default", "Sparkle Pop", DEF));
    v.push_back(pop("death_fx_confetti", "Confetti Pop", BP, "square",
                    {"ff7a7a", "ffd54a", "8dff9a", "7df3ff", "ff9df5"}, 16, 90, 140));
    v.push_back(pop("death_fx_stars", "Star Burst", gems(150), "star", {"fff3a8", "ffd54a", "ffffff"}, 10, 80, 0));
    v.push_back(pop("death_fx_petals", "Petal Puff", gems(150), "petal", {"ffb3d9", "ff7aa8", "ffd6f6"}, 12, 55, 40));
    v.push_back(pop("death_fx_bubbles", "Bubble Pop", stat("kills", 5000), "bubble", {"c9f3ff", "9fdcff", "ffffff"}, 8,
                    40, -50));
    v.push_back(pop("death_fx_hearts", "Heart Pop", DEF, "heart", {"ff7aa8", "ff4f7d", "ffb3d9"}, 8, 60, -30));
    v.push_back(pop("death_fx_moonburst", "Moonburst", DEF, "moon", {"ffffff", "c9f3ff", "a99cff"}, 10, 100, 0));
    // Decor.
    v.push_back(decor("decor_shrub", "Autumn Shrub", DEF, true, {{27}}));
    v.push_back(decor("decor_bush", "Round Bush", DEF, true, {{5}}));
    v.push_back(decor("decor_mushrooms", "Mushrooms", DEF, true, {{29}}));
    v.push_back(decor("decor_sprout", "Sprout", DEF, true, {{17}}));
    v.push_back(decor("decor_fence", "Fence", DEF, true, {{81}}));
    v.push_back(decor("decor_pine", "Little Pine", DEF, true, {{28}}));
    v.push_back(decor("decor_maple", "Autumn Maple", gems(30), true, {{3}, {15}}));
    v.push_back(decor("decor_beehive", "Honey Hive", gems(60), false, {{94}}));
    v.push_back(decor("decor_barrels", "Rain Barrels", gems(40), false, {{130, 131}}));
    v.push_back(decor("decor_target", "Practice Target", gems(30), false, {{95}}));
    v.push_back(decor("decor_s1_lantern", "Season Lantern", BP, false, {{47}}, "ffd54a"));
    v.push_back(decor("decor_s1_fountain", "Season Fountain", BP, false, {{92}, {104}}, "7df3ff"));
    // Uses the same tile as the Season Lantern, 47, and differs from it in glow colour, source and
    // name.
    v.push_back(decor("decor_moon_lamp", "Moon Lamp", DEF, false, {{47}}, "c9f3ff"));
    v.push_back(decor("decor_rainbow_arch", "Rainbow Arch", DEF, false, {{44, 45, 46}}, "ff9df5"));
    // Frames.
    v.push_back(frame("frame_default", "Twig Frame", DEF, "8a7a6a", 1));
    v.push_back(frame("frame_scholar", "Scholar Frame", ACH, "5fd3c0", 2));
    v.push_back(frame("frame_s1_10", "Bronze Bloom", BP, "c9874a", 2));
    v.push_back(frame("frame_s1_20", "Silver Bloom", BP, "d8e0ea", 2));
    v.push_back(frame("frame_s1_30", "Golden Bloom", BP, "ffd54a", 3, "ffd54a"));
    v.push_back(frame("frame_gold_leaf", "Gold Leaf", gems(200), "e8b84a", 2, "fff3a8"));
    v.push_back(frame("frame_coop", "Buddy Frame", stat("coop_runs", 5), "ff7aa8", 2));
    v.push_back(frame("frame_clan_bloom", "Clan Bloom", ACH, "b6f27a", 3, "e8ff8a"));
    v.push_back(frame("frame_moon", "Moonlit Frame", DEF, "c9f3ff", 3, "7a8cff"));
    v.push_back(frame("frame_rainbow", "Rainbow Frame", DEF, "ff9df5", 3, "7df3ff"));
    // The drop frames from here on are the ones that name an image file; the frames above leave
    // img at its default. The glow argument comes first, so it has to be given even where a frame
    // has none.
    v.push_back(
        frame("frame_drop_vine", "Vine Frame", drop("common"), "6fbf4a", 3, "b6f27a", "assets/frames/vine.png"));
    v.push_back(
        frame("frame_drop_pebble", "Pebble Frame", drop("common"), "9a9aa8", 3, "", "assets/frames/pebble.png"));
    v.push_back(
        frame("frame_drop_honey", "Honeycomb Frame", drop("common"), "f2b33a", 3, "ffe08a", "assets/frames/honey.png"));
    v.push_back(
        frame("frame_drop_frost", "Frost Frame", drop("rare"), "8fd8ff", 3, "dff6ff", "assets/frames/frost.png"));
    v.push_back(
        frame("frame_drop_ember", "Ember Frame", drop("rare"), "ff7a3a", 3, "ffcf5a", "assets/frames/ember.png"));
    v.push_back(
        frame("frame_drop_sakura", "Sakura Frame", drop("epic"), "ff9ec8", 3, "ffd6ea", "assets/frames/sakura.png"));
    v.push_back(
        frame("frame_drop_starry", "Starry Frame", drop("epic"), "8a7aff", 3, "c9c0ff", "assets/frames/starry.png"));
    v.push_back(frame("frame_drop_aurora", "Aurora Frame", drop("legendary"), "5affc8", 3, "ff9df5",
                      "assets/frames/aurora.png"));
    // Avatars.
    struct A {
        // A row for kinds that have no fields of their own; the titles further down use the same
        // struct.
        const char* id;
        const char* name;
        Src src;
    };
    const A avatars[] = {
        {"avatar_hero", "Hero Portrait", DEF},
        {"avatar_pond_frog", "Pond Frog", DEF},
        {"avatar_tabby", "Tabby", DEF},
        {"avatar_puppy", "Puppy", DEF},
        {"avatar_hamster", "Hammy", DEF},
        {"avatar_ginger_cat", "Ginger Cat", drop("common")},
        {"avatar_goldie_pup", "Goldie Pup", drop("common")},
        {"avatar_field_mouse", "Field Mouse", drop("common")},
        {"avatar_gumdrop", "Gumdrop Slime", drop("common")},
        {"avatar_shroomy", "Shroomy", drop("common")},
        {"avatar_moo", "Moo", drop("common")},
        {"avatar_raccoon", "Raccoon Rascal", drop("rare")},
        {"avatar_panda", "Panda", drop("rare")},
        {"avatar_mole", "Digger Mole", drop("rare")},
        {"avatar_bluewing", "Bluewing", drop("rare")},
        {"avatar_frost_fox", "Frost Fox", drop("rare")},
        {"avatar_axolotl", "Axolotl", drop("epic")},
        {"avatar_owl_sage", "Owl Sage", drop("epic")},
        {"avatar_lion_cub", "Lion Cub", drop("epic")},
        {"avatar_lantern", "Lantern Spirit", drop("epic")},
        {"avatar_dragon_whelp", "Dragon Whelp", drop("legendary")},
        {"avatar_gold_raccoon", "Golden Raccoon", drop("legendary")},
        {"avatar_star_spirit", "Star Spirit", drop("legendary")},
        {"avatar_kappa", "Kappa", BP},
        {"avatar_snow_cat", "Snow Cat", BP},
        {"avatar_boss_bear", "Boss Bear", ACH},
        {"avatar_knight", "Little Knight", ACH},
        {"avatar_octo", "Octo", gems(120)},
        {"avatar_masked_frog", "Masked Frog", gems(120)},
        {"avatar_tengu", "Tengu", gems(250)},
    };
    // The kind is given here once for the whole table, so a row needs only id, name and source.
    for (const A& a : avatars) v.push_back(base(a.id, "avatar", a.name, a.src));
    // Titles.
    const A titles[] = {
        {"title_seedling", "Seedling", DEF},
        {"title_bloomwalker", "Bloomwalker", BP},
        {"title_dreamwalker", "Dreamwalker", ACH},
        {"title_grumble_buster", "Grumble Buster", stat("kills", 10000)},
        {"title_boss_tamer", "Boss Tamer", stat("bosses_defeated", 10)},
        {"title_gardener", "Green Thumb", stat("hub_upgrades", 10)},
        {"title_best_buddies", "Best Buddy", stat("coop_runs", 3)},
        {"title_star_collector", "Star Collector", gems(100)},
        {"title_moon_guardian", "Moon Guardian", DEF},
        {"title_rainbow_sprite", "Rainbow Sprite", DEF},
    };
    for (const A& a : titles) v.push_back(base(a.id, "title", a.name, a.src));
    // Hats, back items and pets.
    v.push_back(gear("hat_none", "hat", "No Hat", DEF));
    v.push_back(gear("hat_crown", "hat", "Royal Crown", gems(150), "crown", "ffd54a", "ff5a6e"));
    v.push_back(gear("hat_witch", "hat", "Starry Witch Hat", gems(250), "witch", "6a4c9c", "ffd54a"));
    v.push_back(gear("hat_drop_sprout", "hat", "Sprout", drop("common"), "sprout", "8fd16a"));
    v.push_back(gear("hat_drop_flower", "hat", "Flower Crown", drop("rare"), "flower", "7ccf5a", "ff9fd0"));
    v.push_back(gear("back_none", "back", "No Back Item", DEF));
    v.push_back(gear("back_cape", "back", "Hero Cape", gems(150), "cape", "d84a5a"));
    // Shares the "cape" art with the Hero Cape; only the colour sets the two apart on screen data.
    v.push_back(gear("back_moon_cloak", "back", "Moon Cloak", gems(250), "cape", "4a5ad8"));
    v.push_back(gear("back_drop_bat", "back", "Bat Wings", drop("rare"), "batwings", "6e4a8a"));
    v.push_back(gear("back_drop_fairy", "back", "Fairy Wings", drop("epic"), "wings", "ffc8f0"));
    v.push_back(gear("pet_none", "pet", "No Pet", DEF));
    v.push_back(gear("pet_orb", "pet", "Wisp Orb", gems(120), "orb", "9fdcff", "9fdcff"));
    v.push_back(gear("pet_drop_heart", "pet", "Heart Sprite", drop("common"), "heart", "ff7aa8"));
    v.push_back(gear("pet_drop_star", "pet", "Star Buddy", drop("rare"), "star", "ffe066", "ffe066"));
    v.push_back(gear("pet_drop_moon", "pet", "Little Moon", drop("legendary"), "moon", "fff3c0"));
    return v;
}

// Maps each id to its position in items(). The keys are views and not copies, which works because
// that list never changes once built. Calling items() inside the initialiser also makes sure the
// list is finished before the index is. If two rows had the same id, emplace would keep the first.
const std::unordered_map<std::string_view, size_t>& index() {
    static const std::unordered_map<std::string_view, size_t> idx = [] {
        std::unordered_map<std::string_view, size_t> m;
        const auto& all = items();
        for (size_t i = 0; i < all.size(); ++i) m.emplace(all[i].id, i);
        return m;
    }();
    return idx;
}

// The first entry doubles as the answer for an unknown rarity, so "common" has to stay at the
// front.
constexpr CosmeticRarity RARITIES[] = {
    {"common", 60, 60, "d8cfc0"},
    {"rare", 28, 150, "5fa8ff"},
    {"epic", 10, 400, "c77dff"},
    {"legendary", 2, 1000, "ffb43a"},
};

// The cast to unsigned char is needed because toupper is undefined for negative char values. An
// empty string comes back as it was.
std::string capitalised(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

}  // namespace

// This order is its own and does not follow the table, where avatars come before titles. A new
// kind needs an entry here, one in default_id and rows in build.
const std::vector<std::string>& kinds() {
    static const std::vector<std::string> k = {"trail",  "death_fx", "decor", "frame", "title",
                                               "avatar", "hat",      "back",  "pet"};
    return k;
}

// The same answer as default_id, as a string the caller owns.
std::string default_of(std::string_view kind) {
    return std::string(default_id(kind));
}

// An unknown kind gives an empty view instead of an error. The views point at string literals, so
// they may be kept for as long as the program runs.
std::string_view default_id(std::string_view kind) {
    static const std::unordered_map<std::string_view, std::string_view> d = {
        {"trail", "trail_none"},     {"death_fx", "death_fx_default"}, {"decor", ""},       {"frame", "frame_default"},
        {"title", "title_seedling"}, {"avatar", "avatar_hero"},        {"hat", "hat_none"}, {"back", "back_none"},
        {"pet", "pet_none"},
    };
    auto it = d.find(kind);
    return it == d.end() ? std::string_view() : it->second;
}

// A function-local static is built on the first call, and the language guarantees that this
// happens once even when several threads arrive together. No caller can change the vector, so it
// never reallocates.
const std::vector<CosmeticItem>& items() {
    static const std::vector<CosmeticItem> all = build();
    return all;
}

// Null for an unknown id. A pointer that is returned belongs to the catalogue and must not be
// deleted.
const CosmeticItem* find(std::string_view id) {
    const auto& idx = index();
    auto it = idx.find(id);
    return it == idx.end() ? nullptr : &items()[it->second];
}

// Four entries at most are compared, so a plain scan is enough. Items that are not drops carry an
// empty rarity, and asking with that gives the common entry.
const CosmeticRarity& rarity(std::string_view id) {
    for (const CosmeticRarity& r : RARITIES)
        if (id == r.id) return r;
    return RARITIES[0];
}

// Builds the short text that tells how an item is obtained. A STAT item shows its key with
// underscores turned into spaces, then the amount: "coop_runs" with need 3 reads "coop runs 3". A
// DROP item of rarity "rare" reads "Rare drop".
std::string source_text(const CosmeticItem& item) {
    switch (item.src) {
        case S::DEFAULT:
            return "Starter";
        case S::GEMS:
            return std::to_string(item.gems) + " gems";
        case S::BATTLE_PASS:
            return "Battle Pass";
        case S::ACHIEVEMENT:
            return "Achievement";
        case S::STAT: {
            std::string name = item.stat;
            for (char& ch : name)
                if (ch == '_') ch = ' ';
            return name + " " + std::to_string(item.need);
        }
        case S::DROP:
            return capitalised(item.rarity) + " drop";
    }
    // Reached only by a value outside the listed sources. Having no default case lets the compiler
    // warn when a new source is not handled above.
    return {};
}

}  // namespace fw::cosmetic_catalog
