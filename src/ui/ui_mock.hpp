#pragma once
// UiMock: the hero and map lists of the menu screens. Every lookup prefers
// the catalogue and falls back to a small built-in list, so that the menus
// still have heroes and maps to show with an incomplete data set.
//
// It keeps no state of its own: it borrows the catalogue, the profile and the
// translations (each may be null, which reads as empty) for the length of
// the screen that made it.

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/color.hpp"

namespace fw {

class Data;
class Save;
class Translations;

class UiMock {
public:
    struct Entry {
        const char* id;
        const char* name;
        const char* color;
    };
    static const std::vector<Entry>& HEROES();
    static const std::vector<Entry>& BIOMES();
    // The boss rush's arena: a biome of the catalogue, never a map to pick.
    static constexpr const char* RUSH_BIOME = "rush";

    UiMock(const Data* data, const Save* save, const Translations* translations)
        : _data(data), _save(save), _translations(translations) {}

    std::vector<std::string> hero_ids() const;
    std::string hero_name(std::string_view id) const;
    Color hero_color(std::string_view id) const;
    bool hero_unlocked(std::string_view id) const;

    // The catalogue's maps (the rush arena left out), else the built-in five.
    std::vector<std::string> biome_ids() const;
    std::string biome_name(std::string_view id) const;
    // The built-in colour wins over the record's palette.
    Color biome_color(std::string_view id) const;
    // Map `index` of biome_ids() opens once the map before it was won; an
    // index outside the list (negatives too) is locked.
    bool biome_unlocked(int64_t index) const;

private:
    const Data* _data;
    const Save* _save;
    const Translations* _translations;
};

}  // namespace fw
