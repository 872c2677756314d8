#pragma once
// ConfigFile: INI-style configuration text with sections of typed values.
//
//   ; comment            # comment too
//   [settings]
//   language = "en"
//   fps_cap = 60
//   music = 0.8
//   haptics = true
//   bindings = {"move_left":{"k":[65,0],"p":[13]}}
//
// Values are written in a typed text form that reads back unchanged: text in
// double quotes with JSON escapes, whole numbers exactly, reals in their
// shortest exact form (always with a '.' or exponent, so 1.0 stays a real;
// "nan", "inf" and "-inf" for the non-finite ones), true/false, null, and
// lists and records as JSON on one line (whole numbers inside them stay
// whole numbers).
//
// Reading is forgiving, because a hand-edited or half-written file must never
// cost the player the rest of it: a malformed line is skipped, a value that
// does not parse is ignored, and everything else is kept. Entries before the
// first section header belong to the section "". A UTF-8 byte-order mark at
// the start is skipped.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/var.hpp"

namespace fw {

class ConfigFile {
public:
    // Stores a value; false (and nothing stored) when the section or key could
    // not be written back as it is (empty key, '=' or line breaks in it, ...).
    bool set_value(std::string_view section, std::string_view key, Var value);
    // The stored value, or the fallback when the section or key is absent.
    Var get_value(std::string_view section, std::string_view key, const Var& fallback = Var()) const;
    bool has_section(std::string_view section) const;
    bool has_section_key(std::string_view section, std::string_view key) const;
    bool erase_section_key(std::string_view section, std::string_view key);
    // Section names and the keys of one section, in insertion order.
    std::vector<std::string> sections() const;
    std::vector<std::string> section_keys(std::string_view section) const;
    void clear();

    // Replaces the contents with those of `text`. Returns true when every line
    // was understood; lines that were not are skipped (each with a warning
    // naming the line) and the rest is kept either way.
    bool parse(std::string_view text);
    std::string to_text() const;

    // File forms. `load` is false when the file cannot be read (contents then
    // left empty) or when a line was skipped; `save` writes atomically.
    bool load(const std::filesystem::path& path);
    // The name warnings give the text that parse reads ("config" unless set).
    void set_source(std::string name) { _source = std::move(name); }
    bool save(const std::filesystem::path& path) const;

    // The typed text form of one value, and its reading (nullopt when the
    // text is not a value, or nests lists and records deeper than
    // MAX_JSON_DEPTH).
    static std::string encode_value(const Var& value);
    static std::optional<Var> decode_value(std::string_view text);

private:
    struct Section {
        std::string name;
        Dict entries;
    };
    const Section* find(std::string_view section) const;
    Section& section_for(std::string_view section);

    std::vector<Section> _sections;
    std::string _source = "config";  // named in warnings
};

}  // namespace fw
