#pragma once
// Reading JSON from outside: bounded nesting, valid UTF-8 (the parser
// refuses anything else), and typed field readers that answer a wrong or
// missing field with a bad_request naming it.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace fw::server {

using Json = nlohmann::json;

constexpr int MAX_JSON_DEPTH = 32;

// Parses text as JSON; bad_request for text that is not JSON, nests deeper
// than max_depth or is not valid UTF-8.
Json parse_json(std::string_view text, int max_depth = MAX_JSON_DEPTH);
// As parse_json, and the value must be an object ("" counts as {}).
Json parse_object(std::string_view text, int max_depth = MAX_JSON_DEPTH);

// Field readers: `def` when the field is absent or null; bad_request when it
// has the wrong type or is out of range.
std::string get_string(const Json& obj, const char* key, size_t max_len, const std::string& def = "");
std::string need_string(const Json& obj, const char* key, size_t max_len);
int64_t get_int(const Json& obj, const char* key, int64_t lo, int64_t hi, int64_t def);
int64_t need_int(const Json& obj, const char* key, int64_t lo, int64_t hi);
double get_number(const Json& obj, const char* key, double lo, double hi, double def);
bool get_bool(const Json& obj, const char* key, bool def);

// Texts from outside that become names or ids: 1..max_len characters of
// letters, digits and "_", "-", ".".
bool is_plain_name(std::string_view s, size_t max_len);

}  // namespace fw::server
