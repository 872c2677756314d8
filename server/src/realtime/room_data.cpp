/*
 * Reads a flat match_data object in one forward pass, without allocating a tree. A cursor class
 * supplies the tokens, and read_room_data checks each key's value against its limit and marks it
 * as seen. The first thing it does not accept ends the pass with no result.
 */
#include "realtime/room_data.hpp"

#include <utility>

namespace fw::server {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The cursor only moves forward, and a failed read may leave it inside a token, so a caller gives
// up rather than trying another reading.
class Reader {
public:
    explicit Reader(std::string_view t) : _t(t) {}
    void skip_space() {
        while (_at < _t.size() && is_space(_t[_at])) ++_at;
    }
    bool take(char c) {
        skip_space();
        if (_at >= _t.size() || _t[_at] != c) return false;
        ++_at;
        return true;
    }
    bool at_end() {
        skip_space();
        return _at == _t.size();
    }
    char peek() {
        skip_space();
        return _at < _t.size() ? _t[_at] : '\0';
    }
    // A string of printable ASCII without escapes; false for any other.
    bool plain_string(std::string_view& out) {
        if (!take('"')) return false;
        const size_t from = _at;
        while (_at < _t.size()) {
            const auto c = static_cast<unsigned char>(_t[_at]);
            if (c == '"') {
                out = _t.substr(from, _at - from);
                ++_at;
                return true;
            }
            // Refusing escapes means the raw characters are already the decoded value, so a view
            // of the text can be returned without copying.
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
            ++_at;
        }
        return false;
    }
    // A whole number without sign, fraction or exponent, up to 9 digits.
    bool small_whole(int64_t& out) {
        skip_space();
        const size_t from = _at;
        int64_t v = 0;
        while (_at < _t.size() && _t[_at] >= '0' && _t[_at] <= '9' && _at - from < 10) v = v * 10 + (_t[_at++] - '0');
        const size_t digits = _at - from;
        // The loop stops after ten digits, which int64_t holds, so 1234567890 is refused by length
        // without overflowing. 07 is refused because JSON has no leading zeros.
        if (digits == 0 || digits > 9 || (digits > 1 && _t[from] == '0')) return false;
        if (_at < _t.size() && (_t[_at] == '.' || _t[_at] == 'e' || _t[_at] == 'E')) return false;
        out = v;
        return true;
    }

private:
    std::string_view _t;
    size_t _at = 0;
};

}  // namespace

// The views in the result point into `text`, which must outlive them.
std::optional<RoomData> read_room_data(std::string_view text, size_t max_b64) {
    Reader r(text);
    if (!r.take('{')) return std::nullopt;
    RoomData d;
    bool op = false, match = false, code = false, data = false;
    if (r.peek() != '}') {
        do {
            std::string_view key;
            // A trailing comma fails here, as the loop then expects another key and finds the
            // brace.
            if (!r.plain_string(key) || !r.take(':')) return std::nullopt;
            // A repeated key of ours is left to the full parse's own rule.
            auto once = [](bool& seen) { return !std::exchange(seen, true); };
            if (key == "op") {
                std::string_view v;
                if (!once(op) || !r.plain_string(v) || v != "match_data") return std::nullopt;
            } else if (key == "match_id") {
                if (!once(match) || !r.plain_string(d.match_id) || d.match_id.size() > 64) return std::nullopt;
            } else if (key == "op_code") {
                if (!once(code) || !r.small_whole(d.op_code) || d.op_code > 255) return std::nullopt;
            } else if (key == "data_b64") {
                if (!once(data) || !r.plain_string(d.data_b64) || d.data_b64.size() > max_b64) return std::nullopt;
            } else if (key == "cid") {
                std::string_view v;
                // The optional itself serves as the seen mark, so a second cid is refused.
                if (d.cid || !r.plain_string(v) || v.size() > 32) return std::nullopt;
                d.cid = v;
            } else {
                // Keys the relay does not read: a plain text or number only.
                std::string_view v;
                int64_t n = 0;
                // The first character picks the reader; an object, array, true, null or negative
                // number fails as a number with no digits.
                if (r.peek() == '"' ? !r.plain_string(v) : !r.small_whole(n)) return std::nullopt;
            }
        } while (r.take(','));
    }
    if (!r.take('}') || !r.at_end()) return std::nullopt;
    // An empty object gets this far and is refused here.
    if (!op || !match || !code || !data) return std::nullopt;
    return d;
}

}  // namespace fw::server
