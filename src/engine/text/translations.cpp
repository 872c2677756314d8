/*
 * Keeps one key-to-text table per locale and answers lookups from the chosen locale first, then
 * from the fallback. JSON text, whether read from a path or from the packaged folder, goes through
 * add_json() into add_table(), the one place where tables are created and filled. Choosing a
 * locale pulls in its packaged table on demand, and a version counter rises so that users of the
 * texts can notice a change.
 */
#include "engine/text/translations.hpp"

#include "engine/io/files.hpp"
#include "engine/log/log.hpp"

namespace fw {

Translations::Translations(const Files* files) : _files(files) {
    // Loading the fallback up front lets lookup() stay const and never touch files.
    if (_files) load_packaged(FALLBACK_LOCALE);
}

bool Translations::add_table(std::string_view locale, const Var& table) {
    if (!table.is_dict()) {
        log_warning(
            format("Translations: table for '%.*s' is not a record", static_cast<int>(locale.size()), locale.data()));
        return false;
    }
    // Must come before the operator[] below, which creates the table; afterwards the locale would
    // always seem known and never be listed.
    if (!_tables.contains(std::string(locale))) _loaded.emplace_back(locale);
    Table& t = _tables[std::string(locale)];
    // Rises once per call, even when the record is empty or entries are skipped.
    ++_version;
    bool clean = true;
    for (const auto& [key, text] : table.as_dict()) {
        if (!text.is_string()) {
            log_warning(format("Translations: entry %s of '%.*s' is not text", key.c_str(),
                               static_cast<int>(locale.size()), locale.data()));
            clean = false;
            continue;
        }
        // The latest source wins for a key; keys missing from the new record keep their text.
        t[key] = text.as_string();
    }
    return clean;
}

bool Translations::add_json(std::string_view locale, const std::string& text, const std::string& source) {
    std::optional<Var> table = Var::parse(text);
    if (!table) {
        log_warning(format("Translations: %s is not valid JSON", source.c_str()));
        // Returns before any table is touched, so a broken file leaves the locale as it was.
        return false;
    }
    return add_table(locale, *table);
}

// Reads the path directly, so it also works without a Files object.
bool Translations::load_file(std::string_view locale, const std::filesystem::path& path) {
    std::optional<std::string> text = read_file(path);
    if (!text) {
        log_warning(format("Translations: cannot read %s", path.string().c_str()));
        return false;
    }
    return add_json(locale, *text, path.string());
}

std::vector<std::string> Translations::packaged_locales() const {
    std::vector<std::string> out;
    if (!_files) return out;
    constexpr std::string_view EXT = ".json";
    for (const std::string& name : _files->list("data/i18n")) {
        // The size test keeps the subtraction from wrapping and drops a file named just ".json",
        // which would give an empty locale. "en.json" gives "en".
        if (name.size() <= EXT.size() || name.compare(name.size() - EXT.size(), EXT.size(), EXT) != 0) continue;
        out.push_back(name.substr(0, name.size() - EXT.size()));
    }
    return out;
}

bool Translations::load_packaged(std::string_view locale) {
    // Marked before the read, so set_locale() does not retry a missing or broken table. A direct
    // call still reads again.
    _packaged_tried[std::string(locale)] = true;
    if (!_files) return false;
    std::string rel = "data/i18n/" + std::string(locale) + ".json";
    std::optional<std::string> text = _files->read(rel);
    // A locale without a packaged table is normal (lookups fall back to "en").
    if (!text) return false;
    return add_json(locale, *text, rel);
}

bool Translations::has_locale(std::string_view locale) const {
    return _tables.contains(std::string(locale));
}

void Translations::set_locale(std::string_view locale) {
    if (locale != _locale) ++_version;
    _locale = std::string(locale);
    // A table added by hand does not count as tried: the packaged one is still merged in,
    // replacing equal keys. The version then rises twice, for the switch and for the table.
    if (_files && !_packaged_tried.contains(_locale)) load_packaged(_locale);
}

// Returns a pointer into the table, or null when neither locale has the key. An entry with an
// empty text counts as found and does not fall through to the fallback.
const std::string* Translations::lookup(std::string_view key) const {
    std::string k(key);
    for (const std::string& loc : {_locale, std::string(FALLBACK_LOCALE)}) {
        auto t = _tables.find(loc);
        if (t == _tables.end()) continue;
        auto e = t->second.find(k);
        if (e != t->second.end()) return &e->second;
    }
    return nullptr;
}

std::string Translations::tr(std::string_view key) const {
    const std::string* text = lookup(key);
    return text ? *text : std::string(key);
}

bool Translations::has_translation(std::string_view key) const {
    return lookup(key) != nullptr;
}

}  // namespace fw
