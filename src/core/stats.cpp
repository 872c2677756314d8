/*
 * Keeps a block of numeric stats: setters write base values or named modifier lists, and get_stat
 * works a stat out on demand and remembers the result. State lives in the base map, the ordered
 * source list and the cache. Setters edit the first two in place and then call invalidate, which
 * is all that keeps cached results from going stale, so a new mutator has to end the same way.
 */
#include "core/stats.hpp"

#include <algorithm>

#include "engine/log/log.hpp"

namespace fw {

Var Stat::defaults() {
    Var d = Var::dict();
    for (const auto& e : DEFAULTS) d[e.key] = e.value;
    return d;
}

bool Stat::is_stat(std::string_view key) {
    return std::any_of(DEFAULTS.begin(), DEFAULTS.end(), [&](const StatDefault& e) { return key == e.key; });
}

Var stat_mod(std::string_view stat, std::string_view op, double value) {
    return Var::dict({{"stat", stat}, {"op", op}, {"value", value}});
}

// Fills the map directly instead of through set_base, since a block under construction has no
// cached results and no listeners to tell.
StatBlock::StatBlock() {
    for (const auto& e : Stat::DEFAULTS) _base.emplace(e.key, e.value);
}

// The cache is cleared before the signal goes out, so a listener that calls get_stat gets a value
// worked out from the new data.
void StatBlock::invalidate() {
    _cache.invalidate();
    changed.emit();
}

void StatBlock::set_base(std::string_view stat, double value) {
    auto it = _base.find(stat);
    if (it != _base.end())
        it->second = value;
    else
        _base.emplace(std::string(stat), value);
    invalidate();
}

// A record that is not a dict changes no base value, yet the signal is still emitted.
void StatBlock::set_bases(const Var& record) {
    if (record.is_dict()) {
        for (const auto& [key, value] : record.as_dict()) {
            if (!value.is_number() && !value.is_bool()) {
                log_warning(format("StatBlock: base value of %s is not a number", key.c_str()));
                continue;
            }
            _base[key] = value.as_real();
        }
    }
    invalidate();
}

double StatBlock::base_value(std::string_view stat, double fallback) const {
    auto it = _base.find(stat);
    return it != _base.end() ? it->second : fallback;
}

bool StatBlock::has_base(std::string_view stat) const {
    return _base.find(stat) != _base.end();
}

void StatBlock::set_source(std::string_view name, const Var& modifiers) {
    auto it = std::find_if(_sources.begin(), _sources.end(), [&](const auto& s) { return s.first == name; });
    if (it != _sources.end())
        it->second = modifiers;
    else
        _sources.emplace_back(std::string(name), modifiers);
    invalidate();
}

void StatBlock::remove_source(std::string_view name) {
    auto it = std::find_if(_sources.begin(), _sources.end(), [&](const auto& s) { return s.first == name; });
    if (it == _sources.end()) return;
    _sources.erase(it);
    invalidate();
}

bool StatBlock::has_source(std::string_view name) const {
    return std::any_of(_sources.begin(), _sources.end(), [&](const auto& s) { return s.first == name; });
}

Var StatBlock::source(std::string_view name) const {
    for (const auto& [n, mods] : _sources)
        if (n == name) return mods;
    return Var();
}

std::vector<std::string> StatBlock::source_names() const {
    std::vector<std::string> out;
    out.reserve(_sources.size());
    for (const auto& s : _sources) out.push_back(s.first);
    return out;
}

// Collects the modifiers of one stat across all sources, then applies them at the end, so source
// order has no effect beyond rounding. With base 100, an "add" of 20, two "pct" of 0.5 and a "mul"
// of 1.5 the result is (100 + 20) * 2.0 * 1.5 = 360.
double StatBlock::compute(std::string_view stat, double fallback) const {
    double add = 0.0;
    double pct = 0.0;
    double mul = 1.0;
    for (const auto& [name, mods] : _sources) {
        if (!mods.is_array()) continue;
        for (const Var& m : mods.as_array()) {
            const Var& key = m.get("stat");
            if (!key.is_string() || key.as_string() != stat) continue;
            const Var& op_v = m.get("op");
            const Var& value_v = m.get("value");
            // A value that is not a number also reads as 0, which leaves "add" and "pct" sums
            // alone but turns a "mul" product into 0.
            double value = value_v.is_number() ? value_v.as_real() : 0.0;
            // An op that is missing reads as "add"; one that is there but names
            // nothing we know is ignored rather than guessed at.
            std::string op = op_v.is_null() ? std::string("add") : op_v.as_string();
            if (op == "add")
                add += value;
            else if (op == "pct")
                pct += value;
            else if (op == "mul")
                mul *= value;
        }
    }
    return (base_value(stat, fallback) + add) * (1.0 + pct) * mul;
}

double StatBlock::get_stat(std::string_view stat, double fallback) {
    if (const double* cached = _cache.find(stat)) return *cached;
    const double v = compute(stat, fallback);
    _cache.store(stat, v);
    return v;
}

StatBlockRef StatBlock::duplicate_block() const {
    auto copy = std::make_shared<StatBlock>();
    // Members are copied directly because the new block has nothing cached and nobody listening;
    // source order carries over.
    copy->_base = _base;
    copy->_sources.reserve(_sources.size());
    for (const auto& [name, mods] : _sources) copy->_sources.emplace_back(name, mods.deep_copy());
    return copy;
}

}  // namespace fw
