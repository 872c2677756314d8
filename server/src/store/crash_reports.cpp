/*
 * Groups crash reports that look alike and deletes old ones. crash_groups reads reports oldest
 * first, has crash_fingerprint reduce each body to a key and its display parts, and gathers them
 * in maps under that key. The reading order matters, because the first and last times and the
 * newest log are taken from it.
 */
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "store/store.hpp"

namespace fw::server {
namespace {

std::string text_of(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The first `n` code points of a text.
std::string prefix_chars(const std::string& s, size_t n) {
    size_t count = 0, i = 0;
    for (; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a code point, so only the others are counted.
        // Stopping at the start of code point n + 1 never cuts a character in half.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n) break;
            ++count;
        }
    }
    return s.substr(0, i);
}

}  // namespace

std::string Store::crash_fingerprint(const std::string& body_json, CrashGroup* parts) {
    // A body that does not parse gives a discarded value instead of an exception. Like any
    // non-object it ends up with the fingerprint "||", so such reports form one group.
    const nlohmann::json j = nlohmann::json::parse(body_json, nullptr, false);
    const std::string kind = j.is_object() ? text_of(j, "kind") : std::string();
    const std::string message = j.is_object() ? prefix_chars(text_of(j, "message"), 120) : std::string();
    const std::string stack = j.is_object() ? text_of(j, "stack") : std::string();
    // Without a newline, find returns npos and the whole stack is taken.
    const std::string head = stack.substr(0, stack.find('\n'));
    if (parts) {
        parts->kind = kind;
        parts->message = message;
        parts->stack_head = head;
        parts->log_tail = j.is_object() ? text_of(j, "log") : std::string();
    }
    return kind + "|" + message + "|" + head;
}

int64_t Store::prune_crash_reports(int64_t before_ms) {
    auto conn = _pool.lease();
    return conn->exec("DELETE FROM crash_reports WHERE received < $1", {before_ms}).affected;
}

std::vector<CrashGroup> Store::crash_groups(int64_t since_ms) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT user_id, received, body FROM crash_reports WHERE received >= $1 ORDER BY received, id",
                        {since_ms});
    std::map<std::string, CrashGroup> groups;
    std::map<std::string, std::set<std::string>> players;
    for (size_t i = 0; i < r.size(); ++i) {
        CrashGroup parts;
        const std::string print = crash_fingerprint(r.text(i, 2), &parts);
        CrashGroup& g = groups[print];
        // A count of 0 means the map has just made this group.
        if (g.count == 0) {
            g = parts;
            g.fingerprint = print;
            g.first = r.integer(i, 1);
        }
        // Later reports replace the log tail, but an empty one does not erase it.
        if (!parts.log_tail.empty()) g.log_tail = parts.log_tail;
        ++g.count;
        g.last = r.integer(i, 1);
        players[print].insert(r.text(i, 0));
    }
    std::vector<CrashGroup> out;
    for (auto& [print, g] : groups) {
        g.players = static_cast<int64_t>(players[print].size());
        out.push_back(std::move(g));
    }
    // Most frequent first, then the most recently seen.
    std::stable_sort(out.begin(), out.end(), [](const CrashGroup& a, const CrashGroup& b) {
        return a.count != b.count ? a.count > b.count : a.last > b.last;
    });
    return out;
}

}  // namespace fw::server
