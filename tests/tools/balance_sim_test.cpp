// The balance simulator: its argument rules, per-minute buckets, level-up
// preferences, meta purchases over the packaged catalogue, and one whole run
// of the tool in a real App that must leave the player's files alone.

#include "tools/balance_sim.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/stats.hpp"
#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/rng.hpp"
#include "meta/meta.hpp"
#include "tools/tool.hpp"

namespace fs = std::filesystem;

namespace {

TEST(BalanceSimArgs, DefaultsNonNumbersAndClamps) {
    struct Case {
        fw::Var args;
        double ts, skill, cap;
        int64_t runs, heat;
    };
    const std::vector<Case> cases = {
        {fw::Var::dict(), 4.0, 1.0, 1500.0, 3, 0},
        {fw::Var::dict({{"ts", "0"}, {"runs", "2"}, {"cap", "120"}}), 0.01, 1.0, 120.0, 2, 0},
        {fw::Var::dict({{"ts", "-3"}, {"skill", "7"}, {"heat", "2"}}), 0.01, 1.0, 1500.0, 3, 2},
        {fw::Var::dict({{"ts", "fast"}, {"runs", "many"}, {"cap", "x1"}, {"skill", "-1"}}), 4.0, 0.0, 1500.0, 3, 0},
        {fw::Var::dict({{"ts", "nan"}, {"skill", "0.5"}}), 4.0, 0.5, 1500.0, 3, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const fw::BalanceArgs a = fw::read_balance_args(fw::ToolArgs(cases[i].args));
        EXPECT_DOUBLE_EQ(a.ts, cases[i].ts) << i;
        EXPECT_DOUBLE_EQ(a.skill, cases[i].skill) << i;
        EXPECT_DOUBLE_EQ(a.cap, cases[i].cap) << i;
        EXPECT_EQ(a.runs, cases[i].runs) << i;
        EXPECT_EQ(a.heat, cases[i].heat) << i;
        EXPECT_EQ(a.hero, "hedgehog") << i;
        EXPECT_EQ(a.map, "meadow") << i;
    }
}

TEST(BalanceSimRecord, MinutesFillGapsWithZeroAndTimesSnapToTenths) {
    std::vector<double> list;
    fw::add_per_minute(list, 5.0, 2.0);
    fw::add_per_minute(list, 59.99, 1.0);
    fw::add_per_minute(list, 185.0, 4.0);  // minute 3: minutes 1 and 2 stay 0
    fw::add_per_minute(list, 60.0, 0.5);   // the boundary belongs to the next minute
    EXPECT_EQ(list, (std::vector<double>{3.0, 0.5, 0.0, 4.0}));

    EXPECT_DOUBLE_EQ(fw::snap_tenth(12.34), 12.3);
    EXPECT_DOUBLE_EQ(fw::snap_tenth(12.35001), 12.4);
    EXPECT_DOUBLE_EQ(fw::snap_tenth(0.04), 0.0);
}

class BalanceSimApp : public ::testing::Test {
protected:
    BalanceSimApp() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        user = fs::temp_directory_path() / (std::string("fw_bsim_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(user);
        fs::create_directories(user);
    }
    ~BalanceSimApp() override {
        app.reset();
        fs::remove_all(user);
    }
    void make_app() {
        fw::AppOptions o;
        o.headless = true;
        // As main() makes a tool's App: no log file, no crash folder.
        o.tool = true;
        fw::set_log_echo(false);
        app = std::make_unique<fw::App>(o, fw::Files(FW_SOURCE_ROOT, user));
        fw::set_log_echo(true);
    }

    fs::path user;
    std::unique_ptr<fw::App> app;
};

TEST_F(BalanceSimApp, LevelUpOffersScoreByThePreferenceTable) {
    make_app();
    fw::Game& g = app->game();
    g.start_run("hedgehog", "solo", 5);
    g.weapons = fw::Var::dict({{"quill", 2}, {"moonbeam", 1}});
    g.trinkets = fw::Var::dict({{"dewdrop", 1}});
    const std::map<std::string, std::string> evolves = {{"honeycomb", "quill"}, {"ember", "flamebrush"}};
    auto offer = [](const char* type, const char* id, bool evolve = false) {
        return fw::Var::dict({{"type", type}, {"id", id}, {"evolve", evolve}});
    };
    struct Case {
        fw::Var offer;
        double score;
    };
    const std::vector<Case> cases = {
        {offer("weapon", "quill", true), 1000.0}, {offer("weapon", "quill"), 350.0},   // held, and the start weapon
        {offer("weapon", "moonbeam"), 300.0},                                          // held
        {offer("weapon", "stinger"), 200.0},                                           // new, fewer than three held
        {offer("trinket", "honeycomb"), 280.0},   {offer("trinket", "ember"), 140.0},  // evolves a weapon not held
        {offer("trinket", "dewdrop"), 150.0},     {offer("critter", "bumble"), 100.0}, {offer("stat", "heal"), 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(fw::levelup_offer_score(c.offer, g, "quill", evolves), c.score) << c.offer.dump();

    g.weapons["twinclaw"] = 1;
    EXPECT_DOUBLE_EQ(fw::levelup_offer_score(offer("weapon", "stinger"), g, "quill", evolves), 120.0);
}

TEST_F(BalanceSimApp, MetaBudgetBuysTheCheapestStepsFirst) {
    make_app();
    fw::Save& save = app->save();
    const fw::Data& data = app->data();
    struct Case {
        int64_t budget;
        int64_t spent;
    };
    // Steps: sunflower_bed 100, windmill 120, thorn_hedge 150 (found before
    // dew_fountain's 150), then 150 more...
    for (const Case& c : std::vector<Case>{{0, 0}, {99, 0}, {100, 100}, {250, 220}, {370, 370}}) {
        save.reset();
        EXPECT_EQ(fw::buy_meta_upgrades(data, save, "hedgehog", c.budget), c.spent) << c.budget;
        if (c.budget == 370) {
            EXPECT_EQ(save.hub_level("sunflower_bed"), 1);
            EXPECT_EQ(save.hub_level("windmill"), 1);
            EXPECT_EQ(save.hub_level("thorn_hedge"), 1);
            EXPECT_EQ(save.hub_level("dew_fountain"), 0);
        }
    }

    // A negative budget buys every step but decor; a talent node needs its parent.
    save.reset();
    int64_t all = 0;
    for (const std::string& id : data.ids("hub_buildings")) {
        const auto b = data.building(id);
        if (b->category == "decor") continue;
        for (const fw::Var& lv : b->levels.as_array()) all += lv.get("cost").as_int();
    }
    for (const fw::Var& node : data.hero("hedgehog")->tree.as_array()) all += node.get("cost").as_int();
    EXPECT_EQ(fw::buy_meta_upgrades(data, save, "hedgehog", -1), all);
    EXPECT_EQ(save.hub_level("lantern_path"), 0);
    EXPECT_EQ(save.hub_level("sunflower_bed"), 5);
    EXPECT_TRUE(save.has_tree_node("hedgehog", "signature"));
    EXPECT_EQ(save.get_currency("gold"), 0);
}

TEST_F(BalanceSimApp, ARunPrintsItsRecordAndLeavesThePlayersFilesAlone) {
    // The player's own profile, which the tool must neither write nor remove.
    fw::Var mine = fw::Save::default_profile();
    mine["marker"] = "the player's";
    const std::string mine_text = mine.dump();
    { std::ofstream(user / "profile.json") << mine_text; }
    make_app();

    const fw::ToolInfo* tool = fw::find_tool("BalanceSim");
    ASSERT_NE(tool, nullptr);
    ::testing::internal::CaptureStdout();
    const int code = tool->run(
        *app, fw::ToolArgs(fw::Var::dict({{"runs", "2"}, {"cap", "30"}, {"ts", "8"}, {"seed", "3"}, {"hlevel", "3"}})));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);

    std::vector<fw::Var> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SIM ", 0) != 0) continue;
        auto v = fw::Var::parse(line.substr(4));
        ASSERT_TRUE(v && v->is_dict()) << line;
        lines.push_back(*v);
    }
    ASSERT_EQ(lines.size(), 2u) << out;

    const std::vector<std::string> keys = {
        "hero", "heat", "meta", "hlevel", "skill", "lv_t", "evo_t", "mb_t", "boss_spawn_t", "boss_kill_t", "stage_t",
        "dmg", "ehp", "ecount", "xp", "meta_spent", "outcome", "time", "stage", "kills", "level", "gold_run", "seeds",
        "reward_gold", "bp_xp", "hero_xp", "weapons", "trinkets", "containers",
        // The crowd per minute: mean alive, most alive, mean inside the view.
        "alive", "alive_max", "onscreen"};
    const double gold_gain = app->meta().build_player_stats("hedgehog")->get_stat(fw::Stat::GOLD_GAIN, 1.0);
    for (const fw::Var& r : lines) {
        std::vector<std::string> got;
        for (const auto& [k, v] : r.as_dict()) got.push_back(k);
        EXPECT_EQ(got, keys);
        EXPECT_EQ(r.get("outcome").as_string(), "timeout");
        // Ended on the first tick past the cap, then snapped to tenths.
        EXPECT_GE(r.get("time").as_real(), 30.0);
        EXPECT_LE(r.get("time").as_real(), 30.1);
        EXPECT_EQ(r.get("hlevel").as_int(), 3);
        EXPECT_EQ(r.get("stage_t"), fw::Var::array({0.0}));
        EXPECT_GT(r.get("ecount").at(0).as_real(), 0.0);
        EXPECT_GT(r.get("dmg").at(0).as_real(), 0.0);
        EXPECT_GT(r.get("alive_max").at(0).as_real(), 0.0);
        EXPECT_LE(r.get("alive").at(0).as_real(), r.get("alive_max").at(0).as_real());
        EXPECT_LE(r.get("onscreen").at(0).as_real(), r.get("alive").at(0).as_real());
        // Rewards as the run record computes them for a run that was not won.
        const int64_t stage = r.get("stage").as_int();
        const int64_t gold_base = r.get("gold_run").as_int() + r.get("seeds").as_int() / 5 + stage * 25;
        EXPECT_EQ(r.get("reward_gold").as_int(), static_cast<int64_t>(static_cast<double>(gold_base) * gold_gain));
        EXPECT_EQ(r.get("hero_xp").as_int(), r.get("kills").as_int() / 8 + stage * 20);
        EXPECT_EQ(r.get("bp_xp").as_int(), 20 + stage * 10);
    }

    // No scratch profile, no snapshot, no offer state; the player's profile is
    // as it was, and the offer log holds only the session the App started.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(user)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"offer_events.jsonl", "profile.json"}));
    std::ifstream events(user / "offer_events.jsonl");
    std::vector<std::string> names;
    for (std::string line; std::getline(events, line);) names.push_back(fw::Var::parse(line)->get("name").as_string());
    EXPECT_EQ(names, std::vector<std::string>{"session_start"});
    std::ifstream f(user / "profile.json");
    const std::string now((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, mine_text);
}

TEST_F(BalanceSimApp, APlayersUnfinishedRunSnapshotIsKept) {
    const std::string snap = R"({"hero":"fox","seed":9,"stage":3})";
    { std::ofstream(user / "run_snapshot.json") << snap; }
    make_app();
    ::testing::internal::CaptureStdout();
    const int code = fw::find_tool("BalanceSim")->run(*app, fw::ToolArgs(fw::Var::dict({{"runs", "1"}, {"cap", "5"}})));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out.rfind("SIM {", 0), 0u) << out;
    std::ifstream f(user / "run_snapshot.json");
    const std::string now((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, snap);
    for (const auto& e : fs::directory_iterator(user))
        EXPECT_EQ(e.path().filename().string().rfind("balance_sim_", 0), std::string::npos) << e.path();
}

// The autopilot over a hand-made plateau in chunk (1, 0): tiles x 20..31 by
// y -5..2 (the bottom row is the face), a ramp down on its bottom side at
// tiles (24..25, 2) and one on its left side at tiles (19, -2..-1). The east
// edge is a sheer drop the hero cannot walk over.
class AutopilotTerrain : public ::testing::Test {
protected:
    void SetUp() override {
        elev.sync(7, 1, "meadow");
        fw::Chunk c;
        c.plat = {20, -5, 12, 8};
        c.bounds = c.plat.grown(1);
        c.ramps = {fw::Ramp::make(c.plat, 0, 24, 0, 0), fw::Ramp::make(c.plat, 3, 0, -2, 0)};
        elev.cur()->put_chunk(1, 0, c);
    }

    static fw::Vec2 tile(int tx, int ty) { return {tx * 16.0 + 8.0, ty * 16.0 + 8.0}; }

    struct Walk {
        fw::Vec2 end;
        double reached_t = -1.0;  // when the hero came within 8 px of the target
        bool crossed_ramp = false;
        double left_plateau_t = -1.0;
    };

    // Steers the hero at 90 px/s for up to `seconds`, deciding every third
    // tick; the terrain moves it as it moves the player in a run.
    Walk walk(fw::Vec2 from, std::optional<fw::Vec2> target, bool use_terrain, double seconds,
              const std::vector<fw::AutopilotView::Enemy>& enemies = {}) {
        elev.set_p_hl(elev.hl_reset(from));
        const bool started_high = elev.p_hl() >= 2;
        fw::Rng rng;
        rng.seed(3);
        Walk w;
        fw::Vec2 pos = from, dir;
        for (int tick = 0; tick < static_cast<int>(seconds * 60.0); ++tick) {
            const double t = tick / 60.0;
            if (tick % 3 == 0) {
                fw::AutopilotView v;
                v.me = pos;
                v.hl = elev.p_hl();
                v.terrain = use_terrain ? &elev : nullptr;
                v.run_time = t;
                if (target) v.targets.push_back({*target, 1.0});
                v.enemies = enemies;
                dir = fw::autopilot_move(v, rng).dir;
            }
            pos = elev.move_player(pos, dir * (90.0 / 60.0));
            if (elev.p_hl() % 2 != 0) w.crossed_ramp = true;
            if (started_high && elev.p_hl() == 0 && w.left_plateau_t < 0.0) w.left_plateau_t = t;
            if (target && w.reached_t < 0.0 && pos.distance_to(*target) < 8.0) w.reached_t = t;
        }
        w.end = pos;
        return w;
    }

    fw::Elevation elev;
};

TEST_F(AutopilotTerrain, ThePickupBelowIsReachedDownARamp) {
    const fw::Vec2 on_top = tile(29, -2), below_east = tile(35, -2);
    const Walk w = walk(on_top, below_east, true, 12.0);
    EXPECT_TRUE(w.crossed_ramp);
    EXPECT_GE(w.left_plateau_t, 0.0);
    EXPECT_GE(w.reached_t, 0.0) << "ended at " << w.end.x << ", " << w.end.y;

    // Heading straight for it, the hero presses against the drop and stays up.
    const Walk straight = walk(on_top, below_east, false, 12.0);
    EXPECT_LT(straight.left_plateau_t, 0.0);
    EXPECT_LT(straight.reached_t, 0.0);
}

TEST_F(AutopilotTerrain, APickupUpOnThePlateauIsReachedUpARamp) {
    const fw::Vec2 ground_east = tile(35, -2), on_top = tile(29, -2);
    const Walk w = walk(ground_east, on_top, true, 12.0);
    EXPECT_TRUE(w.crossed_ramp);
    EXPECT_GE(w.reached_t, 0.0) << "ended at " << w.end.x << ", " << w.end.y;
    EXPECT_EQ(elev.p_hl(), 2);
}

TEST_F(AutopilotTerrain, FleeingAlongTheDropInsteadOfPressingIntoIt) {
    // An enemy just west of the hero, who stands at the plateau's east edge.
    const fw::Vec2 at_edge = tile(31, -2);
    const fw::AutopilotView::Enemy foe{at_edge - fw::Vec2{20.0, 0.0}, 6.0, false};
    const Walk w = walk(at_edge, std::nullopt, true, 1.5, {foe});
    EXPECT_GT(w.end.distance_to(foe.pos), 60.0) << "ended at " << w.end.x << ", " << w.end.y;

    const Walk pinned = walk(at_edge, std::nullopt, false, 1.5, {foe});
    EXPECT_LT(pinned.end.distance_to(foe.pos), 45.0);
}

}  // namespace
