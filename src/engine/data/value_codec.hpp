#pragma once
// A compact, self-describing byte form of values: null, flag, whole number,
// real, text, list, record and a packed list of 32-bit whole numbers. Every
// value starts with a one-byte tag, so a reader needs no schema and each kind
// comes back as the kind it was written (a whole number stays whole, a packed
// list stays packed when read with `read_int32_list`).
//
// Layout: whole numbers are zig-zag varints; reals are 8 bytes of IEEE 754,
// little-endian; texts and record keys are a varint length and UTF-8 bytes;
// lists and records a varint count and their items (records as key, value
// pairs); packed lists a varint count and then the values as four byte planes
// (every value's lowest byte, then every second byte, ...), which keeps the
// mostly-zero high bytes together for the compressor.
//
// Bytes may come from anyone: the reader checks every length and count
// against what is left before it reserves or copies, and refuses nesting
// deeper than its limit. A failed read leaves the reader failed; nothing it
// returned before is trusted by callers that check `ok()` at the end.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/var.hpp"

namespace fw {

enum class ValueTag : uint8_t {
    NIL = 0,
    FLAG_FALSE = 1,
    FLAG_TRUE = 2,
    INT = 3,
    REAL = 4,
    TEXT = 5,
    LIST = 6,
    MAP = 7,
    INT32_LIST = 8
};

class ValueWriter {
public:
    // Records nested deeper than this are written as null.
    static constexpr int MAX_DEPTH = 64;

    void null();
    void flag(bool b);
    void integer(int64_t i);
    void real(double d);
    void text(std::string_view s);
    // Headers: `n` values (a list) or `n` key/value pairs (a record) follow.
    void list(size_t n);
    void map(size_t n);
    // A record's key, written before its value.
    void key(std::string_view k);
    void int32_list(std::span<const int32_t> values);
    // Any value; lists and records recursively.
    void value(const Var& v);

    const std::string& bytes() const { return _out; }
    std::string take() { return std::move(_out); }
    void clear() { _out.clear(); }
    void reserve(size_t n) { _out.reserve(n); }

private:
    void _varint(uint64_t v);
    void _value(const Var& v, int depth);
    std::string _out;
};

class ValueReader {
public:
    static constexpr int MAX_DEPTH = 64;

    explicit ValueReader(std::string_view bytes) : _in(bytes) {}

    bool ok() const { return !_failed; }
    bool at_end() const { return _pos >= _in.size(); }
    // The tag of the next value; NIL (and failed) at the end.
    ValueTag peek();

    // Each reads one value of its kind and fails on any other.
    bool read_map(size_t& count);
    bool read_list(size_t& count);
    bool read_key(std::string& key);
    bool read_int32_list(std::vector<int32_t>& out);
    // Any value: a packed list becomes a list of whole numbers.
    bool read_value(Var& out);
    // Passes over one value of any kind.
    bool skip();

private:
    bool _fail();
    bool _varint(uint64_t& v);
    bool _count(size_t& n, size_t min_item_bytes);
    bool _text(std::string& s);
    bool _value(Var& out, int depth);
    bool _skip(int depth);

    std::string_view _in;
    size_t _pos = 0;
    bool _failed = false;
};

// Whole-value helpers.
std::string encode_value(const Var& v);
// Null (and `ok` false) when the bytes are not exactly one value.
Var decode_value(std::string_view bytes, bool* ok = nullptr);

}  // namespace fw
