/*
 * Stores theme items of six kinds in one hash map, under a string key built from kind, type and
 * name. Setters fill an Item and pass it to put, getters go through find, and both build the key
 * the same way. Changes end in bump, which moves this theme's version and, unless the theme is
 * local, a counter shared by the whole process. Variations live in a second map from name to base,
 * which type_chain walks; the item getters never consult it.
 */
#include "engine/ui/theme.hpp"

#include <algorithm>
#include <atomic>
#include <tuple>
#include <unordered_set>

namespace fw {

// COLOR "font_color" of "TabBar" gives "0TabBar", the separator, then "font_color". The separator
// keeps type "AB" with name "C" apart from type "A" with name "BC", which holds as long as type
// names do not contain that character.
std::string Theme::key(ThemeKind kind, std::string_view name, std::string_view type) {
    std::string k;
    k.reserve(name.size() + type.size() + 3);
    k += static_cast<char>('0' + static_cast<int>(kind));
    k += type;
    k += '\x1f';
    k += name;
    return k;
}

// The pointer refers into _items and stays valid until that item is erased; adding others does not
// move it.
const Theme::Item* Theme::find(ThemeKind kind, std::string_view name, std::string_view type) const {
    auto it = _items.find(key(kind, name, type));
    return it == _items.end() ? nullptr : &it->second;
}

namespace {
// Atomic, so edits from several threads are all counted. The relaxed order does not publish the
// theme's own data to another thread.
std::atomic<uint64_t> g_edits{0};
}  // namespace

uint64_t Theme::edits() {
    return g_edits.load(std::memory_order_relaxed);
}

void Theme::bump() {
    ++_version;
    if (!_local) g_edits.fetch_add(1, std::memory_order_relaxed);
}

void Theme::put(ThemeKind kind, std::string_view name, std::string_view type, Item item) {
    // Replaces the whole item and counts as a change even when the value is the same.
    _items[key(kind, name, type)] = std::move(item);
    bump();
}

void Theme::set_color(std::string_view name, std::string_view type, const Color& c) {
    Item i;
    i.color = c;
    put(ThemeKind::COLOR, name, type, std::move(i));
}

void Theme::set_constant(std::string_view name, std::string_view type, int value) {
    Item i;
    // Zero and negative numbers are ordinary values here, unlike font sizes, so only clear_item
    // unsets a constant.
    i.number = value;
    put(ThemeKind::CONSTANT, name, type, std::move(i));
}

void Theme::set_font(std::string_view name, std::string_view type, FontRef font) {
    // A null font removes the item instead of storing it, so has_item never reports a font that
    // the getter would return as null. Style boxes and icons follow the same rule.
    if (!font) {
        clear_item(ThemeKind::FONT, name, type);
        return;
    }
    Item i;
    i.font = std::move(font);
    put(ThemeKind::FONT, name, type, std::move(i));
}

void Theme::set_font_size(std::string_view name, std::string_view type, int size) {
    if (size <= 0) {
        clear_item(ThemeKind::FONT_SIZE, name, type);
        return;
    }
    Item i;
    i.number = size;
    put(ThemeKind::FONT_SIZE, name, type, std::move(i));
}

void Theme::set_stylebox(std::string_view name, std::string_view type, StyleBoxRef box) {
    if (!box) {
        clear_item(ThemeKind::STYLEBOX, name, type);
        return;
    }
    Item i;
    i.box = std::move(box);
    put(ThemeKind::STYLEBOX, name, type, std::move(i));
}

void Theme::set_icon(std::string_view name, std::string_view type, TextureRef icon) {
    if (!icon) {
        clear_item(ThemeKind::ICON, name, type);
        return;
    }
    Item i;
    i.icon = std::move(icon);
    put(ThemeKind::ICON, name, type, std::move(i));
}

bool Theme::clear_item(ThemeKind kind, std::string_view name, std::string_view type) {
    bool gone = _items.erase(key(kind, name, type)) > 0;
    // Clearing an unset item leaves the version alone, so cached lookups are not dropped for
    // nothing.
    if (gone) bump();
    return gone;
}

std::optional<Color> Theme::color(std::string_view name, std::string_view type) const {
    // Only the field matching the kind is meaningful; the rest of the Item keeps its defaults.
    if (auto* i = find(ThemeKind::COLOR, name, type)) return i->color;
    return std::nullopt;
}

std::optional<int> Theme::constant(std::string_view name, std::string_view type) const {
    if (auto* i = find(ThemeKind::CONSTANT, name, type)) return i->number;
    return std::nullopt;
}

FontRef Theme::font(std::string_view name, std::string_view type) const {
    auto* i = find(ThemeKind::FONT, name, type);
    return i ? i->font : nullptr;
}

std::optional<int> Theme::font_size(std::string_view name, std::string_view type) const {
    if (auto* i = find(ThemeKind::FONT_SIZE, name, type)) return i->number;
    return std::nullopt;
}

StyleBoxRef Theme::stylebox(std::string_view name, std::string_view type) const {
    auto* i = find(ThemeKind::STYLEBOX, name, type);
    return i ? i->box : nullptr;
}

TextureRef Theme::icon(std::string_view name, std::string_view type) const {
    auto* i = find(ThemeKind::ICON, name, type);
    return i ? i->icon : nullptr;
}

bool Theme::has_item(ThemeKind kind, std::string_view name, std::string_view type) const {
    return find(kind, name, type) != nullptr;
}

bool Theme::set_type_variation(std::string_view variation, std::string_view base) {
    std::string var(variation);
    if (var.empty()) return false;
    if (base.empty()) {
        // Removing a variation that was never declared still returns true, but does not count as a
        // change.
        if (_variations.erase(var) > 0) bump();
        return true;
    }
    // Refuse a base whose own chain leads back to the variation.
    for (const std::string& t : type_chain(base)) {
        // With "GreenButton" based on "Button", basing "Button" on "GreenButton" yields the chain
        // GreenButton, Button and is refused. The chain starts with the base itself, so a type
        // cannot be its own base either.
        if (t == var) return false;
    }
    _variations[var] = std::string(base);
    bump();
    return true;
}

std::string Theme::type_variation_base(std::string_view variation) const {
    auto it = _variations.find(std::string(variation));
    return it == _variations.end() ? std::string() : it->second;
}

std::vector<std::string> Theme::type_chain(std::string_view type) const {
    std::vector<std::string> chain;
    std::unordered_set<std::string> seen;
    std::string t(type);
    // The seen set ends the walk if a type repeats. An empty type gives an empty chain, and an
    // undeclared one gives just itself.
    while (!t.empty() && seen.insert(t).second) {
        chain.push_back(t);
        auto it = _variations.find(t);
        if (it == _variations.end()) break;
        t = it->second;
    }
    return chain;
}

std::vector<Theme::ItemKey> Theme::item_keys() const {
    std::vector<ItemKey> out;
    out.reserve(_items.size());
    for (const auto& [k, item] : _items) {
        // Keys are the kind digit, the type, a unit separator, then the name.
        const size_t sep = k.find('\x1f', 1);
        if (k.empty() || sep == std::string::npos) continue;
        // In the "TabBar" key the separator is at 7, so the name starts at 8 and the type is the 6
        // characters from 1. ItemKey takes the name before the type.
        out.push_back({static_cast<ThemeKind>(k[0] - '0'), k.substr(sep + 1), k.substr(1, sep - 1)});
    }
    // The hash map has no stable order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const ItemKey& a, const ItemKey& b) {
        return std::tie(a.kind, a.type, a.name) < std::tie(b.kind, b.type, b.name);
    });
    return out;
}

std::vector<std::pair<std::string, std::string>> Theme::type_variations() const {
    std::vector<std::pair<std::string, std::string>> out(_variations.begin(), _variations.end());
    // Variation names are unique keys, so the base never decides the order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace fw
