/*
 * Keeps sections of typed values in memory and converts them to and from INI-style text whose
 * values are JSON, plus bare words for non-finite reals. Reading goes from load through parse,
 * which splits lines and hands the part after '=' to decode_value; writing goes from save through
 * to_text and encode_value. Names are checked by the same rules on set_value and on parse, so what
 * is stored can be written as a line that parses again. Sections sit in a vector in the order they
 * were added, except that the nameless one is put first.
 */
#include "engine/io/config_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/io/files.hpp"
#include "engine/log/log.hpp"

namespace fw {

namespace {

using Json = nlohmann::ordered_json;

// Var::to_json/from_json turn every number into a JSON number that reads back
// as a real; the file must keep whole numbers whole, so it has its own bridge.
Json to_typed_json(const Var& v) {
    switch (v.type()) {
        case VarType::NIL:
            return nullptr;
        case VarType::BOOL:
            return v.as_bool();
        case VarType::INT:
            return v.as_int();
        // encode_value handles a non-finite real that stands alone, so the null below is for one
        // nested in a list or record.
        case VarType::REAL: {
            double d = v.as_real();
            if (!std::isfinite(d)) return nullptr;  // JSON has no NaN or infinity
            return d;
        }
        case VarType::STRING:
            return v.as_string();
        case VarType::ARRAY: {
            Json j = Json::array();
            for (const Var& e : v.as_array()) j.push_back(to_typed_json(e));
            return j;
        }
        case VarType::DICT: {
            Json j = Json::object();
            // `Json` is the ordered variant, so members are written in the order the dictionary
            // yields them instead of being sorted.
            for (const auto& [k, e] : v.as_dict()) j[k] = to_typed_json(e);
            return j;
        }
    }
    return nullptr;
}

// The counterpart of to_typed_json: integers become INT and floats REAL, so 1 and 1.0 stay
// different types. It calls itself for each nested level, and decode_value limits the depth
// beforehand.
Var from_typed_json(const Json& j) {
    using T = Json::value_t;
    switch (j.type()) {
        case T::boolean:
            return Var(j.get<bool>());
        case T::number_integer:
            return Var(j.get<int64_t>());
        // The JSON parser reports non-negative whole numbers as unsigned, so ordinary values such
        // as 60 come through here. Only those above the int64_t maximum, from 9223372036854775808
        // up, turn into reals.
        case T::number_unsigned: {
            uint64_t u = j.get<uint64_t>();
            if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Var(static_cast<int64_t>(u));
            return Var(static_cast<double>(u));
        }
        case T::number_float:
            return Var(j.get<double>());
        case T::string:
            return Var(j.get<std::string>());
        case T::array: {
            Var a = Var::array();
            for (const auto& e : j) a.push_back(from_typed_json(e));
            return a;
        }
        case T::object: {
            Var d = Var::dict();
            for (auto it = j.begin(); it != j.end(); ++it) d[it.key()] = from_typed_json(it.value());
            return d;
        }
        // JSON null ends here and becomes an empty `Var`.
        default:
            return Var();
    }
}

// Returns a view into the same characters, so the result lives only as long as the text behind
// `s`. For "  a b " the ends are found at 2 and 4, which gives the three characters "a b".
std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(ws);
    // Blank text has no first character to cut from; the subtraction below relies on both searches
    // having succeeded.
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool has_line_break(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool is_trimmed(std::string_view s) {
    return trim(s).size() == s.size();
}

bool valid_key(std::string_view key) {
    if (key.empty() || !is_trimmed(key) || has_line_break(key)) return false;
    // parse splits a line at its first '=', so a key holding one would come back shortened.
    if (key.find('=') != std::string_view::npos) return false;
    // With one of these in front, parse would take the line for a header or a comment.
    return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

// "" is the nameless section of entries before the first header.
bool valid_section(std::string_view name) {
    if (name.empty()) return true;
    return is_trimmed(name) && !has_line_break(name) && name.find(']') == std::string_view::npos;
}

}  // namespace

// The non-finite reals become the bare words that decode_value knows. Everything else is dumped
// without indentation, which keeps a list or record on its one line; UTF-8 is written as it is,
// and invalid bytes are replaced where the writer would otherwise throw.
std::string ConfigFile::encode_value(const Var& value) {
    if (value.is_real()) {
        double d = value.as_real();
        if (std::isnan(d)) return "nan";
        if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    }
    // The JSON writer gives reals their shortest exact digits and marks whole
    // reals with ".0", which is what keeps 1.0 a real on the way back.
    return to_typed_json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Var> ConfigFile::decode_value(std::string_view text) {
    text = trim(text);
    // These words are not JSON, so they have to be matched before the parser sees the text.
    if (text == "nan") return Var(std::numeric_limits<double>::quiet_NaN());
    if (text == "inf" || text == "+inf") return Var(std::numeric_limits<double>::infinity());
    if (text == "-inf") return Var(-std::numeric_limits<double>::infinity());
    if (text.empty()) return std::nullopt;
    // from_typed_json recurses once per level: hostile nesting is no value.
    if (!json_depth_within(text)) return std::nullopt;
    // The last argument turns exceptions off; a syntax error then shows up as a discarded value,
    // tested next.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return from_typed_json(j);
}

// The pointer refers into `_sections`, so adding a section or clearing may leave it dangling.
const ConfigFile::Section* ConfigFile::find(std::string_view section) const {
    for (const Section& s : _sections)
        if (s.name == section) return &s;
    return nullptr;
}

// Finds the section or creates it. Use the returned reference at once: the next section added can
// move the whole vector.
ConfigFile::Section& ConfigFile::section_for(std::string_view section) {
    for (Section& s : _sections)
        if (s.name == section) return s;
    // The nameless section is written without a header, so it must come first.
    if (section.empty()) return *_sections.insert(_sections.begin(), Section{std::string(section), {}});
    _sections.push_back(Section{std::string(section), {}});
    return _sections.back();
}

bool ConfigFile::set_value(std::string_view section, std::string_view key, Var value) {
    // Checked before section_for runs, so a refused key doesn't leave an empty section behind.
    if (!valid_section(section) || !valid_key(key)) {
        // The views need not end in a zero byte, hence the explicit lengths.
        log_warning(format("ConfigFile: cannot store key '%.*s' in section '%.*s'", static_cast<int>(key.size()),
                           key.data(), static_cast<int>(section.size()), section.data()));
        return false;
    }
    section_for(section).entries.set(key, std::move(value));
    return true;
}

Var ConfigFile::get_value(std::string_view section, std::string_view key, const Var& fallback) const {
    const Section* s = find(section);
    if (!s) return fallback;
    const Var* v = s->entries.find(key);
    // Only absence selects the fallback; the type of a stored value is not compared with the
    // fallback's.
    return v ? *v : fallback;
}

bool ConfigFile::has_section(std::string_view section) const {
    return find(section) != nullptr;
}

bool ConfigFile::has_section_key(std::string_view section, std::string_view key) const {
    const Section* s = find(section);
    return s && s->entries.has(key);
}

bool ConfigFile::erase_section_key(std::string_view section, std::string_view key) {
    // Only the entry goes. A section emptied this way still exists, and to_text still writes its
    // header.
    for (Section& s : _sections)
        if (s.name == section) return s.entries.erase(key);
    return false;
}

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> out;
    out.reserve(_sections.size());
    for (const Section& s : _sections) out.push_back(s.name);
    return out;
}

std::vector<std::string> ConfigFile::section_keys(std::string_view section) const {
    const Section* s = find(section);
    return s ? s->entries.keys() : std::vector<std::string>{};
}

void ConfigFile::clear() {
    _sections.clear();
}

bool ConfigFile::parse(std::string_view text) {
    clear();
    // Editors on some systems start a UTF-8 file with a byte-order mark; left
    // in, it would make the first section header unreadable.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    bool clean = true;
    std::string current;
    int line_no = 0;
    // Marks the whole parse as not clean and logs at most the first 80 bytes of the line.
    auto skip = [&](const char* why, std::string_view line) {
        clean = false;
        log_warning(format("ConfigFile: %s line %d skipped (%s): %.*s", _source.c_str(), line_no, why,
                           static_cast<int>(std::min<size_t>(line.size(), 80)), line.data()));
    };
    size_t pos = 0;
    // The last line may lack a newline: `end` is then the text size and `pos` becomes size + 1,
    // which ends the loop. Empty text passes through once as a blank line.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        // Trimming also removes the '\r' that CRLF files leave before each '\n'.
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++line_no;
        // Comments are recognised only at the start of a line. In `fps_cap = 60 ; note` the tail
        // belongs to the value, which then does not parse.
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            std::string_view name =
                line.back() == ']' && line.size() >= 2 ? trim(line.substr(1, line.size() - 2)) : std::string_view{};
            // "[]" needs the separate empty test, since valid_section accepts the empty name for
            // entries above the first header.
            if (line.back() != ']' || name.empty() || !valid_section(name)) {
                skip("bad section header", line);
                continue;
            }
            current = std::string(name);
            // Creating the section right away keeps a header without entries, and a repeated
            // header continues the section it named before.
            section_for(current);
            continue;
        }
        // The first '=' separates, so later ones belong to the value: `k = "a=b"` has the key `k`.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            skip("no '='", line);
            continue;
        }
        std::string_view key = trim(line.substr(0, eq));
        if (!valid_key(key)) {
            skip("bad key", line);
            continue;
        }
        std::optional<Var> value = decode_value(line.substr(eq + 1));
        if (!value) {
            skip("value does not parse", line);
            continue;
        }
        section_for(current).entries.set(key, std::move(*value));
    }
    return clean;
}

std::string ConfigFile::to_text() const {
    std::string out;
    for (const Section& s : _sections) {
        if (!s.name.empty()) {
            // A blank line goes between sections but not at the top of the text.
            if (!out.empty()) out += '\n';
            out += '[';
            out += s.name;
            out += "]\n";
        }
        for (const auto& [key, value] : s.entries) {
            out += key;
            out += " = ";
            out += encode_value(value);
            out += '\n';
        }
    }
    return out;
}

bool ConfigFile::load(const std::filesystem::path& path) {
    // Cleared before reading, so a failed read doesn't leave the previous contents in place.
    clear();
    std::optional<std::string> text = read_file(path);
    if (!text) return false;
    // Lets the warnings from parse name the file.
    _source = path.string();
    bool clean = parse(*text);
    _source = "config";
    return clean;
}

bool ConfigFile::save(const std::filesystem::path& path) const {
    return write_file_atomic(path, to_text());
}

}  // namespace fw
