/*
 * Exercises what the world promises its callers: how enemy flags are packed, what a damage record
 * holds, what an unimplemented world answers, how the base behaviour chases, and how pooled
 * enemies are reused. The WorldAPI tests use the base class itself or a subclass that overrides
 * the player side, which shows the defaults that build on an overridden method. The enemy pool
 * tests take a record through acquire, list, retire and recycle. It can be found by id while it is
 * listed, is still reachable by handle after retirement, and its storage is handed out again after
 * recycle. Identity therefore rests on ids and handles, not on addresses.
 */
#include "contracts/world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/pool.hpp"

namespace fw {
namespace {

TEST(WorldEnemyFlags, BitsAndAffixRoundTrip) {
    EnemyState st;
    EXPECT_EQ(st.affix(), -1);
    for (int n = 0; n < EnemyState::AFFIX_COUNT; ++n) {
        st.set_affix(n);
        EXPECT_EQ(st.affix(), n);
        // The affix is stored as n + 1 from bit 4 upwards, so that zero bits can mean no affix,
        // read as -1. Affix 0 is stored as 16 and affix 5 as 96.
        EXPECT_EQ(st.flags & EnemyState::AFFIX_MASK, (n + 1) << 4);
    }
    // Every flag of a live enemy set at once, with the highest affix, still
    // fits the snapshot's byte, and the affix stays readable among them.
    st.flags = 0;
    st.set_flag(EnemyState::FLAG_BOSS, true);
    st.set_flag(EnemyState::FLAG_MINIBOSS, true);
    st.set_flag(EnemyState::FLAG_ELITE, true);
    st.set_flag(EnemyState::FLAG_DYING, true);
    st.set_flag(EnemyState::FLAG_CHAMPION, true);
    st.set_affix(5);
    // The four low flags make 15, affix 5 is stored as 6 and makes 96, and the top flag adds 128:
    // 239 in total, which leaves the value below 256.
    EXPECT_EQ(st.flags, 1 + 2 + 4 + 8 + (6 << 4) + 128);
    EXPECT_LT(st.flags, 256);
    EXPECT_EQ(st.affix(), 5);
    EXPECT_TRUE(st.is_boss() && st.is_miniboss() && st.is_elite() && st.is_dying() && st.is_champion());

    // Clearing the affix or one flag leaves the rest alone.
    st.set_affix(-1);
    EXPECT_EQ(st.flags, 1 + 2 + 4 + 8 + 128);
    st.set_affix(6);  // out of range clears too
    EXPECT_EQ(st.affix(), -1);
    st.set_flag(EnemyState::FLAG_BOSS, false);
    EXPECT_FALSE(st.is_boss());
    EXPECT_TRUE(st.is_boss_or_miniboss());
    st.set_flag(EnemyState::FLAG_MINIBOSS, false);
    EXPECT_FALSE(st.is_boss_or_miniboss());
    EXPECT_TRUE(st.is_champion());
}

TEST(WorldDamageInfo, MakeFillsItsArgumentsAndLeavesTheRest) {
    const DamageInfo a = DamageInfo::make(12.5);
    EXPECT_EQ(a.amount, 12.5);
    EXPECT_EQ(a.source, "");
    EXPECT_EQ(a.dir, Vec2{});
    EXPECT_EQ(a.knockback, 0.0);
    EXPECT_FALSE(a.crit);

    const DamageInfo b = DamageInfo::make(3.0, "thorn_whip", {0.0, 1.0}, 60.0, true);
    EXPECT_EQ(b.source, "thorn_whip");
    EXPECT_EQ(b.dir, Vec2(0.0, 1.0));
    EXPECT_EQ(b.knockback, 60.0);
    EXPECT_TRUE(b.crit);
    // make has no parameter for these fields, so they keep their defaults even when a full
    // argument list is given. The owner defaults to peer 1, not 0.
    for (const DamageInfo* d : {&a, &b}) {
        EXPECT_EQ(d->element, "");
        EXPECT_EQ(d->owner_peer, 1);
        EXPECT_EQ(d->status, "");
        EXPECT_EQ(d->status_time, 0.0);
    }
}

// Keeps a copy of each hit, since the DamageInfo passed in may be a temporary that is gone once
// the call returns.
struct RecordingTarget : HitTarget {
    std::vector<DamageInfo> hits;
    void take_damage(const DamageInfo& info) override { hits.push_back(info); }
};

// A world that implements only the player side, as a test double would.
class PlayerOnlyWorld : public WorldAPI {
public:
    // Both pointers are borrowed and start out null, which stands for no player and no effects
    // layer until a test sets them.
    RecordingTarget* target = nullptr;
    Node* fx_layer = nullptr;
    HitTarget* local_player() override { return target; }
    // The position does not depend on target, so it is answered even while there is no player to
    // hit.
    Vec2 player_pos() const override { return {7.0, -3.0}; }

protected:
    // Null covers both an unknown name and a layer that is not set. add_to_layer takes it as the
    // sign to use the world itself.
    Node* layer(std::string_view name) override { return name == LAYER_FX ? fx_layer : nullptr; }
};

TEST(WorldApi, InertDefaultsAnswerNothingThere) {
    // The base class can be created directly, so a partial implementation has to override just the
    // methods it serves.
    WorldAPI w;
    // -1 is the answer for "no entity", here as in query_nearest below, so callers must check for
    // it before using the id.
    EXPECT_EQ(w.spawn_enemy("slime", {1.0, 1.0}), -1);
    w.despawn(1);
    EXPECT_FALSE(w.is_alive(1));
    EXPECT_EQ(w.entity_pos(1), Vec2{});
    EXPECT_EQ(w.entity_def(1), nullptr);
    EXPECT_TRUE(w.query_radius({}, 100.0).empty());
    EXPECT_TRUE(w.query_radius({}, 100.0, WorldAPI::MASK_PICKUP).empty());
    EXPECT_EQ(w.query_nearest({}, 100.0, WorldAPI::MASK_ENEMY | WorldAPI::MASK_CONTAINER), -1);
    EXPECT_TRUE(w.query_rect({0.0, 0.0, 10.0, 10.0}).empty());
    EXPECT_EQ(w.damage(1, DamageInfo::make(10.0)), 0.0);
    EXPECT_EQ(w.enemy_count(), 0);
    EXPECT_EQ(w.random_spawn_point(), Vec2{});
    // Unlike the zero positions and empty lists around it, the default view has a real size.
    EXPECT_EQ(w.view_rect(), Rect2(0.0, 0.0, 640.0, 360.0));
    EXPECT_EQ(w.entity_hp_ratio(1), 0.0);
    EXPECT_EQ(w.player_pos(), Vec2{});
    EXPECT_EQ(w.nearest_player_pos({50.0, 50.0}), Vec2{});
    const Var snap = w.export_state();
    EXPECT_TRUE(snap.is_dict());
    EXPECT_TRUE(snap.empty());
    // No player: a hit on the player goes nowhere and does not crash.
    w.damage_player(DamageInfo::make(5.0));
}

TEST(WorldApi, PlayerDefaultsFollowTheOverriddenPlayer) {
    PlayerOnlyWorld w;
    // The point asked from makes no difference by default: the answer is whatever player_pos
    // returns, here the overridden one.
    EXPECT_EQ(w.nearest_player_pos({100.0, 100.0}), Vec2(7.0, -3.0));
    // This hit is dropped, not held for later: once the hero is set, the list below contains the
    // "hazard" hit alone.
    w.damage_player(DamageInfo::make(5.0, "slime"));  // no target yet
    RecordingTarget hero;
    w.target = &hero;
    w.damage_player(DamageInfo::make(4.0, "hazard"));
    ASSERT_EQ(hero.hits.size(), 1u);
    EXPECT_EQ(hero.hits[0].amount, 4.0);
    EXPECT_EQ(hero.hits[0].source, "hazard");
}

TEST(WorldApi, AddToLayerFallsBackToTheWorldItself) {
    PlayerOnlyWorld w;
    EXPECT_EQ(w.add_to_layer(nullptr), nullptr);
    // The node is handed over as a unique_ptr and a plain pointer comes back, so the tree owns it
    // and shot is borrowed. The default layer is one that PlayerOnlyWorld does not know, hence the
    // world becomes the parent.
    Node* shot = w.add_to_layer(std::make_unique<Node>("shot"));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->get_parent(), &w);

    Node* fx = w.add_child(std::make_unique<Node>("fx"));
    w.fx_layer = fx;
    Node* burst = w.add_to_layer(std::make_unique<Node>("burst"), WorldAPI::LAYER_FX);
    EXPECT_EQ(burst->get_parent(), fx);
    Node* other = w.add_to_layer(std::make_unique<Node>("other"), "no_such_layer");
    EXPECT_EQ(other->get_parent(), &w);
}

TEST(WorldEnemyBehavior, BaseThinkChasesAtTheDefSpeed) {
    auto def = std::make_shared<EnemyDef>();
    def->speed = 40.0;
    EnemyBehavior chase;
    WorldAPI w;
    EnemyState st;
    st.def = def;
    st.pos = {10.0, 10.0};
    st.target_pos = {13.0, 14.0};
    // The offset to the target is (3, 4) with length 5, so the direction is (0.6, 0.8), and at
    // speed 40 the velocity is (24, 32).
    chase.think(st, 1.0 / 60.0, w);
    EXPECT_NEAR(st.vel.x, 24.0, 1e-9);
    EXPECT_NEAR(st.vel.y, 32.0, 1e-9);

    // Standing on the target leaves no direction to normalise. The velocity must become zero,
    // neither NaN from a division by zero length nor the (24, 32) left from the call before.
    st.target_pos = st.pos;
    chase.think(st, 1.0 / 60.0, w);
    EXPECT_EQ(st.vel, Vec2{});
}

TEST(WorldPool, StaleHandlesFindNothingAfterTheSlotIsReused) {
    Pool<int> pool;
    EXPECT_EQ(pool.get(PoolHandle{}), nullptr);
    auto a = pool.acquire();
    *a.item = 5;
    EXPECT_EQ(*pool.get(a.handle), 5);
    EXPECT_TRUE(pool.release(a.handle));
    // A handle is spent by its release, so a second release reports false and cannot free the slot
    // again.
    EXPECT_FALSE(pool.release(a.handle));
    auto b = pool.acquire();
    // Both handles name the same slot, so the slot number alone cannot tell them apart. The old
    // handle must still fail while the new one works.
    EXPECT_EQ(b.handle.slot, a.handle.slot);
    EXPECT_EQ(b.item, a.item);  // the same storage, reused
    EXPECT_EQ(pool.get(a.handle), nullptr);
    EXPECT_NE(pool.get(b.handle), nullptr);
    EXPECT_EQ(pool.live_count(), 1u);
}

TEST(WorldEnemyPool, RetiredRecordsStayReadableUntilRecycledAndIdsNeverComeBack) {
    EnemyPool pool;
    // a is a borrowed reference, and the test goes on reading it after retire. Once the record is
    // recycled and acquired again, the same reference shows the new enemy.
    EnemyState& a = pool.acquire(1);
    EXPECT_EQ(pool.find(1), nullptr);  // not listed before init is done
    a.hp = 5.0;
    a.data["shield"] = 3.0;
    ASSERT_TRUE(pool.list(1));
    EXPECT_FALSE(pool.list(1));
    ASSERT_EQ(pool.find(1), &a);
    const PoolHandle h = pool.handle(1);

    ASSERT_TRUE(pool.retire(1));
    EXPECT_FALSE(pool.retire(1));
    EXPECT_EQ(pool.find(1), nullptr);
    EXPECT_TRUE(pool.empty());
    // Until the next tick's recycle, a kept borrow still sees the dying record.
    ASSERT_EQ(pool.get(h), &a);
    EXPECT_TRUE(a.is_dying());

    pool.recycle();
    EXPECT_EQ(pool.get(h), nullptr);
    EnemyState& b = pool.acquire(2);
    pool.list(2);
    EXPECT_EQ(&b, &a);                 // the record was reused...
    EXPECT_EQ(pool.find(1), nullptr);  // ...but the old id and handle find nothing
    EXPECT_EQ(pool.get(h), nullptr);
    // ...and it starts over as a new record.
    EXPECT_EQ(b.id, 2);
    // A fresh record starts with 1 hit point, not 0, and nothing of the 5.0 set above remains.
    EXPECT_EQ(b.hp, 1.0);
    EXPECT_FALSE(b.is_dying());
    EXPECT_TRUE(b.data.empty());
    EXPECT_FALSE(b.has_waypoint());
    // Two enemies were served by a single record, so recycling replaced growth.
    EXPECT_EQ(pool.capacity(), 1u);
}

TEST(WorldEnemyPool, ARecycledRecordsScratchIsEmptyAndACopyKeptElsewhereIsUntouched) {
    EnemyPool pool;
    EnemyState& a = pool.acquire(1);
    a.timers["fire"] = 2.0;
    a.data["shield"] = 3.0;
    a.status["burn"].time = 4.0;
    a.timer = 1.5;
    a.dash_dir = {0.6, 0.8};
    a.orbit_angle = 2.0;
    a.orbit_radius = 90.0;
    a.mode = EnemyState::Mode::DASH;
    const Var kept = a.data;  // somebody still holds the old scratch record
    pool.list(1);
    pool.retire(1);
    pool.recycle();
    EnemyState& b = pool.acquire(2);
    ASSERT_EQ(&b, &a);
    EXPECT_TRUE(b.timers.is_dict());
    EXPECT_TRUE(b.timers.empty());
    EXPECT_TRUE(b.data.is_dict());
    EXPECT_TRUE(b.data.empty());
    EXPECT_TRUE(b.status.empty());
    EXPECT_EQ(b.timer, 0.0);
    EXPECT_EQ(b.dash_dir, Vec2{});
    EXPECT_EQ(b.orbit_angle, 0.0);
    EXPECT_EQ(b.orbit_radius, 0.0);
    EXPECT_EQ(b.mode, EnemyState::Mode::NONE);
    // kept shares the dictionary that a.data held. Emptying that dictionary in place would wipe
    // kept as well, so the reused record must receive a new one. The write to "tier" below checks
    // the same separation from the other side.
    EXPECT_FALSE(b.data.same_object(kept));
    EXPECT_EQ(kept.get("shield").as_real(), 3.0);
    b.data["tier"] = 1.0;
    EXPECT_FALSE(kept.has("tier"));
}

TEST(WorldEnemyPool, WalkSkipsTheKilledAndLeavesTheNewbornsForNextTime) {
    EnemyPool pool;
    for (int32_t id = 1; id <= 4; ++id) {
        pool.acquire(id);
        pool.list(id);
    }
    std::vector<int32_t> seen;
    // The pool may be changed from inside the walk. Enemy 3 is retired before its turn and
    // skipped, while 5 is listed during the walk and so appears in ids() afterwards but not in
    // seen.
    pool.for_each([&](EnemyState& st) {
        seen.push_back(st.id);
        if (st.id == 1) pool.retire(3);  // killed by another enemy's turn
        if (st.id == 2) {
            pool.acquire(5);
            pool.list(5);
        }
    });
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(pool.ids(), (std::vector<int32_t>{1, 2, 4, 5}));

    // A spawn nested in another's init is listed in id order all the same.
    pool.acquire(6);
    pool.acquire(7);
    pool.list(7);
    pool.list(6);
    EXPECT_EQ(pool.ids(), (std::vector<int32_t>{1, 2, 4, 5, 6, 7}));

    pool.acquire(8);  // waiting records are retired too
    pool.retire_all();
    EXPECT_TRUE(pool.empty());
    // Record 8 was acquired but never listed. Retiring it takes away its claim to be listed, so an
    // init that finishes late cannot bring it back.
    EXPECT_FALSE(pool.list(8));
}

}  // namespace
}  // namespace fw
