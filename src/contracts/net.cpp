/*
 * Converts the co-op input and snapshot records to and from their transport forms. Input becomes a
 * small dictionary, with direction and position rounded to coarse steps. A snapshot packs each
 * enemy into a flat run of integers through add_entity, and to_bytes then writes that list with
 * the other fields as a compressed map. from_bytes reverses this and gives up on the first read
 * that fails, while a readable value of the wrong type leaves its field at the default.
 */
#include "contracts/net.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/data/gzip.hpp"
#include "engine/data/value_codec.hpp"

namespace fw {

namespace {
// With step 0.01, 0.1234 becomes 12.34 steps, rounds to 12 and returns about 0.12. Infinities and
// NaN pass through unchanged.
double snap(double v, double step) {
    return std::isfinite(v) ? std::round(v / step) * step : v;
}
double number(const Var& d, std::string_view key, double fallback) {
    const Var& v = d.get(key);
    return v.is_number() ? v.as_real() : fallback;
}
}  // namespace

// --- NetInput ---------------------------------------------------------------------

Var NetInput::to_dict() const {
    return Var::dict({{"t", tick},
                      {"x", snap(dir.x, 0.01)},
                      {"y", snap(dir.y, 0.01)},
                      {"s", skill},
                      {"c", choice},
                      {"px", snap(pos.x, 0.1)},
                      {"py", snap(pos.y, 0.1)},
                      {"m", max_hp}});
}

NetInput NetInput::from_dict(const Var& d) {
    NetInput in;
    if (!d.is_dict()) return in;
    in.tick = saturating_trunc(number(d, "t", 0.0));
    in.dir = {number(d, "x", 0.0), number(d, "y", 0.0)};
    in.skill = d.get("s").as_bool(false);
    // An absent choice must give -1, because 0 is a number a client can send.
    in.choice = d.get("c").is_number() ? saturating_trunc(d.get("c").as_real()) : -1;
    in.pos = {number(d, "px", 0.0), number(d, "py", 0.0)};
    in.max_hp = number(d, "m", 0.0);
    return in;
}

// --- NetSnapshot ------------------------------------------------------------------

int32_t NetSnapshot::q(double v) {
    // 10.13 gives 40.52 and is stored as 41, which uq turns back into 10.25.
    const double s = v * Q;
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(s)) return 0;
    constexpr double LO = std::numeric_limits<int32_t>::min();
    constexpr double HI = std::numeric_limits<int32_t>::max();
    // std::round rounds halves away from zero.
    return static_cast<int32_t>(std::clamp(std::round(s), LO, HI));
}

int NetSnapshot::hp_byte(double hp, double max_hp) {
    // Written as a negated test so that a NaN maximum is caught too.
    if (!(max_hp > 0.0) || !std::isfinite(max_hp)) return 255;
    // 30 of 100 gives 76.5, cut to 76; anything below 1 is raised to 1.
    const double r = hp / max_hp * 255.0;
    if (std::isnan(r)) return 1;
    return static_cast<int>(std::clamp(std::trunc(r), 1.0, 255.0));
}

void NetSnapshot::add_entity(int32_t id, int32_t def_index, Vec2 pos, double hp, double max_hp, int flags) {
    entities.push_back(id);
    entities.push_back(def_index);
    entities.push_back(q(pos.x));
    entities.push_back(q(pos.y));
    // Health byte 76 with flags 3 packs to 19459; shifting right by 8 gives 76 back. The mask
    // keeps larger flags out of the health bits.
    entities.push_back(hp_byte(hp, max_hp) * 256 + (flags & 255));
}

std::string NetSnapshot::to_bytes() const {
    ValueWriter w;
    w.reserve(entities.size() * 4 + 512);
    // The count must equal the number of key and value pairs written below, since the reader loops
    // exactly that often.
    w.map(5);
    w.key("t");
    w.integer(tick);
    w.key("p");
    w.value(players);
    w.key("e");
    w.int32_list(entities);
    w.key("ev");
    w.value(events);
    w.key("r");
    w.value(run);
    return gzip_compress(w.bytes());
}

std::optional<NetSnapshot> NetSnapshot::from_bytes(std::string_view bytes) {
    auto raw = gzip_decompress(bytes, MAX_BYTES);
    if (!raw) return std::nullopt;
    ValueReader r(*raw);
    size_t n = 0;
    if (!r.read_map(n)) return std::nullopt;
    NetSnapshot snap;
    std::string key;
    for (size_t i = 0; i < n; ++i) {
        if (!r.read_key(key)) return std::nullopt;
        if (key == "e" && r.peek() == ValueTag::INT32_LIST) {
            if (!r.read_int32_list(snap.entities)) return std::nullopt;
            continue;
        }
        // Unknown keys have their value read as well, otherwise the next read_key would start in
        // the middle of it.
        Var v;
        if (!r.read_value(v)) return std::nullopt;
        if (key == "t" && v.is_number()) {
            snap.tick = v.as_int();
        } else if (key == "p" && v.is_array()) {
            snap.players = v;
        } else if (key == "ev" && v.is_array()) {
            snap.events = v;
        } else if (key == "r" && v.is_dict()) {
            snap.run = v;
        }
    }
    // Bytes left over after the map reject the whole snapshot.
    if (!r.ok() || !r.at_end()) return std::nullopt;
    // 12 integers are cut to 10, so the unchecked entity accessors only meet full records.
    snap.entities.resize(snap.entities.size() - snap.entities.size() % STRIDE);
    return snap;
}

}  // namespace fw
