#pragma once
// The cosmetic catalogue: every item the player can own, wear or show off,
// in one fixed order that listings and drop rolls walk. Item ids are stored
// in the profile and sent to the server, so they are part of the saved format.

#include <string>
#include <string_view>
#include <vector>

namespace fw {

enum class CosmeticSource { DEFAULT, GEMS, BATTLE_PASS, ACHIEVEMENT, STAT, DROP };

struct CosmeticItem {
    std::string id;
    std::string kind;
    std::string name;
    CosmeticSource src = CosmeticSource::DEFAULT;
    int gems = 0;        // price, source gems
    std::string stat;    // source stat: the profile stat
    int need = 0;        // and the value that grants the item
    std::string rarity;  // source drop
    std::string style;   // trail: "particles" or "line"; empty draws nothing
    std::string shape;   // trail, death_fx: particle shape; a pop without one draws nothing
    std::vector<std::string> colors;
    int amount = 0;                       // trail particles; 0 means the default
    double grav = 0.0;                    // trail, death_fx
    double width = 0.0;                   // line trail; 0 means the default
    int n = 0;                            // death_fx particle count
    double speed = 0.0;                   // death_fx top speed
    bool free = false;                    // decor that may stand any number of times
    std::vector<std::vector<int>> tiles;  // decor rows, top row first
    std::string glow;                     // decor, frame
    std::string c;                        // frame border colour
    int w = 0;                            // frame border width; 0 means the default
    std::string img;                      // frame image
    std::string gear;                     // hat, back, pet: paper-doll art
    std::string col;
    std::string col2;  // defaults to col

    bool valid() const { return !id.empty(); }
};

struct CosmeticRarity {
    const char* id;
    int weight;
    int dupe_gold;
    const char* color;
};

namespace cosmetic_catalog {

// The nine kinds in catalogue order.
const std::vector<std::string>& kinds();
// What `equipped` answers for a kind when nothing owned is equipped; "" for decor.
std::string default_of(std::string_view kind);
// The same as a view of the catalogue's own text.
std::string_view default_id(std::string_view kind);
// Every item in catalogue order.
const std::vector<CosmeticItem>& items();
// The item, or null for an id not in the catalogue.
const CosmeticItem* find(std::string_view id);
// The rarity row; a missing or unknown rarity reads as "common".
const CosmeticRarity& rarity(std::string_view id);
// "Starter", "150 gems", "Battle Pass", "kills 1000", "Epic drop"...
std::string source_text(const CosmeticItem& item);

}  // namespace cosmetic_catalog

}  // namespace fw
