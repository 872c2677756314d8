#include "engine/text/translations.hpp"

#include <cstring>

#include "engine/io/files.hpp"
#include "engine/log/log.hpp"

namespace fw {

Translations::Translations(const Files* files) : _files(files) {
    if (_files) load_packaged(FALLBACK_LOCALE);
}

bool Translations::add_table(std::string_view locale, const Var& table) {
    if (!table.is_dict()) {
        log_warning(
            format("Translations: table for '%.*s' is not a record", static_cast<int>(locale.size()), locale.data()));
        return false;
    }
    Table& t = _tables[std::string(locale)];
    ++_version;
    bool clean = true;
    for (const auto& [key, text] : table.as_dict()) {
        if (!text.is_string()) {
            log_warning(format("Translations: entry %s of '%.*s' is not text", key.c_str(),
                               static_cast<int>(locale.size()), locale.data()));
            clean = false;
            continue;
        }
        t[key] = text.as_string();
    }
    return clean;
}

bool Translations::add_json(std::string_view locale, const std::string& text, const std::string& source) {
    std::optional<Var> table = Var::parse(text);
    if (!table) {
        log_warning(format("Translations: %s is not valid JSON", source.c_str()));
        return false;
    }
    return add_table(locale, *table);
}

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
        if (name.size() <= EXT.size() || name.compare(name.size() - EXT.size(), EXT.size(), EXT) != 0) continue;
        out.push_back(name.substr(0, name.size() - EXT.size()));
    }
    return out;
}

bool Translations::load_packaged(std::string_view locale) {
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
    if (_files && !_packaged_tried.contains(_locale)) load_packaged(_locale);
}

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

namespace {
// The conversions of a printf format in order ("%d %s" gives "ds"); "%%" is no
// conversion. Flags, width and precision are skipped; '*' counts as an int.
std::string conversions(std::string_view fmt) {
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') continue;
        if (++i >= fmt.size()) break;
        if (fmt[i] == '%') continue;
        while (i < fmt.size() && std::strchr("-+ #0123456789.*hlLqjzt", fmt[i])) {
            if (fmt[i] == '*') out += '*';
            ++i;
        }
        if (i < fmt.size()) out += fmt[i];
    }
    return out;
}
}  // namespace

std::string Translations::vtrf(const char* key, va_list args) const {
    const std::string k = key ? key : "";
    std::string fmt = tr(k);
    // A translated text is data: one whose conversions differ from the
    // English text's would read the arguments wrongly, so the English (or the
    // key itself) is used instead.
    auto en = _tables.find(FALLBACK_LOCALE);
    std::string reference = k;
    if (en != _tables.end()) {
        auto e = en->second.find(k);
        if (e != en->second.end()) reference = e->second;
    }
    if (fmt != reference && conversions(fmt) != conversions(reference)) {
        log_warning(format("Translations: \"%s\" in %s does not take the same values as in %s; using %s", k.c_str(),
                           _locale.c_str(), FALLBACK_LOCALE, FALLBACK_LOCALE));
        fmt = reference;
    }
    return vformat(fmt.c_str(), args);
}

std::string Translations::trf(const char* key, ...) const {
    va_list args;
    va_start(args, key);
    std::string out = vtrf(key, args);
    va_end(args);
    return out;
}

}  // namespace fw
