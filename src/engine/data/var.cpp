/*
 * Implements a value that can be null, flag, whole number, real, text, list or record, with its
 * JSON form and the insertion-ordered record type behind it. Lists and records are held through
 * shared pointers, so several values can refer to one container and a change through one shows in
 * the others; deep_copy separates them. Lookups that miss return a shared null instead of failing,
 * so reads can be chained. JSON text passes a depth check before it is parsed, because the
 * conversions call themselves for each level of nesting.
 */
#include "engine/data/var.hpp"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace fw {

namespace {
// Targets for the lookups that return a reference and find nothing.
const Var NULL_VAR;
const ArrayRef NULL_ARRAY;
const DictRef NULL_DICT;

std::string format_real(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    // Below 2^53 a whole real converts to an integer exactly, and is written without a point or
    // exponent: 3.0 gives "3".
    if (d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15) {
        return std::to_string(static_cast<int64_t>(d));
    }
    // Shortest text that reads back to the same double.
    char buf[32];
    // Seventeen significant digits are enough for any double, so the loop ends with an exact text
    // at the latest there. 0.1 is settled at the first try, while 0.1 + 0.2 needs all 17.
    for (int prec = 6; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}
}  // namespace

// Drops the fraction and clamps to the 64-bit range, with 0 for NaN. The checks come first because
// casting a double that does not fit is undefined.
int64_t saturating_trunc(double d) {
    if (std::isnan(d)) return 0;
    constexpr double lim = 9.2233720368547758e18;  // 2^63
    // The limit itself is clamped too: 2^63 is one more than the largest int64_t.
    if (d >= lim) return std::numeric_limits<int64_t>::max();
    if (d <= -lim) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// Goes through 64 bits, so NaN and values beyond that range are already settled when the narrower
// clamp runs: 3e9 gives 2147483647 with a 32-bit int.
int saturating_int(double d) {
    const int64_t w = saturating_trunc(d);
    if (w > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (w < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(w);
}

int64_t saturating_add(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

// Counts open brackets in one pass without recursion or allocation. It does not check that the
// text is valid or that the brackets match; that is left to the parser.
bool json_depth_within(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return false;
        } else if (c == ']' || c == '}') {
            // A stray closing bracket must not take the depth below 0, which would allow extra
            // levels later on.
            if (depth > 0) --depth;
        }
    }
    return true;
}

// Frees nested containers with a loop, so a long chain of lists in lists does not use up the call
// stack. Plain values return at once and cost no work list.
Var::~Var() {
    if (!is_array() && !is_dict()) return;
    // The items of a container only this value holds are moved out into a
    // work list before the container goes, and theirs in turn, so each item
    // is destroyed with nothing left inside it.
    std::vector<Var> pending;
    _take_items(pending);
    while (!pending.empty()) {
        // Taken out of the list before its items are added, since adding may move the list's
        // storage.
        Var v = std::move(pending.back());
        pending.pop_back();
        v._take_items(pending);
    }
}

// Moves the nested lists and records out of this value's container and empties it. Plain items
// need no such care and go with the clear.
void Var::_take_items(std::vector<Var>& out) {
    if (is_array()) {
        const ArrayRef& a = std::get<ArrayRef>(_v);
        // With another holder the container lives on, so its items must stay where they are.
        if (a.use_count() != 1) return;
        for (Var& v : *a)
            if (v.is_array() || v.is_dict()) out.push_back(std::move(v));
        a->clear();
    } else if (is_dict()) {
        const DictRef& d = std::get<DictRef>(_v);
        if (d.use_count() != 1) return;
        for (auto& item : *d)
            if (item.second.is_array() || item.second.is_dict()) out.push_back(std::move(item.second));
        d->clear();
    }
}

// Numbers above the signed 64-bit range are held at its maximum instead of turning negative.
Var::Var(unsigned long i)
    : _v(i > static_cast<unsigned long>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<int64_t>(i)) {}
Var::Var(unsigned long long i)
    : _v(i > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                  : static_cast<int64_t>(i)) {}
// A null pointer leaves the value null, so a value of list kind made here has a list behind it.
Var::Var(ArrayRef a) {
    if (a) _v = std::move(a);
}
Var::Var(DictRef d) {
    if (d) _v = std::move(d);
}
Var::Var(Array a) : _v(std::make_shared<Array>(std::move(a))) {}
Var::Var(Dict d) : _v(std::make_shared<Dict>(std::move(d))) {}

Var Var::dict() {
    return Var(std::make_shared<Dict>());
}
Var Var::array() {
    return Var(std::make_shared<Array>());
}
Var Var::dict(std::initializer_list<std::pair<std::string, Var>> items) {
    auto d = std::make_shared<Dict>();
    // A repeated key keeps its first place and takes the last value.
    for (const auto& [k, v] : items) (*d)[k] = v;
    return Var(std::move(d));
}
Var Var::array(std::initializer_list<Var> items) {
    return Var(std::make_shared<Array>(items));
}

// Numbers count as true when not zero. Other kinds, texts included, give the fallback: the text
// "true" is not interpreted.
bool Var::as_bool(bool fallback) const {
    switch (type()) {
        case VarType::BOOL:
            return std::get<bool>(_v);
        case VarType::INT:
            return std::get<int64_t>(_v) != 0;
        case VarType::REAL:
            return std::get<double>(_v) != 0.0;
        default:
            return fallback;
    }
}

// Reals are cut toward zero and clamped, so 2.9 gives 2 and -2.9 gives -2. A text of digits is not
// parsed; it gives the fallback.
int64_t Var::as_int(int64_t fallback) const {
    switch (type()) {
        case VarType::BOOL:
            return std::get<bool>(_v) ? 1 : 0;
        case VarType::INT:
            return std::get<int64_t>(_v);
        case VarType::REAL:
            return saturating_trunc(std::get<double>(_v));
        default:
            return fallback;
    }
}

double Var::as_real(double fallback) const {
    switch (type()) {
        case VarType::BOOL:
            return std::get<bool>(_v) ? 1.0 : 0.0;
        case VarType::INT:
            return static_cast<double>(std::get<int64_t>(_v));
        case VarType::REAL:
            return std::get<double>(_v);
        default:
            return fallback;
    }
}

std::string Var::as_string(std::string_view fallback) const {
    if (is_string()) return std::get<std::string>(_v);
    return std::string(fallback);
}

// The view points into this value or into the fallback, so it must not be kept beyond a change to,
// or the end of, whichever it came from.
std::string_view Var::as_string_view(std::string_view fallback) const {
    if (is_string()) return std::get<std::string>(_v);
    return fallback;
}

// A text comes back as it is, without quotes; quotes and escapes appear for texts inside a list or
// record, which go through dump.
std::string Var::to_text() const {
    switch (type()) {
        case VarType::NIL:
            return "null";
        case VarType::BOOL:
            return std::get<bool>(_v) ? "true" : "false";
        case VarType::INT:
            return std::to_string(std::get<int64_t>(_v));
        case VarType::REAL:
            return format_real(std::get<double>(_v));
        case VarType::STRING:
            return std::get<std::string>(_v);
        default:
            return dump();
    }
}

const ArrayRef& Var::array_ref() const {
    return is_array() ? std::get<ArrayRef>(_v) : NULL_ARRAY;
}
const DictRef& Var::dict_ref() const {
    return is_dict() ? std::get<DictRef>(_v) : NULL_DICT;
}

// Const covers the hold on the container, not its contents: the items can be changed through the
// reference, and other holders see it. Check the kind first, as a wrong one is a caller's error.
Array& Var::as_array() const {
    assert(is_array());
    return *std::get<ArrayRef>(_v);
}
Dict& Var::as_dict() const {
    assert(is_dict());
    return *std::get<DictRef>(_v);
}

// The reference is to the item itself, or to the shared null when the key is missing or this is
// not a record, so get("a").get("b") works without checks between.
const Var& Var::get(std::string_view key) const {
    if (!is_dict()) return NULL_VAR;
    const Var* v = as_dict().find(key);
    return v ? *v : NULL_VAR;
}

// Returns a copy, so a temporary may be passed as the fallback. A key that is present with a null
// value gives that null, not the fallback.
Var Var::get(std::string_view key, const Var& fallback) const {
    if (!is_dict()) return fallback;
    const Var* v = as_dict().find(key);
    return v ? *v : fallback;
}

bool Var::has(std::string_view key) const {
    return is_dict() && as_dict().has(key);
}

// Adds a missing key with a null value, unlike get, and turns a null value into a record first.
// That makes v["a"]["b"] = x build the levels it needs.
Var& Var::operator[](std::string_view key) {
    if (!is_dict()) {
        assert(is_null() && "operator[] on a value that is not a record");
        _v = std::make_shared<Dict>();
    }
    return as_dict()[key];
}

// An index past the end gives the shared null, as does a value that is not a list.
const Var& Var::at(size_t i) const {
    if (!is_array()) return NULL_VAR;
    const Array& a = as_array();
    return i < a.size() ? a[i] : NULL_VAR;
}

void Var::push_back(Var v) {
    if (!is_array()) {
        assert(is_null() && "push_back on a value that is not a list");
        _v = std::make_shared<Array>();
    }
    as_array().push_back(std::move(v));
}

// Counts items or pairs, and for a text its bytes rather than its characters.
size_t Var::size() const {
    switch (type()) {
        case VarType::ARRAY:
            return as_array().size();
        case VarType::DICT:
            return as_dict().size();
        case VarType::STRING:
            return std::get<std::string>(_v).size();
        default:
            return 0;
    }
}

// Copies containers level by level, so the result shares no list or record with the source.
Var Var::deep_copy() const {
    if (is_array()) {
        auto a = std::make_shared<Array>();
        a->reserve(as_array().size());
        for (const Var& v : as_array()) a->push_back(v.deep_copy());
        return Var(std::move(a));
    }
    if (is_dict()) {
        auto d = std::make_shared<Dict>();
        for (const auto& [k, v] : as_dict()) (*d)[k] = v.deep_copy();
        return Var(std::move(d));
    }
    // The other kinds are held by value, so a plain copy is already separate.
    return *this;
}

// Numbers compare across kinds, so 1 equals 1.0, but a flag does not equal a number. Lists must
// agree item by item; records match whatever the order of their keys.
bool operator==(const Var& a, const Var& b) {
    if (a.is_number() && b.is_number()) {
        // Two whole numbers are compared as integers, because as doubles 2^53 and 2^53 + 1 would
        // look equal.
        if (a.is_int() && b.is_int()) return a.as_int() == b.as_int();
        return a.as_real() == b.as_real();
    }
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case VarType::NIL:
            return true;
        case VarType::BOOL:
            return a.as_bool() == b.as_bool();
        case VarType::STRING:
            return std::get<std::string>(a._v) == std::get<std::string>(b._v);
        case VarType::ARRAY: {
            const Array& x = a.as_array();
            const Array& y = b.as_array();
            if (&x == &y) return true;
            if (x.size() != y.size()) return false;
            for (size_t i = 0; i < x.size(); ++i)
                if (!(x[i] == y[i])) return false;
            return true;
        }
        case VarType::DICT: {
            const Dict& x = a.as_dict();
            const Dict& y = b.as_dict();
            if (&x == &y) return true;
            if (x.size() != y.size()) return false;
            // Keys are unique and the sizes agree, so finding each key of x in y is enough; y
            // cannot hold another one.
            for (const auto& [k, v] : x) {
                const Var* o = y.find(k);
                if (!o || !(v == *o)) return false;
            }
            return true;
        }
        default:
            return false;
    }
}

// Asks whether both hold the very same container, not whether the contents match. Values without a
// container give false, even when compared with themselves.
bool Var::same_object(const Var& other) const {
    if (is_array() && other.is_array()) return array_ref() == other.array_ref();
    if (is_dict() && other.is_dict()) return dict_ref() == other.dict_ref();
    return false;
}

Var Var::from_json(const nlohmann::ordered_json& j) {
    using T = nlohmann::ordered_json::value_t;
    switch (j.type()) {
        case T::null:
        case T::discarded:
            return Var();
        case T::boolean:
            return Var(j.get<bool>());
        // JSON numbers become reals, whole ones included, so 3 is read as 3.0. to_json writes it
        // as 3 again.
        case T::number_integer:
            return Var(static_cast<double>(j.get<int64_t>()));
        case T::number_unsigned:
            return Var(static_cast<double>(j.get<uint64_t>()));
        case T::number_float:
            return Var(j.get<double>());
        case T::string:
            return Var(j.get<std::string>());
        case T::array: {
            auto a = std::make_shared<Array>();
            a->reserve(j.size());
            for (const auto& e : j) a->push_back(from_json(e));
            return Var(std::move(a));
        }
        case T::object: {
            auto d = std::make_shared<Dict>();
            for (auto it = j.begin(); it != j.end(); ++it) (*d)[it.key()] = from_json(it.value());
            return Var(std::move(d));
        }
        case T::binary:
            return Var();
    }
    return Var();
}

// Builds a JSON tree, one call per level of nesting, with record keys in their stored order.
nlohmann::ordered_json Var::to_json() const {
    switch (type()) {
        case VarType::NIL:
            return nullptr;
        case VarType::BOOL:
            return std::get<bool>(_v);
        case VarType::INT:
            return std::get<int64_t>(_v);
        case VarType::REAL: {
            double d = std::get<double>(_v);
            // JSON has no NaN or infinity; they are written as null.
            if (!std::isfinite(d)) return nullptr;
            // Whole reals below 2^53 are written as integers, so 3.0 appears as 3 rather than 3.0.
            if (d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15) return static_cast<int64_t>(d);
            return d;
        }
        case VarType::STRING:
            return std::get<std::string>(_v);
        case VarType::ARRAY: {
            auto j = nlohmann::ordered_json::array();
            for (const Var& v : as_array()) j.push_back(v.to_json());
            return j;
        }
        case VarType::DICT: {
            auto j = nlohmann::ordered_json::object();
            for (const auto& [k, v] : as_dict()) j[k] = v.to_json();
            return j;
        }
    }
    return nullptr;
}

// On failure the result is empty and `error`, when given, holds the reason. A valid text "null"
// succeeds with a null value, so the two can be told apart.
std::optional<Var> Var::parse(std::string_view text, std::string* error) {
    // Must come before the conversion, which recurses once per level.
    if (!json_depth_within(text)) {
        if (error) *error = "nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
        return std::nullopt;
    }
    // The last argument turns exceptions off; a syntax error shows as a discarded result.
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "not valid JSON";
        return std::nullopt;
    }
    return from_json(j);
}

std::string Var::dump(int indent) const {
    // Bytes that are not valid UTF-8 are replaced in the output, where the library's default would
    // throw.
    return to_json().dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Dict::Dict(std::initializer_list<Item> items) {
    for (const auto& [k, v] : items) (*this)[k] = v;
}

// Position of a key in _items, or NPOS. An empty index means the record is still small, or has no
// items, and is searched in order.
size_t Dict::_slot(std::string_view key) const {
    if (_index.empty()) {
        for (size_t i = 0; i < _items.size(); ++i)
            if (_items[i].first == key) return i;
        return NPOS;
    }
    auto it = _index.find(key);
    return it == _index.end() ? NPOS : it->second;
}

Var* Dict::find(std::string_view key) {
    // The non-const record asks the same question; the answer is its own item.
    return const_cast<Var*>(std::as_const(*this).find(key));
}

const Var* Dict::find(std::string_view key) const {
    if (_index.empty()) {
        // Walked by iterator: indexing a deque divides for every item, and the
        // behaviours of a crowd look their small records up every tick.
        for (const Item& it : _items)
            if (it.first.size() == key.size() && it.first == key) return &it.second;
        return nullptr;
    }
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_items[it->second].second;
}

// Finds the key or appends it with a null value, so iteration follows the order of first
// insertion.
Var& Dict::operator[](std::string_view key) {
    if (Var* v = find(key)) return *v;
    _items.emplace_back(std::string(key), Var());
    // Once there is an index it must name every item, because lookups then no longer search
    // _items.
    if (!_index.empty()) {
        _index.emplace(std::string(key), _items.size() - 1);
    } else if (_items.size() > SMALL) {
        // The record has just outgrown SMALL: all items are indexed in one go, including the one
        // appended above.
        for (size_t i = 0; i < _items.size(); ++i) _index.emplace(_items[i].first, i);
    }
    return _items.back().second;
}

// Keeps the order of the remaining items. With an index the cost grows with the size of the
// record, as the positions behind the gap are renumbered.
bool Dict::erase(std::string_view key) {
    const size_t pos = _slot(key);
    if (pos == NPOS) return false;
    if (!_index.empty()) {
        _index.erase(_index.find(key));
        // Items behind the removed one move up by one: with position 2 gone, 3 becomes 2 and 4
        // becomes 3.
        for (auto& [k, idx] : _index)
            if (idx > pos) --idx;
    }
    _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
}

// Both go together: an index left behind would point at items that no longer exist.
void Dict::clear() {
    _items.clear();
    _index.clear();
}

// Copies the keys in insertion order, so the record may be changed while the result is walked.
std::vector<std::string> Dict::keys() const {
    std::vector<std::string> out;
    out.reserve(_items.size());
    for (const auto& [k, v] : _items) out.push_back(k);
    return out;
}

}  // namespace fw
