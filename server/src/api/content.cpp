#include <fstream>
#include <sstream>

#include "api/context.hpp"
#include "core/api_error.hpp"

namespace fw::server {
namespace {

constexpr size_t MAX_CONTENT_FILE = 1 << 20;

bool read_small_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

bool Content::load_mutators(const std::string& root, std::string* error) {
    _mutators.clear();
    std::string path = root + "/data/modes/mutators.json", text;
    if (!read_small_file(path, text)) {
        *error = "cannot read " + path;
        return false;
    }
    Json j = Json::parse(text, nullptr, false);
    if (!j.is_array()) {
        *error = path + " is not a JSON array";
        return false;
    }
    // The same order the game reads them in, so that position (seed mod
    // count) names the same mutator on both sides.
    for (const Json& m : j)
        if (m.is_object() && m.contains("id") && m["id"].is_string() && !m["id"].get<std::string>().empty())
            _mutators.push_back(m["id"].get<std::string>());
    return true;
}

Json Content::remote_config(const std::string& data_dir, std::string* error) const {
    std::string path = data_dir + "/remote_config.json", text;
    Json fallback = {{"flags", Json::object()}};
    if (!read_small_file(path, text)) return fallback;
    if (text.size() > MAX_CONTENT_FILE) {
        *error = path + " is larger than 1 MiB";
        return fallback;
    }
    try {
        Json j = parse_json(text);
        if (!j.is_object()) {
            *error = path + " is not a JSON object";
            return fallback;
        }
        if (!j.contains("flags")) j["flags"] = Json::object();
        return j;
    } catch (const ApiError& e) {
        *error = path + ": " + e.what();
        return fallback;
    }
}

}  // namespace fw::server
