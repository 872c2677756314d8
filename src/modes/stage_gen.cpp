// Stage records are generated, not written by hand: one pacing file and the
// map records give every map its five stages and the boss rush its stages.
// They are generated for every map at start-up with neutral modifiers, and
// again at each run start for the run's own map with the run's modifiers, so
// heat and mutators change what the spawn director reads.

#include <cmath>

#include "contracts/data.hpp"
#include "engine/log/log.hpp"
#include "meta/profile_values.hpp"
#include "modes/modes.hpp"

namespace fw {

using namespace meta_values;

namespace {

double num(const Var& record, std::string_view key, double fallback) {
    return real(record.get(key), fallback);
}

// Nearest whole number, halves away from zero.
int64_t round_away(double x) {
    return saturating_trunc(std::round(x));
}

Var neutral_mods() {
    Var m = Var::dict();
    for (const std::string& key : Modes::MOD_KEYS()) m[key] = 1.0;
    return m;
}

Var copy_record(const Var& v) {
    return v.is_dict() ? v.deep_copy() : Var::dict();
}

// The kind a pacing wave sends on stage index i (from 0): its `enemy` text on
// every stage, or entry i of an `enemy` list (the last entry past its end), so
// that later waves can bring tougher kinds than the stage's mix. Empty lets the
// spawn director pick.
std::string wave_enemy(const Var& wave, int i) {
    const Var& e = wave.get("enemy");
    if (e.is_array()) {
        if (e.empty()) return {};
        return text(e.at(std::min(static_cast<size_t>(i), e.size() - 1)));
    }
    return text(e);
}

}  // namespace

std::vector<std::shared_ptr<StageDef>> Modes::generate_map_stages(const Var& map, const Var& mods) const {
    std::vector<std::shared_ptr<StageDef>> out;
    const std::string id = text(map.get("id"));
    const std::string boss = text(map.get("boss"));
    if (id.empty() || boss.empty()) {
        // Without a boss the fifth stage could never end as designed; the
        // director plays the catalogue's or its own stages for this map.
        log_warning(format("Modes: map \"%s\" names no boss: no stages generated", id.c_str()));
        return out;
    }

    const double hp = num(mods, "hp", 1.0);
    const double density = num(mods, "density", 1.0);
    const double speed = num(mods, "speed", 1.0);
    const double elite = num(mods, "elite", 1.0);

    const double duration = num(pacing, "stage_duration", 180.0);
    const double per_stage = num(pacing, "stage_difficulty", 0.45);
    const Var& spawn = pacing.get("spawn");
    const double base_rate = num(spawn, "base_rate", 1.6);
    const double rate_per_stage = num(spawn, "rate_per_stage", 0.35);
    const double growth = num(spawn, "growth", 0.012);
    const double cap = num(spawn, "cap", 160.0);
    const double cap_per_stage = num(spawn, "cap_per_stage", 50.0);
    const double wave_growth = num(pacing, "wave_growth_per_stage", 0.3);
    const double wave_interval = num(pacing, "wave_interval", 0.15);
    const double miniboss_t = num(pacing, "miniboss_t", 120.0);
    const double boss_t = num(pacing, "boss_t", duration);
    const Var& waves = pacing.get("waves");
    const Var& elites = pacing.get("elites");
    const Var& minibosses = map.get("minibosses");

    for (int i = 0; i < 5; ++i) {
        auto s = std::make_shared<StageDef>();
        s->id = format("%s_s%d", id.c_str(), i + 1);
        s->index = i + 1;
        s->biome = id;
        s->name_key = text(map.get("name_key"));
        s->duration = duration;
        s->difficulty = (num(map, "difficulty", 1.0) + per_stage * i) * hp;
        s->miniboss = text(minibosses.at(static_cast<size_t>(i)));
        s->boss = i == 4 ? boss : std::string();
        s->spawn_budget = Var::dict({
            {"base_rate", (base_rate + rate_per_stage * i) * density},
            {"per_second_growth", growth * density},
            {"cap", saturating_trunc((cap + cap_per_stage * i) * density)},
        });
        s->containers = copy_record(pacing.get("containers"));

        auto params = [speed] { return speed != 1.0 ? Var::dict({{"speed_mul", speed}}) : Var::dict(); };
        Var timeline = Var::array();
        if (waves.is_array()) {
            for (const Var& w : waves.as_array()) {
                const int64_t count =
                    std::max<int64_t>(1, round_away(num(w, "count", 0.0) * (1.0 + wave_growth * i) * density));
                timeline.push_back(Var::dict({{"t", num(w, "t", 0.0)},
                                              {"type", "wave"},
                                              {"enemy", wave_enemy(w, i)},
                                              {"count", count},
                                              {"interval", wave_interval},
                                              {"params", params()}}));
            }
        }
        const int64_t ne = round_away((1.0 + 0.5 * i) * elite);
        if (ne > 0 && elites.is_array()) {
            for (const Var& t : elites.as_array()) {
                if (!t.is_number()) continue;
                timeline.push_back(Var::dict(
                    {{"t", t.as_real()}, {"type", "elite"}, {"enemy", ""}, {"count", ne}, {"params", params()}}));
            }
        }
        timeline.push_back(Var::dict(
            {{"t", miniboss_t}, {"type", "miniboss"}, {"enemy", s->miniboss}, {"count", 1}, {"params", params()}}));
        if (i == 4) timeline.push_back(Var::dict({{"t", boss_t}, {"type", "boss"}, {"enemy", boss}, {"count", 1}}));
        s->timeline = timeline;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::shared_ptr<StageDef>> Modes::generate_rush_stages(const Var& mods) const {
    std::vector<std::shared_ptr<StageDef>> out;
    const Var& rush = pacing.get("rush");
    const double gap = num(rush, "gap", 4.0);
    const double difficulty = num(rush, "difficulty", 1.0);
    const double per_boss = num(rush, "difficulty_per_boss", 0.35);
    const double base_rate = num(rush, "base_rate", 0.5);
    const double cap = num(rush, "cap", 40.0);
    const double boss_t = num(rush, "boss_t", 2.0);
    const double hp = num(mods, "hp", 1.0);

    const Array& list = maps.as_array();
    for (size_t k = 0; k < list.size(); ++k) {
        const Var& map = list[k];
        auto s = std::make_shared<StageDef>();
        s->id = format("rush_s%d", static_cast<int>(k + 1));
        s->index = static_cast<int64_t>(k + 1);
        s->biome = "rush";
        s->name_key = text(map.get("name_key"));
        s->duration = gap;
        s->difficulty = (difficulty + per_boss * static_cast<double>(k)) * hp;
        s->boss = text(map.get("boss"));
        s->spawn_budget =
            Var::dict({{"base_rate", base_rate}, {"per_second_growth", 0.0}, {"cap", saturating_trunc(cap)}});
        s->containers = copy_record(pacing.get("containers"));
        // The far miniboss entry keeps the director from adding one at 60 %:
        // a rush stage is its boss and nothing else.
        s->timeline = Var::array({
            Var::dict({{"t", boss_t}, {"type", "boss"}, {"enemy", s->boss}, {"count", 1}}),
            Var::dict({{"t", 1000000000.0}, {"type", "miniboss"}, {"enemy", ""}, {"count", 0}}),
        });
        out.push_back(std::move(s));
    }
    return out;
}

void Modes::put_stages(const std::vector<std::shared_ptr<StageDef>>& stages) {
    if (stages.empty()) return;
    DefMap fresh;
    for (const auto& s : stages) fresh.put(s);
    const DefMap& old = _data.defs["stages"];
    for (size_t i = 0; i < old.size(); ++i) {
        if (!fresh.has(old.ids()[i])) fresh.set(old.ids()[i], old.records()[i]);
    }
    _data.defs["stages"] = std::move(fresh);
}

void Modes::generate_all_maps() {
    const Var neutral = neutral_mods();
    std::vector<std::shared_ptr<StageDef>> all;
    for (const Var& map : maps.as_array()) {
        auto stages = generate_map_stages(map, neutral);
        all.insert(all.end(), stages.begin(), stages.end());
    }
    put_stages(all);
}

void Modes::_inject_defs() {
    // Catalogue files win over the mode data: a record already present stays.
    Var bosses = _read_json("bosses");
    if (bosses.is_array()) {
        DefMap& kind = _data.defs["bosses"];
        for (const Var& b : bosses.as_array()) {
            const std::string id = text(b.get("id"));
            if (!b.is_dict() || id.empty() || kind.has(id)) continue;
            kind.put(from_dict<BossDef>(b));
        }
    }

    DefMap& biomes = _data.defs["biomes"];
    for (const Var& map : maps.as_array()) {
        const std::string id = text(map.get("id"));
        if (biomes.has(id)) continue;
        Var fields = copy_record(map.get("biome"));
        fields["id"] = id;
        fields["name_key"] = text(map.get("name_key"));
        biomes.put(from_dict<BiomeDef>(fields));
    }
    if (!biomes.has("rush") && !maps.empty()) {
        // Maps are sorted by order by now, so this is the last map to play.
        Var fields = copy_record(maps.at(maps.size() - 1).get("biome"));
        fields["id"] = "rush";
        fields["name_key"] = "MODE_RUSH";
        fields["music"] = "boss_rush";
        biomes.put(from_dict<BiomeDef>(fields));
    }
}

}  // namespace fw
