/*
 * Turns hero and map ids into names, colours and lock states by trying several sources in turn.
 * The id lists come wholly from the catalogue or wholly from the built-in tables, never mixed, and
 * both name methods share one template. Map locks rest on the order of biome_ids(), so reordering
 * that list changes which map opens which. Apart from the two static tables nothing is cached, so
 * each call reads the sources afresh.
 */
#include "ui/ui_mock.hpp"

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "core/save.hpp"
#include "engine/text/text_format.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

// Exact match by linear scan, null when absent. The pointer stays valid because the tables passed
// in are statics that never change.
const UiMock::Entry* find(const std::vector<UiMock::Entry>& list, std::string_view id) {
    for (const UiMock::Entry& e : list)
        if (id == e.id) return &e;
    return nullptr;
}

constexpr const char* DEFAULT_MAP_COLOR = "#4a7fd6";

// A record's translated name, else the built-in entry's, else the id in
// capitalised words.
template <class Def>
std::string name_of(const Def* d, const Translations* tr, const std::vector<UiMock::Entry>& list, std::string_view id) {
    // A record without translations does not fall through to the built-in list: a catalogued
    // "hedgehog" then reads "Hedgehog", not "Bramble".
    if (d) return tr ? UiText(*tr).def_name(d) : capitalized_words(d->id);
    if (const UiMock::Entry* e = find(list, id)) return e->name;
    return capitalized_words(id);
}

}  // namespace

const std::vector<UiMock::Entry>& UiMock::HEROES() {
    static const std::vector<Entry> list = {
        {"hedgehog", "Bramble", "#b08968"}, {"frog", "Ribbit", "#6fcf6f"}, {"bunny", "Clover", "#f2d7e6"},
        {"fox", "Ember", "#ff9a3c"},        {"owl", "Hoot", "#a58bd6"},    {"mouse", "Sprocket", "#c9c9c9"},
        {"snail", "Shelby", "#e0c27a"},     {"bee", "Buzz", "#ffd23c"},
    };
    return list;
}

const std::vector<UiMock::Entry>& UiMock::BIOMES() {
    static const std::vector<Entry> list = {
        {"meadow", "Moonlit Meadow", "#4a7fd6"},     {"hollow", "Mushroom Hollow", "#b04a7a"},
        {"shore", "Tidepool Shore", "#3cb8c9"},      {"hills", "Frostberry Hills", "#8fc8f0"},
        {"clouds", "Candycloud Heights", "#f08fc8"},
    };
    return list;
}

std::vector<std::string> UiMock::hero_ids() const {
    std::vector<std::string> ids = _data ? _data->ids("heroes") : std::vector<std::string>{};
    if (!ids.empty()) return ids;
    for (const Entry& e : HEROES()) ids.emplace_back(e.id);
    return ids;
}

std::string UiMock::hero_name(std::string_view id) const {
    const auto d = _data ? _data->hero(id) : nullptr;
    return name_of(d.get(), _translations, HEROES(), id);
}

Color UiMock::hero_color(std::string_view id) const {
    if (auto d = _data ? _data->hero(id) : nullptr) return color_of(d->color, Color::WHITE);
    if (const Entry* e = find(HEROES(), id)) return color_of(e->color);
    return Color::WHITE;
}

// The profile is asked first and can open any hero. After that a record decides alone, so
// DEFAULT_HERO counts only when the catalogue has no record for the id.
bool UiMock::hero_unlocked(std::string_view id) const {
    if (_save && _save->is_hero_unlocked(id)) return true;
    if (auto d = _data ? _data->hero(id) : nullptr) {
        const std::string type = d->unlock.get("type").as_string();
        return type.empty() || type == "default";
    }
    return id == Save::DEFAULT_HERO;
}

std::vector<std::string> UiMock::biome_ids() const {
    std::vector<std::string> ids;
    if (_data)
        for (const std::string& id : _data->ids("biomes"))
            if (id != RUSH_BIOME) ids.push_back(id);
    // Tested after the filter: a catalogue holding nothing but the rush arena also ends up with
    // the built-in maps.
    if (!ids.empty()) return ids;
    for (const Entry& e : BIOMES()) ids.emplace_back(e.id);
    return ids;
}

std::string UiMock::biome_name(std::string_view id) const {
    const auto d = _data ? _data->biome(id) : nullptr;
    return name_of(d.get(), _translations, BIOMES(), id);
}

Color UiMock::biome_color(std::string_view id) const {
    if (const Entry* e = find(BIOMES(), id)) return color_of(e->color);
    if (auto d = _data ? _data->biome(id) : nullptr) {
        // Only the first palette entry is looked at, and only if it is a string; otherwise the
        // default map colour is used.
        const Var& first = d->palette.at(0);
        if (first.is_string()) return color_of(first.as_string(), color_of(DEFAULT_MAP_COLOR));
    }
    return color_of(DEFAULT_MAP_COLOR);
}

bool UiMock::biome_unlocked(int64_t index) const {
    const std::vector<std::string> ids = biome_ids();
    // This check also makes the `index - 1` lookup below valid, once index 0 has returned.
    if (index < 0 || index >= static_cast<int64_t>(ids.size())) return false;
    if (index == 0) return true;
    if (!_save) return false;
    const Var& cleared = _save->get_value("cleared_maps");
    // Only the map directly before counts, not the whole chain. With the built-in list, index 2
    // ("shore") needs a count above 0 under "hollow"; a missing entry reads as 0 and keeps it
    // locked.
    return cleared.get(ids[static_cast<size_t>(index - 1)]).as_int(0) > 0;
}

}  // namespace fw
