#pragma once
// Translations: text tables per locale, looked up by key at display time.
//
// A lookup never fails: the current locale's table is tried, then the "en"
// table, then the key itself is shown, so a missing entry is visible in the
// interface instead of an empty label.
//
// Tables come from records (key -> text) or from JSON files; with a Files
// object the packaged table "data/i18n/<locale>.json" is loaded the first time
// a locale is chosen (and "en" when the service is created).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data/var.hpp"

namespace fw {

class Files;

class Translations {
public:
    static constexpr const char* FALLBACK_LOCALE = "en";

    Translations() = default;
    // `files` must outlive the service; null means tables are only added by hand.
    explicit Translations(const Files* files);

    // Adds the entries of a record to a locale's table (replacing equal keys).
    // Entries whose value is not text are skipped with a warning; false when
    // `table` is not a record or an entry was skipped.
    bool add_table(std::string_view locale, const Var& table);
    // A JSON file holding one record of key -> text.
    bool load_file(std::string_view locale, const std::filesystem::path& path);
    // "data/i18n/<locale>.json" of the packaged folder; false without Files.
    bool load_packaged(std::string_view locale);
    bool has_locale(std::string_view locale) const;
    // The locales that have a table, in the order their first table came.
    const std::vector<std::string>& loaded_locales() const { return _loaded; }
    // The locales with a packaged table ("data/i18n/<locale>.json"), sorted;
    // empty without Files.
    std::vector<std::string> packaged_locales() const;

    // Chooses the locale; loads its packaged table on first use when possible.
    // A locale without a table is still chosen (lookups fall back to "en").
    void set_locale(std::string_view locale);
    const std::string& locale() const { return _locale; }
    // Bumped by every change of what `tr` may answer (tables, locale).
    uint64_t version() const { return _version; }

    // The text for key in the current locale, else in "en", else the key.
    std::string tr(std::string_view key) const;
    // True when tr finds an entry (in the current locale or in "en").
    bool has_translation(std::string_view key) const;
    // Texts are content, English included, and never reach printf: numbers
    // and names go into tr(key) through fill_numbers / fill_texts
    // (engine/text/text_format.hpp).

private:
    using Table = std::unordered_map<std::string, std::string>;
    const std::string* lookup(std::string_view key) const;
    bool add_json(std::string_view locale, const std::string& text, const std::string& source);

    const Files* _files = nullptr;
    std::unordered_map<std::string, Table> _tables;
    std::vector<std::string> _loaded;
    std::unordered_map<std::string, bool> _packaged_tried;
    std::string _locale = FALLBACK_LOCALE;
    uint64_t _version = 0;
};

}  // namespace fw
