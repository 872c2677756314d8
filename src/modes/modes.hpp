#pragma once
// Modes: what kind of run the player starts, and what the run was worth.
//
// One service, split by topic:
//  - modes.cpp: the mode data files, maps and their unlocking, heat levels,
//    mutators, turning a selection into a run configuration with its modifier
//    set, starting runs, and the run-start handler every run goes through;
//  - challenges.cpp: the seeded daily and weekly challenges, their attempts,
//    the advert-paid extra attempt, the ranked ticket and server overrides;
//  - stage_gen.cpp: stage records generated from the pacing data into the
//    catalogue, plus the bosses and biomes the mode data brings;
//  - scoring.cpp: the run score, the completion of the run result, clears,
//    bests, the boss-rush record, bonus gold and leaderboard boards.
//
// Records the Parts keep open (maps, heat levels, mutators, configurations,
// results) stay fw::Var: other services add fields to them (a live event adds
// `event_id` to a configuration, mutators of its own to `mutators`).
//
// The run_ended handler is connected ahead of every other listener: it writes
// the score and the mode's facts into the shared result record, and the
// results screen, the run report and the rest read what it wrote.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/scene/node.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Ads;
class Data;
class Events;
class Files;
class Game;
class Meta;
class Online;
class Save;
class StageDef;
class Translations;

class Modes : public Object {
public:
    // Current Unix time in whole seconds (UTC); tests inject their own.
    using Clock = std::function<int64_t()>;
    // Fields a service merges into the configuration of its own mode.
    using Provider = std::function<Var(const Var& selection)>;

    static constexpr int64_t MAX_HEAT = 10;
    static constexpr const char* DATA_DIR = "data/modes";
    static constexpr const char* WORLD_MAP_SCENE = "src/modes/ui/world_map";
    static constexpr const char* DEFAULT_HERO = "hedgehog";
    static const std::vector<std::string>& WORLD_MAP_SCREENS();
    // The six keys of a modifier set, each 1.0 when neutral.
    static const std::vector<std::string>& MOD_KEYS();

    // Every service must outlive this one. `ads` may be null (no extra daily
    // attempts then). Nothing is read or connected before setup().
    Modes(Events& events, Data& data, Save& save, Game& game, Meta& meta, Online& online, Translations& translations,
          const Files& files, Ads* ads = nullptr, Clock clock = nullptr);
    ~Modes() override;
    Modes(const Modes&) = delete;
    Modes& operator=(const Modes&) = delete;

    // Reads the mode data, writes bosses, biomes and the stages of every map
    // into the catalogue, connects the handlers and selects the first map
    // when the selected one is locked. A second call does nothing.
    void setup();

    // --- Mode data ------------------------------------------------------------
    Var maps = Var::array();  // sorted by "order"
    Var pacing = Var::dict();
    Var heat_levels = Var::array();
    Var mutators = Var::array();
    Var scoring = Var::dict();
    Var tutorial_steps = Var::array();

    // --- State ----------------------------------------------------------------
    Var selected = Var::dict({{"mode", "story"}, {"map", "meadow"}, {"heat", 1}});
    Var active = Var::dict();    // configuration of the run in progress
    Var _pending = Var::dict();  // adopted by the next run start
    Var last_result = Var::dict();
    Var breakdown = Var::dict();
    std::string weekly_server;       // weekly mutator named by the server
    Var daily_ticket = Var::dict();  // {daily_token, daily_day, seed} of a confirmed ranked attempt
    std::map<std::string, Provider, std::less<>> extra_modes;
    // Makes the tutorial overlay of a tutorial run, placed in the tree by
    // whoever sets the hook (the App), and returns a borrow; empty: none.
    std::function<Node*()> make_tutorial;

    Signal<const Var&> daily_changed;  // (state)
    Signal<int64_t> score_changed;     // (score)

    // --- Maps, heat, mutators -------------------------------------------------
    // The record with that id (a shared one), or an empty record.
    Var map_def(std::string_view id) const;
    Var mutator(std::string_view id) const;
    bool is_map(std::string_view id) const;
    // Appends a mutator brought at run time (a live event, the server). Its
    // multipliers that are not finite positive numbers are dropped, so a bad
    // value from outside can't zero or poison a run. False for a record
    // without an id.
    bool add_mutator(const Var& record);
    int64_t cleared_heat(std::string_view map_id) const;
    int64_t cleared_count() const;
    bool is_map_unlocked(std::string_view map_id) const;
    std::vector<std::string> unlocked_maps() const;
    int64_t max_heat(std::string_view map_id) const;
    bool needs_tutorial() const;
    double rush_best() const;
    Var mode_list() const;
    Var map_list() const;
    std::string _requirement(std::string_view map_id) const;

    // --- Configurations -------------------------------------------------------
    // Never fails: an unknown or locked map falls back to the last unlocked one.
    Var config_for(const Var& selection);
    // The modifier set of a configuration (heat, mutator, tutorial overrides).
    Var _mods(const Var& cfg) const;
    std::string describe(const Var& cfg) const;
    std::string play_label();
    // The `reward` modifier of the run in progress (1.0 between runs).
    double reward_mult() const;
    // The active mutator's size factor for the player (1.0 when none): the
    // hero node applies it when it spawns.
    double player_scale() const;

    // --- Actions --------------------------------------------------------------
    Var select(std::string_view mode, std::string_view map_id = "", int64_t heat = -1);
    // Starts a run of the selection through Game; false, changing nothing,
    // when the configuration may not start or a daily has no attempt left.
    bool start(std::string_view hero = "");
    void skip_tutorial();
    // The running tutorial overlay (a borrow), null when none.
    Node* tutorial() const;
    void open_world_map();

    // The layer Modes shows the world map on (drawing order 20, above the
    // screens) when no world map screen is shown; the App, which owns the
    // scene tree, makes and removes it.
    struct WorldMapLayer {
        // Removes the layer when there is one.
        std::function<void()> remove;
        // After one frame: shows the layer unless a world map screen (group
        // "modes_world_map") or the layer is already there.
        std::function<void()> show_soon;
    };
    static constexpr int WORLD_MAP_LAYER = 20;
    static constexpr const char* WORLD_MAP_GROUP = "modes_world_map";
    void set_world_map_layer(WorldMapLayer layer);

    // --- Daily and weekly challenges (challenges.cpp) -------------------------
    std::string utc_day() const;
    // {year, week, key, index} of the current UTC date.
    Var iso_week() const;
    // {week, mutator, map, seed}
    Var weekly_info() const;
    // {day, seed, map, mutator, ranked_left, extra_left, can_watch_ad, best};
    // rolls the profile's daily record over on a new UTC day.
    Var daily_state();
    Task<bool> watch_ad_for_daily();
    Task<void> refresh_online();

    // --- Stage generation (stage_gen.cpp) -------------------------------------
    // The five stages of a map for a modifier set; none (with a warning) for
    // a map without a boss.
    std::vector<std::shared_ptr<StageDef>> generate_map_stages(const Var& map, const Var& mods) const;
    std::vector<std::shared_ptr<StageDef>> generate_rush_stages(const Var& mods) const;
    // The given stages first, then the catalogue's other stages in their old order.
    void put_stages(const std::vector<std::shared_ptr<StageDef>>& stages);
    void generate_all_maps();

    // --- Scoring (scoring.cpp) -------------------------------------------------
    int64_t score() const;

private:
    // modes.cpp
    void _load_data();
    Var _read_json(std::string_view base) const;
    Var& _modes_record();
    Var _modes_get(std::string_view key) const;
    std::string _map_name(std::string_view map_id) const;
    std::string _tr(std::string_view key) const;
    void _on_run_started(const std::string& hero, const std::string& mode, int64_t seed);
    void _regenerate_for(const Var& cfg);
    void _on_navigate(const std::string& screen);
    void _remove_tutorial();

    // challenges.cpp
    Var& _daily_record();
    // Marks an attempt used and sets cfg's `ranked`; false when none is left.
    bool _consume_attempt(Var& cfg);
    Task<void> _request_ticket(int64_t seed);
    int64_t _now() const;

    // stage_gen.cpp
    void _inject_defs();

    // scoring.cpp
    void _reset_score();
    void _recompute();
    void _on_enemy_killed();
    void _on_stage_cleared(int64_t index);
    void _on_boss(const std::string& id, bool boss);
    void _on_run_ended(const Var& result);
    void _record_clear(const std::string& map_id, int64_t heat, int64_t prev);
    Var _boards(const Var& result) const;
    void _submit_boards(const Var& result);

    Events& _events;
    Data& _data;
    Save& _save;
    Game& _game;
    Meta& _meta;
    Online& _online;
    Translations& _translations;
    const Files& _files;
    Ads* _ads;
    Clock _clock;
    bool _started = false;
    WorldMapLayer _world_map_layer;
    WeakRef<Node> _tutorial;

    std::string _daily_day;  // day of the cached daily seed
    int64_t _daily_seed = 0;

    int64_t _combo = 0;
    double _last_kill_t = -99.0;
    std::set<std::string> _defeats;  // "%d:%s" of stage and id, counted once
};

}  // namespace fw
