// The packaged enemies and bosses against what the behaviours understand,
// and every packaged boss driven through all of its phases.

#include <algorithm>
#include <set>

#include "contracts/data.hpp"
#include "enemies/behaviors.hpp"
#include "enemies/boss.hpp"
#include "enemies_fixture.hpp"
#include "support/test_folder.hpp"

namespace fw::testing {
namespace {

bool contains(std::span<const std::string_view> keys, const std::string& k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}

class ContentTest : public EnemiesTest {
protected:
    ContentTest() {
        // The packaged records replace whatever the base fixture put under these two kinds, so
        // every loop below walks shipped content only. The records sit behind shared pointers, so
        // they may outlive the local Data they were loaded with. The folder member is declared
        // below but is already built when this body runs.
        Files packaged(FW_SOURCE_ROOT, folder.user());
        Data real(packaged);
        for (const char* kind : {"enemies", "bosses"}) {
            data->defs[kind].clear();
            for (const auto& def : real.defs[kind]) data->defs[kind].put(def);
        }
    }
    test::TestFolder folder;
};

TEST_F(ContentTest, EveryRecordNamesAKnownBehaviourAndOnlyParamsItReads) {
    // Without a lower bound an empty or failed load would leave the loops nothing to check, and
    // the test would pass.
    ASSERT_GT(data->defs["enemies"].size(), 20u);
    for (const char* kind : {"enemies", "bosses"}) {
        for (const auto& d : data->defs[kind]) {
            const auto* def = dynamic_cast<const EnemyDef*>(d.get());
            ASSERT_TRUE(def);
            EXPECT_TRUE(EnemyRegistry::known(def->behavior)) << def->id << ": " << def->behavior;
            std::vector<std::string_view> keys;
            for (auto k : registry->param_keys(def->behavior)) keys.push_back(k);
            // An elite record wraps a second behaviour and keeps the params of both in one dict,
            // so the allowed keys are the union of the two lists. The state needs nothing but its
            // def for the base name to be found.
            if (def->behavior == "elite") {
                EnemyState st;
                st.def = std::dynamic_pointer_cast<const EnemyDef>(d);
                const std::string base = EBElite::base_name(st);
                EXPECT_TRUE(EnemyRegistry::known(base)) << def->id;
                for (auto k : registry->param_keys(base)) keys.push_back(k);
            }
            for (const std::string& k : def->params.as_dict().keys())
                EXPECT_TRUE(contains(keys, k))
                    << def->id << " has params key \"" << k << "\" that " << def->behavior << " never reads";
        }
    }
}

// The defaults passed to as_string ("hover", "ring", "grumble") stand in for keys a record leaves
// out, so a missing key is checked as that name and not skipped.
TEST_F(ContentTest, BossPhasesUseKnownModesAttacksAndEnemies) {
    const std::set<std::string> ten{"brambleking",   "capmother",     "clawdad",         "frostwyrm",
                                    "grand_grumble", "hollow_oracle", "leviathan_bloom", "nightmare_moth",
                                    "snowhowler",    "sprinklebeast"};
    std::set<std::string> found;
    for (const auto& d : data->defs["bosses"]) {
        const auto* b = dynamic_cast<const BossDef*>(d.get());
        ASSERT_TRUE(b);
        found.insert(b->id);
        EXPECT_TRUE(b->behavior == "boss" || b->behavior == "miniboss") << b->id;
        ASSERT_GT(b->phases.size(), 1u) << b->id;
        for (const Var& ph : b->phases.as_array()) {
            EXPECT_TRUE(contains(EBBoss::modes(), ph.get("behavior").as_string("hover"))) << b->id;
            if (ph.get("params").is_dict()) {
                for (const std::string& k : ph.get("params").as_dict().keys()) {
                    EXPECT_TRUE(contains(EBBoss::phase_param_keys(), k)) << b->id << " phase key " << k;
                }
            }
            ASSERT_GT(ph.get("attacks").size(), 0u) << b->id;
            for (const Var& a : ph.get("attacks").as_array()) {
                // The id also picks the list of allowed params, since each attack has its own
                // keys.
                const std::string id = a.get("id").as_string("ring");
                EXPECT_TRUE(contains(EBBoss::attack_ids(), id)) << b->id << " attack " << id;
                if (a.get("params").is_dict()) {
                    for (const std::string& k : a.get("params").as_dict().keys()) {
                        EXPECT_TRUE(contains(EBBoss::attack_param_keys(id), k)) << b->id << " " << id << " key " << k;
                    }
                }
                if (id == "summon") {
                    EXPECT_TRUE(data->enemy(a.get("params").get("enemy").as_string("grumble")));
                }
            }
            // A phase can list its own summons, apart from any attack with the id "summon", so
            // enemy names are looked up in both places.
            if (ph.get("summon").is_array()) {
                for (const Var& s : ph.get("summon").as_array()) {
                    EXPECT_TRUE(data->enemy(s.get("enemy").as_string("grumble"))) << b->id;
                }
            }
        }
    }
    // Equal sets fail both ways: on a boss that is gone and on a new one not yet added to the list
    // above.
    EXPECT_EQ(found, ten);
}

// Each boss is spawned once and pushed down through its phases by lowering its hit points to each
// phase's hp_pct. One step must be enough to enter the phase, so the phases have to be listed in
// the order the boss reaches them.
TEST_F(ContentTest, EveryBossGoesThroughAllPhasesAndUsesEveryAttack) {
    for (const auto& d : data->defs["bosses"]) {
        const auto* b = dynamic_cast<const BossDef*>(d.get());
        std::vector<int64_t> changes;
        auto conn = events.boss_phase_changed.connect([&](int64_t, int64_t p) { changes.push_back(p); });
        player_at({0, 0});
        const int32_t id = spawn(b->id, {150, 0});
        ASSERT_GT(id, 0) << b->id;
        const auto& phases = b->phases.as_array();
        for (size_t i = 0; i < phases.size(); ++i) {
            EnemyState& st = rec(id);
            // The min only ever lowers hit points: with max_hp 400 and hp_pct 0.5 a boss at 400
            // drops to 200, while one already at 150 stays there.
            st.hp = std::min(st.hp, phases[i].get("hp_pct").as_real(1.0) * st.max_hp);
            const size_t n = phases[i].get("attacks").size();
            int guard = 0;
            step();
            ASSERT_EQ(rec(id).phase, static_cast<int>(i)) << b->id;
            // Runs until the counter "ai" reaches the phase's number of attacks. The guard stops a
            // stuck boss after 3600 steps, a minute at 60 per second, and the check after the loop
            // then reports it.
            while (rec(id).data.get("ai").as_int() < static_cast<int64_t>(n) && guard++ < 60 * 60) {
                // Keep the crowd small: summons would fill the world's cap.
                for (int32_t e : std::vector<int32_t>(world->enemies().ids()))
                    if (e != id) world->despawn(e);
                // Repeated before each step so that a boss that gained hit points can't rise above
                // this phase's share.
                rec(id).hp = std::min(rec(id).hp, phases[i].get("hp_pct").as_real(1.0) * rec(id).max_hp);
                step();
            }
            EXPECT_GE(rec(id).data.get("ai").as_int(), static_cast<int64_t>(n)) << b->id << " phase " << i;
        }
        // The first phase is expected too, so a boss with three phases must report 0, 1, 2, each
        // once and in order.
        std::vector<int64_t> want;
        for (size_t i = 0; i < phases.size(); ++i) want.push_back(static_cast<int64_t>(i));
        EXPECT_EQ(changes, want) << b->id;
        // The slot writes to a vector that ends with this pass, so it is cut before the next boss.
        conn.disconnect();
        world->despawn(id);
        for (int32_t e : std::vector<int32_t>(world->enemies().ids())) world->despawn(e);
        // Leftover warnings and shots would otherwise be stepped along with the next boss.
        for (Telegraph* t : warnings()) world->remove_child(t);
        for (EnemyProjectile* s : shots()) world->remove_child(s);
    }
}

}  // namespace
}  // namespace fw::testing
