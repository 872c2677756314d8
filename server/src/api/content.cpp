#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/context.hpp"
#include "core/api_error.hpp"
#include "core/json_input.hpp"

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

bool Content::load_clan_tiers(const std::string& root, std::string* error) {
    // Amounts a chest may hold: a typo in the file must not hand out millions.
    constexpr int64_t MAX_TARGET = 1'000'000'000;
    constexpr int64_t MAX_AMOUNT = 100'000;
    _clan_tiers.clear();
    std::string path = root + "/data/server/clan_tiers.json", text;
    if (!read_small_file(path, text) || text.size() > MAX_CONTENT_FILE) {
        *error = "cannot read " + path;
        return false;
    }
    Json j = Json::parse(text, nullptr, false);
    if (!j.is_array() || j.empty()) {
        *error = path + " is not a JSON array of tiers";
        return false;
    }
    auto whole = [](const Json& o, const char* key, int64_t max) {
        if (!o.contains(key)) return int64_t{0};
        const Json& v = o[key];
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > max) return int64_t{-1};
        return v.get<int64_t>();
    };
    std::vector<ClanTier> tiers;
    for (const Json& t : j) {
        ClanTier tier;
        const bool shaped = t.is_object() && t.contains("reward") && t["reward"].is_object();
        if (shaped) {
            tier.tier = whole(t, "tier", 1000);
            tier.kills = whole(t, "kills", MAX_TARGET);
            tier.seeds = whole(t, "seeds", MAX_TARGET);
            tier.reward = Json::object();
            for (const char* key : {"gems", "gold"}) {
                int64_t n = whole(t["reward"], key, MAX_AMOUNT);
                if (n < 0) tier.tier = -1;
                if (n > 0) tier.reward[key] = n;
            }
            if (t["reward"].contains("cosmetic")) {
                const Json& c = t["reward"]["cosmetic"];
                if (!c.is_string() || !is_plain_name(c.get<std::string>(), 64))
                    tier.tier = -1;
                else
                    tier.reward["cosmetic"] = c;
            }
        }
        if (!shaped || tier.tier <= 0 || tier.kills < 0 || tier.seeds < 0 ||
            (!tiers.empty() && tier.tier <= tiers.back().tier)) {
            *error = path +
                     ": every tier needs a rising \"tier\" number, whole \"kills\" and \"seeds\" and a"
                     " \"reward\" of whole gems and gold and a cosmetic id";
            return false;
        }
        tiers.push_back(std::move(tier));
    }
    _clan_tiers = std::move(tiers);
    return true;
}

bool Content::load_run_ids(const std::string& root, std::string* error) {
    _maps.clear();
    _heroes.clear();
    const std::string maps_path = root + "/data/modes/maps.json";
    std::string text;
    if (!read_small_file(maps_path, text)) {
        *error = "cannot read " + maps_path;
        return false;
    }
    Json maps = Json::parse(text, nullptr, false);
    if (!maps.is_array()) {
        *error = maps_path + " is not a JSON array";
        return false;
    }
    for (const Json& m : maps)
        if (m.is_object() && m.contains("id") && m["id"].is_string()) _maps.insert(m["id"].get<std::string>());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/data/heroes", ec)) {
        if (entry.path().extension() != ".json" || !read_small_file(entry.path().string(), text)) continue;
        Json hero = Json::parse(text, nullptr, false);
        if (hero.is_object() && hero.contains("id") && hero["id"].is_string())
            _heroes.insert(hero["id"].get<std::string>());
    }
    if (_heroes.empty()) {
        *error = "no heroes under " + root + "/data/heroes";
        _maps.clear();
        return false;
    }
    return true;
}

std::string Content::remote_config_fault(const Json& cfg) {
    if (!cfg.is_object()) return "not a JSON object";
    if (!cfg.contains("flags") || !cfg["flags"].is_object()) return "\"flags\" must be an object";
    for (const auto& [name, value] : cfg["flags"].items()) {
        if (!is_plain_name(name, 64)) return "flag name \"" + name + "\" is not a plain name";
        if (!value.is_boolean()) return "flag " + name + " must be true or false";
    }
    if (cfg.contains("ttl")) {
        const Json& t = cfg["ttl"];
        if (!t.is_number() || t.get<double>() < 1.0 || t.get<double>() > 7 * 86400.0)
            return "\"ttl\" must be seconds from 1 to 604800";
    }
    if (cfg.contains("min_client")) {
        const Json& m = cfg["min_client"];
        if (!m.is_number_integer() || m.get<int64_t>() < 0) return "\"min_client\" must be a whole number from 0";
    }
    if (cfg.contains("maintenance")) {
        const Json& m = cfg["maintenance"];
        if (!m.is_object() || !m.contains("active") || !m["active"].is_boolean())
            return "\"maintenance\" must be an object with a boolean \"active\"";
        if (m.contains("message")) {
            if (!m["message"].is_string()) return "the maintenance \"message\" must be a text";
            size_t chars = 0;
            for (unsigned char c : m["message"].get<std::string>()) chars += (c & 0xC0) != 0x80;
            if (chars > 300) return "the maintenance \"message\" is longer than 300 characters";
        }
    }
    if (cfg.contains("store_url")) {
        const Json& u = cfg["store_url"];
        const std::string url = u.is_string() ? u.get<std::string>() : std::string();
        bool clean = url.rfind("https://", 0) == 0 && url.size() > 8 && url.size() <= 2048;
        for (char c : url) clean = clean && static_cast<unsigned char>(c) > ' ' && c != 0x7f;
        if (!clean) return "\"store_url\" must be an https address";
    }
    return {};
}

Json Content::remote_config(const std::string& data_dir, std::string* error) const {
    namespace fs = std::filesystem;
    const std::string path = data_dir + "/remote_config.json";
    const Json fallback = {{"flags", Json::object()}};
    RemoteCache& cache = *_remote;
    std::lock_guard lock(cache.mutex);
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    const int64_t stamp = ec ? -1 : static_cast<int64_t>(time.time_since_epoch().count());
    const int64_t size = ec ? -1 : static_cast<int64_t>(fs::file_size(path, ec));
    if (ec) {
        // No file: nothing to serve but the defaults.
        cache.path = path;
        cache.stamp = cache.size = -1;
        cache.good = nullptr;
        return fallback;
    }
    const bool unchanged = cache.path == path && cache.stamp == stamp && cache.size == size;
    if (!unchanged) {
        cache.path = path;
        cache.stamp = stamp;
        cache.size = size;
        std::string text;
        std::string fault;
        if (size > static_cast<int64_t>(MAX_CONTENT_FILE)) {
            fault = "larger than 1 MiB";
        } else if (!read_small_file(path, text)) {
            fault = "cannot be read";
        } else {
            try {
                Json j = parse_json(text);
                fault = remote_config_fault(j);
                if (fault.empty()) cache.good = std::move(j);
            } catch (const ApiError& e) {
                fault = e.what();
            }
        }
        if (!fault.empty()) *error = path + ": " + fault + (cache.good.is_null() ? "" : "; the last good one stays");
    }
    return cache.good.is_null() ? fallback : cache.good;
}

}  // namespace fw::server
