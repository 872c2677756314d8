#pragma once
// The co-op messages: their codes, a client's input report and the host's
// snapshot of the run for one client, with their text and byte forms.
//
// Everything here reads bytes and texts that another machine wrote: readers
// take defaults for what is missing or mistyped and never trust a length.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"

namespace fw {

// Message codes of the room transport. 9 (the roster) and 41 (environment
// objects) belong to others.
namespace NetOp {
inline constexpr int64_t INPUT = 1;            // client -> host: NetInput as JSON text
inline constexpr int64_t SNAPSHOT = 2;         // host -> one client: NetSnapshot bytes
inline constexpr int64_t EVENT = 3;            // client -> host: {"hits": [[id, amount, crit], ...]}
inline constexpr int64_t LEVELUP_CHOICES = 4;  // any: {"choosing": flag}
inline constexpr int64_t START = 5;            // host -> all: {"players", "seed"}
inline constexpr int64_t END = 6;              // host -> all: {"outcome"}
inline constexpr int64_t CHAT = 7;             // any: {"emote"}
inline constexpr int64_t PING = 8;             // declared; unused
inline constexpr int64_t ROSTER = 9;           // server -> all
}  // namespace NetOp

// Peer ids travel in one byte.
inline constexpr int64_t MAX_PEER_ID = 255;

// A client's report of its hero, sent every second client tick.
struct NetInput {
    // Positions beyond this many pixels from the origin are no place a hero can
    // walk to; the host clamps reports to it so quantising stays in range.
    static constexpr double WORLD_EXTENT = 1.0e6;

    int64_t tick = 0;
    Vec2 dir;
    bool skill = false;
    int64_t choice = -1;
    Vec2 pos;
    double max_hp = 0.0;

    // {"t", "x", "y", "s", "c", "px", "py", "m"}; the direction snapped to
    // 0.01, the position to 0.1.
    Var to_dict() const;
    // Missing or mistyped keys take their defaults. Numbers are taken as they
    // are, non-finite ones included: the host decides what to keep.
    static NetInput from_dict(const Var& d);
};

// The host's picture of the run for one client.
struct NetSnapshot {
    static constexpr double Q = 4.0;  // quantisation steps per pixel
    static constexpr int STRIDE = 5;  // integers per entity
    // Largest decompressed snapshot a reader accepts.
    static constexpr size_t MAX_BYTES = size_t{1} << 20;

    int64_t tick = 0;
    Var players = Var::array();     // {"peer", "qx", "qy", "hp", "max_hp", "flags", "dir"}
    std::vector<int32_t> entities;  // STRIDE integers per enemy
    Var events = Var::array();      // {"t": "kill", "x", "y"}
    Var run = Var::dict();          // run counters

    // The nearest whole number to v * Q, halves away from zero; saturates at
    // the ends of int32, NaN gives 0.
    static int32_t q(double v);
    static double uq(int64_t n) { return static_cast<double>(n) / Q; }

    // hp byte: hp / max_hp * 255, whole, clamped to [1, 255]; 255 when the
    // maximum is not above 0 (nothing to divide by). flags: the low 8 bits.
    static int hp_byte(double hp, double max_hp);
    void add_entity(int32_t id, int32_t def_index, Vec2 pos, double hp, double max_hp, int flags);
    // The fields of entity i (i < entity_count()).
    size_t entity_count() const { return entities.size() / STRIDE; }
    int32_t entity_id(size_t i) const { return entities[i * STRIDE]; }
    int32_t entity_def(size_t i) const { return entities[i * STRIDE + 1]; }
    Vec2 entity_pos(size_t i) const { return {uq(entities[i * STRIDE + 2]), uq(entities[i * STRIDE + 3])}; }
    int entity_hp_byte(size_t i) const { return (entities[i * STRIDE + 4] >> 8) & 255; }
    int entity_flags(size_t i) const { return entities[i * STRIDE + 4] & 255; }

    // The map {"t", "p", "e", "ev", "r"} in the value codec, gzip-compressed.
    std::string to_bytes() const;
    // None when the bytes are not gzip, inflate beyond MAX_BYTES or do not
    // decode. Missing or mistyped keys give tick 0, empty lists and an empty
    // record; a list of entities that is not a whole number of STRIDE loses
    // its tail.
    static std::optional<NetSnapshot> from_bytes(std::string_view bytes);
};

}  // namespace fw
