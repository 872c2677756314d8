#pragma once
// Var: the dynamic value that records, lists and event payloads are made of.
//
// It mirrors JSON (null, flag, whole number, real, text, list, record) with two
// properties the game relies on:
//  - lists and records are shared: copying a Var copies the reference, so a
//    record handed to several event handlers is one object and keys added by an
//    earlier handler are seen by the later ones. `deep_copy` makes a new one.
//  - records keep their keys in insertion order, so files written back keep the
//    order they were read in.
// Numbers parsed from JSON are reals; readers convert where they need whole
// numbers (`as_int` truncates toward zero and saturates, never UB).
//
// Values read from outside (profiles, snapshots, content) may be hostile: JSON
// nested deeper than MAX_JSON_DEPTH does not parse, and destroying a value
// never recurses, however deep it is.

#include <cstdint>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace fw {

class Var;
class Dict;
using Array = std::vector<Var>;
using ArrayRef = std::shared_ptr<Array>;
using DictRef = std::shared_ptr<Dict>;

enum class VarType { NIL, BOOL, INT, REAL, STRING, ARRAY, DICT };

class Var {
public:
    Var() = default;
    Var(std::nullptr_t) {}
    Var(bool b) : _v(b) {}
    Var(int i) : _v(static_cast<int64_t>(i)) {}
    Var(unsigned i) : _v(static_cast<int64_t>(i)) {}
    Var(long i) : _v(static_cast<int64_t>(i)) {}
    Var(long long i) : _v(static_cast<int64_t>(i)) {}
    Var(unsigned long i);
    Var(unsigned long long i);
    Var(double d) : _v(d) {}
    Var(float f) : _v(static_cast<double>(f)) {}
    Var(const char* s) : _v(std::string(s)) {}
    Var(std::string s) : _v(std::move(s)) {}
    Var(std::string_view s) : _v(std::string(s)) {}
    Var(ArrayRef a);
    Var(DictRef d);
    Var(Array a);
    Var(Dict d);

    // Copies share lists and records (above); destruction takes a deep value
    // apart level by level instead of recursing through it.
    Var(const Var&) = default;
    Var(Var&&) noexcept = default;
    Var& operator=(const Var&) = default;
    Var& operator=(Var&&) noexcept = default;
    ~Var();

    // A fresh, empty record or list.
    static Var dict();
    static Var array();
    // Builds a record from key/value pairs, keeping their order.
    static Var dict(std::initializer_list<std::pair<std::string, Var>> items);
    static Var array(std::initializer_list<Var> items);

    VarType type() const { return static_cast<VarType>(_v.index()); }
    bool is_null() const { return type() == VarType::NIL; }
    bool is_bool() const { return type() == VarType::BOOL; }
    bool is_int() const { return type() == VarType::INT; }
    bool is_real() const { return type() == VarType::REAL; }
    bool is_number() const { return is_int() || is_real(); }
    bool is_string() const { return type() == VarType::STRING; }
    bool is_array() const { return type() == VarType::ARRAY; }
    bool is_dict() const { return type() == VarType::DICT; }

    // Conversions never fail; a value of another kind gives the fallback,
    // except where a sensible reading exists (numbers to flags and back).
    bool as_bool(bool fallback = false) const;
    int64_t as_int(int64_t fallback = 0) const;
    double as_real(double fallback = 0.0) const;
    // Text unchanged; other kinds give the fallback.
    std::string as_string(std::string_view fallback = {}) const;
    // The same as a view into this value, valid while the value lives
    // unchanged; for reads that must not copy.
    std::string_view as_string_view(std::string_view fallback = {}) const;
    // A readable form of any value (numbers without trailing zeros, records as JSON).
    std::string to_text() const;

    // Shared containers. `array_ref`/`dict_ref` are null for other kinds.
    const ArrayRef& array_ref() const;
    const DictRef& dict_ref() const;
    // Container access. Calling these on a value of another kind is a
    // programmer error (asserted); use the `is_` tests first.
    Array& as_array() const;
    Dict& as_dict() const;

    // Record access. `get` on anything but a record, or for a missing key,
    // gives null (or the fallback). `operator[]` turns null into a record.
    const Var& get(std::string_view key) const;
    Var get(std::string_view key, const Var& fallback) const;
    bool has(std::string_view key) const;
    Var& operator[](std::string_view key);
    // List access: null out of range.
    const Var& at(size_t i) const;
    void push_back(Var v);
    // Number of items in a list or record, characters in a text, 0 otherwise.
    size_t size() const;
    bool empty() const { return size() == 0; }

    // A copy that shares no list or record with this one.
    Var deep_copy() const;

    // Deep equality; an int and a real of the same value are equal.
    friend bool operator==(const Var& a, const Var& b);
    // Identity of shared containers (the same record object).
    bool same_object(const Var& other) const;

    // JSON bridges. Numbers from JSON become reals.
    static Var from_json(const nlohmann::ordered_json& j);
    nlohmann::ordered_json to_json() const;
    // Parses JSON text; nullopt (with a message) when it does not parse or is
    // nested deeper than MAX_JSON_DEPTH.
    static std::optional<Var> parse(std::string_view text, std::string* error = nullptr);
    // JSON text; whole-valued reals are written as whole numbers.
    std::string dump(int indent = -1) const;

private:
    // Moves the items of a list or record this value alone holds into `out`,
    // leaving the container empty.
    void _take_items(std::vector<Var>& out);

    std::variant<std::monostate, bool, int64_t, double, std::string, ArrayRef, DictRef> _v;
};

// An insertion-ordered record from text keys to values.
//
// Adding a key never moves the values already there, so references from
// operator[] stay valid while other keys are added: `d["a"] = d["b"]` with both
// keys new is safe. Erasing or clearing does invalidate them.
class Dict {
public:
    using Item = std::pair<std::string, Var>;
    using iterator = std::deque<Item>::iterator;
    using const_iterator = std::deque<Item>::const_iterator;

    Dict() = default;
    Dict(std::initializer_list<Item> items);

    Var* find(std::string_view key);
    const Var* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    // The value under key, created as null at the end when missing.
    Var& operator[](std::string_view key);
    void set(std::string_view key, Var v) { (*this)[key] = std::move(v); }
    bool erase(std::string_view key);
    void clear();
    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    std::vector<std::string> keys() const;

    iterator begin() { return _items.begin(); }
    iterator end() { return _items.end(); }
    const_iterator begin() const { return _items.begin(); }
    const_iterator end() const { return _items.end(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Small records are searched in order; from SMALL items on, the index
    // answers. The index is either empty or holds every key.
    static constexpr size_t SMALL = 8;
    static constexpr size_t NPOS = static_cast<size_t>(-1);
    size_t _slot(std::string_view key) const;
    std::deque<Item> _items;
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> _index;
};

// Whole number of a real, truncated toward zero; NaN gives 0, values beyond
// the range of int64 saturate.
int64_t saturating_trunc(double d);
// The same into an int.
int saturating_int(double d);
// a + b, stopping at the ends of int64 instead of wrapping.
int64_t saturating_add(int64_t a, int64_t b);

// Deepest nesting of lists and records that outside JSON may have. Real files
// stay below ten levels; the limit only has to keep the readers' recursion
// (and nlohmann's own) far from the end of the stack.
inline constexpr int MAX_JSON_DEPTH = 256;
// Whether JSON text nests lists and records no deeper than max_depth. Brackets
// inside strings do not count; text that is not JSON may pass (the parser
// refuses it then).
bool json_depth_within(std::string_view text, int max_depth = MAX_JSON_DEPTH);

}  // namespace fw
