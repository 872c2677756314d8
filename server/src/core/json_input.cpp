/*
 * Turns text from outside into JSON values and typed fields, throwing a bad_request when parsing
 * or reading fails. parse_json and parse_object handle the whole body; the get_ readers then find
 * one field through a shared helper, check it and return a plain value. The need_ readers test
 * presence first and leave the rest to their get_ partner.
 */
#include "core/json_input.hpp"

#include <cmath>

#include "core/api_error.hpp"
#include "engine/data/var.hpp"

namespace fw::server {

Json parse_json(std::string_view text, int max_depth) {
    // Depth is checked on the raw text, before the parser builds any nested values.
    if (!json_depth_within(text, max_depth)) throw bad_request("JSON nests deeper than " + std::to_string(max_depth));
    // The last argument turns off the parser's exceptions, so a failed parse comes back as a
    // discarded value and must be tested before use.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) throw bad_request("body is not valid JSON");
    return j;
}

Json parse_object(std::string_view text, int max_depth) {
    // A body of nothing but blanks counts as {} too.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
    Json j = parse_json(text, max_depth);
    if (!j.is_object()) throw bad_request("body must be a JSON object");
    return j;
}

namespace {
// An absent field, a null one and a parent that is not an object all give nullptr. The result
// points into obj, so it lasts only while obj lives unchanged.
const Json* field(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}
}  // namespace

std::string get_string(const Json& obj, const char* key, size_t max_len, const std::string& def) {
    const Json* v = field(obj, key);
    if (!v) return def;
    if (!v->is_string()) throw bad_request(std::string("\"") + key + "\" must be a text");
    const auto& s = v->get_ref<const std::string&>();
    // The length is in bytes: "é" in UTF-8 counts as two.
    if (s.size() > max_len) throw bad_request(std::string("\"") + key + "\" is longer than " + std::to_string(max_len));
    return s;
}

std::string need_string(const Json& obj, const char* key, size_t max_len) {
    // An empty text is present and passes.
    if (!field(obj, key)) throw bad_request(std::string("\"") + key + "\" is missing");
    return get_string(obj, key, max_len);
}

int64_t get_int(const Json& obj, const char* key, int64_t lo, int64_t hi, int64_t def) {
    const Json* v = field(obj, key);
    if (!v) return def;
    int64_t n = 0;
    if (v->is_number_integer()) {
        // Without this test 9223372036854775808 would turn negative in the conversion and could
        // pass the range check.
        if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            throw bad_request(std::string("\"") + key + "\" is out of range");
        n = v->get<int64_t>();
    } else if (v->is_number_float()) {
        double d = v->get<double>();
        // 3.0 is taken as 3, while 2.5 is refused. The limit of 9.0e18 stays below 2^63, where the
        // cast to int64_t would become undefined.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9.0e18 || d > 9.0e18)
            throw bad_request(std::string("\"") + key + "\" must be a whole number");
        n = static_cast<int64_t>(d);
    } else {
        throw bad_request(std::string("\"") + key + "\" must be a number");
    }
    if (n < lo || n > hi)
        throw bad_request(std::string("\"") + key + "\" must be from " + std::to_string(lo) + " to " +
                          std::to_string(hi));
    return n;
}

int64_t need_int(const Json& obj, const char* key, int64_t lo, int64_t hi) {
    if (!field(obj, key)) throw bad_request(std::string("\"") + key + "\" is missing");
    return get_int(obj, key, lo, hi, 0);
}

double get_number(const Json& obj, const char* key, double lo, double hi, double def) {
    const Json* v = field(obj, key);
    if (!v) return def;
    if (!v->is_number()) throw bad_request(std::string("\"") + key + "\" must be a number");
    double d = v->get<double>();
    // NaN compares false with both limits, so only isfinite stops it.
    if (!std::isfinite(d) || d < lo || d > hi) throw bad_request(std::string("\"") + key + "\" is out of range");
    return d;
}

bool get_bool(const Json& obj, const char* key, bool def) {
    const Json* v = field(obj, key);
    if (!v) return def;
    if (!v->is_boolean()) throw bad_request(std::string("\"") + key + "\" must be true or false");
    return v->get<bool>();
}

bool is_plain_name(std::string_view s, size_t max_len) {
    if (s.empty() || s.size() > max_len) return false;
    for (char c : s) {
        // Plain ASCII ranges refuse each byte of a multi-byte UTF-8 character, whatever the
        // locale.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace fw::server
