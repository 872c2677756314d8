/*
 * Writes values as tagged bytes and reads them back. The writer appends to one string; a list or
 * record is a header with a count, after which its items must follow in exactly that number. The
 * reader moves a position through a view of the input, so the bytes must outlive it. Its first
 * failure is final: the position jumps to the end and later reads fail too, which lets a caller
 * make several reads and check once. Whole-value calls recurse on both sides under a depth limit.
 */
#include "engine/data/value_codec.hpp"

#include <bit>
#include <cstring>

namespace fw {

namespace {
// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The right shift by 63 gives all ones for a negative number, which flips
// the other bits.
constexpr uint64_t zigzag(int64_t i) {
    return (static_cast<uint64_t>(i) << 1) ^ static_cast<uint64_t>(i >> 63);
}
// The lowest bit chooses the mask, 0 or -1: 3 gives 1 ^ -1, which is -2.
constexpr int64_t unzigzag(uint64_t u) {
    return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
}
}  // namespace

// --- Writer ---------------------------------------------------------------------

void ValueWriter::_varint(uint64_t v) {
    // Seven bits go out at a time, lowest first, with the top bit saying that more follow: 300
    // becomes the bytes 0xAC 0x02.
    while (v >= 0x80) {
        _out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    _out.push_back(static_cast<char>(v));
}

void ValueWriter::null() {
    _out.push_back(static_cast<char>(ValueTag::NIL));
}

void ValueWriter::flag(bool b) {
    _out.push_back(static_cast<char>(b ? ValueTag::FLAG_TRUE : ValueTag::FLAG_FALSE));
}

void ValueWriter::integer(int64_t i) {
    _out.push_back(static_cast<char>(ValueTag::INT));
    _varint(zigzag(i));
}

void ValueWriter::real(double d) {
    _out.push_back(static_cast<char>(ValueTag::REAL));
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    // Shifting the bits out by hand gives the same byte order on any machine.
    for (int i = 0; i < 8; ++i) _out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

// A text is a tag followed by the form of a key; keys themselves carry no tag, because their place
// in a record already tells what they are.
void ValueWriter::text(std::string_view s) {
    _out.push_back(static_cast<char>(ValueTag::TEXT));
    key(s);
}

// Writes the header alone. The caller must follow it with exactly n values, or a reader will take
// the bytes behind them for items.
void ValueWriter::list(size_t n) {
    _out.push_back(static_cast<char>(ValueTag::LIST));
    _varint(n);
}

void ValueWriter::map(size_t n) {
    _out.push_back(static_cast<char>(ValueTag::MAP));
    _varint(n);
}

void ValueWriter::key(std::string_view k) {
    _varint(k.size());
    _out.append(k);
}

void ValueWriter::int32_list(std::span<const int32_t> values) {
    _out.push_back(static_cast<char>(ValueTag::INT32_LIST));
    _varint(values.size());
    const size_t at = _out.size();
    const size_t n = values.size();
    // Room for all four planes is made first, so the loop can fill them side by side. For the
    // values 1 and 256 the planes are 01 00, 00 01, 00 00 and 00 00.
    _out.resize(at + 4 * n);
    char* planes = _out.data() + at;
    for (size_t i = 0; i < n; ++i) {
        const auto u = static_cast<uint32_t>(values[i]);
        planes[i] = static_cast<char>(u & 0xff);
        planes[n + i] = static_cast<char>((u >> 8) & 0xff);
        planes[2 * n + i] = static_cast<char>((u >> 16) & 0xff);
        planes[3 * n + i] = static_cast<char>(u >> 24);
    }
}

void ValueWriter::value(const Var& v) {
    _value(v, 0);
}

void ValueWriter::_value(const Var& v, int depth) {
    switch (v.type()) {
        case VarType::NIL:
            null();
            return;
        case VarType::BOOL:
            flag(v.as_bool());
            return;
        case VarType::INT:
            integer(v.as_int());
            return;
        case VarType::REAL:
            real(v.as_real());
            return;
        case VarType::STRING:
            text(v.as_string_view());
            return;
        case VarType::ARRAY:
            // The outermost value has depth 0, so lists and records are written at depths 0 to 63
            // and plain values down to depth 64, the deepest the reader goes.
            if (depth >= MAX_DEPTH) break;
            list(v.size());
            for (const Var& item : v.as_array()) _value(item, depth + 1);
            return;
        case VarType::DICT:
            if (depth >= MAX_DEPTH) break;
            map(v.size());
            for (const auto& [k, item] : v.as_dict()) {
                key(k);
                _value(item, depth + 1);
            }
            return;
    }
    // Deeper than any reader accepts: a null keeps the counts right.
    null();
}

// --- Reader ---------------------------------------------------------------------

bool ValueReader::_fail() {
    // Moving to the end as well makes later reads run out of input at once. Returning false lets
    // callers fail and return in one statement.
    _failed = true;
    _pos = _in.size();
    return false;
}

bool ValueReader::_varint(uint64_t& v) {
    v = 0;
    // The shifts run from 0 to 63, so ten bytes are the most a 64-bit number may take; a tenth
    // byte that still announces another one fails.
    for (int shift = 0; shift < 64; shift += 7) {
        if (_pos >= _in.size()) return _fail();
        const auto b = static_cast<uint8_t>(_in[_pos++]);
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
    }
    return _fail();
}

// Reads a count and checks it against the bytes left, so callers can size a buffer from it. With
// 10 bytes left and 4 per item, 2 passes and 3 fails.
bool ValueReader::_count(size_t& n, size_t min_item_bytes) {
    uint64_t v = 0;
    if (!_varint(v)) return false;
    // Every item takes at least min_item_bytes, so a count beyond what is left
    // is a lie; checked by division so a huge count cannot overflow.
    const size_t left = _in.size() - _pos;
    if (v > left / min_item_bytes) return _fail();
    n = static_cast<size_t>(v);
    return true;
}

bool ValueReader::_text(std::string& s) {
    size_t n = 0;
    if (!_count(n, 1)) return false;
    // The count was checked at one byte per character, so n bytes are there to copy.
    s.assign(_in.data() + _pos, n);
    _pos += n;
    return true;
}

// Does not move past the tag; the read functions step over it themselves. An unknown byte comes
// back as a tag outside the named ones and is refused by whoever compares it.
ValueTag ValueReader::peek() {
    if (_failed || at_end()) {
        _fail();
        return ValueTag::NIL;
    }
    return static_cast<ValueTag>(static_cast<uint8_t>(_in[_pos]));
}

bool ValueReader::read_map(size_t& count) {
    if (peek() != ValueTag::MAP) return _fail();
    ++_pos;
    // A pair takes at least two bytes: the length of an empty key and the tag of its value.
    return _count(count, 2);
}

bool ValueReader::read_list(size_t& count) {
    if (peek() != ValueTag::LIST) return _fail();
    ++_pos;
    return _count(count, 1);
}

// There is no tag to check here, so the caller must be at the start of a pair.
bool ValueReader::read_key(std::string& key) {
    if (_failed) return false;
    return _text(key);
}

bool ValueReader::read_int32_list(std::vector<int32_t>& out) {
    if (peek() != ValueTag::INT32_LIST) return _fail();
    ++_pos;
    size_t n = 0;
    // Four bytes per value, one in each plane, which also keeps the indexes up to 4 * n - 1 inside
    // the input.
    if (!_count(n, 4)) return false;
    out.resize(n);
    const auto* planes = reinterpret_cast<const uint8_t*>(_in.data() + _pos);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = static_cast<uint32_t>(planes[i]) | (static_cast<uint32_t>(planes[n + i]) << 8) |
                           (static_cast<uint32_t>(planes[2 * n + i]) << 16) |
                           (static_cast<uint32_t>(planes[3 * n + i]) << 24);
        out[i] = static_cast<int32_t>(u);
    }
    _pos += 4 * n;
    return true;
}

bool ValueReader::read_value(Var& out) {
    return _value(out, 0);
}

// Reads one value with what is nested in it. `out` is assigned once the value is complete, so a
// failed read leaves it as it was.
bool ValueReader::_value(Var& out, int depth) {
    if (depth > MAX_DEPTH) return _fail();
    const ValueTag tag = peek();
    if (_failed) return false;
    ++_pos;
    switch (tag) {
        case ValueTag::NIL:
            out = Var();
            return true;
        case ValueTag::FLAG_FALSE:
            out = Var(false);
            return true;
        case ValueTag::FLAG_TRUE:
            out = Var(true);
            return true;
        case ValueTag::INT: {
            uint64_t u = 0;
            if (!_varint(u)) return false;
            out = Var(unzigzag(u));
            return true;
        }
        case ValueTag::REAL: {
            // Subtracting is sound because the position does not pass the end, while adding 8 to
            // it would need a check of its own.
            if (_in.size() - _pos < 8) return _fail();
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(static_cast<uint8_t>(_in[_pos + i])) << (8 * i);
            _pos += 8;
            out = Var(std::bit_cast<double>(bits));
            return true;
        }
        case ValueTag::TEXT: {
            std::string s;
            if (!_text(s)) return false;
            out = Var(std::move(s));
            return true;
        }
        case ValueTag::LIST: {
            size_t n = 0;
            if (!_count(n, 1)) return false;
            Var list = Var::array();
            Array& items = list.as_array();
            // The count is no larger than the number of bytes left, so a short input cannot ask
            // for a huge reservation.
            items.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                Var item;
                if (!_value(item, depth + 1)) return false;
                items.push_back(std::move(item));
            }
            out = std::move(list);
            return true;
        }
        case ValueTag::MAP: {
            size_t n = 0;
            if (!_count(n, 2)) return false;
            Var rec = Var::dict();
            Dict& d = rec.as_dict();
            std::string k;
            for (size_t i = 0; i < n; ++i) {
                if (!_text(k)) return false;
                Var item;
                if (!_value(item, depth + 1)) return false;
                d.set(k, std::move(item));
            }
            out = std::move(rec);
            return true;
        }
        case ValueTag::INT32_LIST: {
            // Steps back onto the tag, because read_int32_list checks it and steps over it itself.
            --_pos;
            std::vector<int32_t> ints;
            if (!read_int32_list(ints)) return false;
            Var list = Var::array();
            Array& items = list.as_array();
            items.reserve(ints.size());
            for (int32_t i : ints) items.emplace_back(static_cast<int64_t>(i));
            out = std::move(list);
            return true;
        }
    }
    // Reached by a tag byte that none of the cases names.
    return _fail();
}

bool ValueReader::skip() {
    return _skip(0);
}

// Walks lists and records without building them, reading just the counts and keys needed to find
// the end. It keeps to the same depth limit as reading.
bool ValueReader::_skip(int depth) {
    if (depth > MAX_DEPTH) return _fail();
    const ValueTag tag = peek();
    if (_failed) return false;
    switch (tag) {
        case ValueTag::LIST: {
            ++_pos;
            size_t n = 0;
            if (!_count(n, 1)) return false;
            for (size_t i = 0; i < n; ++i)
                if (!_skip(depth + 1)) return false;
            return true;
        }
        case ValueTag::MAP: {
            ++_pos;
            size_t n = 0;
            if (!_count(n, 2)) return false;
            std::string k;
            for (size_t i = 0; i < n; ++i)
                if (!_text(k) || !_skip(depth + 1)) return false;
            return true;
        }
        // The position is still on the tag here, as _value expects. A packed list comes this way
        // too and is unpacked into a value that is dropped.
        default: {
            Var ignored;
            return _value(ignored, depth);
        }
    }
}

// --- Whole values ---------------------------------------------------------------

std::string encode_value(const Var& v) {
    ValueWriter w;
    w.value(v);
    return w.take();
}

Var decode_value(std::string_view bytes, bool* ok) {
    ValueReader r(bytes);
    Var out;
    // Bytes left over behind the first value count as failure too.
    const bool good = r.read_value(out) && r.at_end();
    if (ok) *ok = good;
    return good ? out : Var();
}

}  // namespace fw
