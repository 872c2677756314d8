// Each shipped hero's skill, pressed in a run of the App, does what its
// effect list describes: the press goes through the spell interpreter. The
// hero also enters the run in its kit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "ui/router.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;

// Counts the weapon nodes at any depth below the given node, leaving out the node itself. The test
// compares counts taken from the root before and after the press, so a new weapon shows up
// wherever the skill parents it.
int spell_weapons(fw::Node& node) {
    int n = 0;
    for (size_t i = 0; i < node.get_child_count(); ++i) {
        fw::Node* c = node.get_child(i);
        if (dynamic_cast<fw::WeaponBehavior*>(c)) ++n;
        n += spell_weapons(*c);
    }
    return n;
}

TEST(HeroSkillsApp, EveryShippedSkillHasItsEffectInARun) {
    const fs::path user = fs::temp_directory_path() / ("fw_hero_skills_" + std::to_string(::getpid()));
    for (const char* hero : {"bee", "bunny", "fox", "frog", "hedgehog", "mouse", "owl", "snail"}) {
        SCOPED_TRACE(hero);
        // A failed ASSERT returns before the last remove_all, so each pass clears the folder
        // itself. An empty folder and a new App per hero keep one hero's saved state out of the
        // next one's run.
        fs::remove_all(user);
        fs::create_directories(user);
        fw::AppOptions o;
        o.headless = true;
        fw::set_log_echo(false);
        auto app = std::make_unique<fw::App>(o, fw::Files(FW_SOURCE_ROOT, user));
        fw::set_log_echo(true);
        auto node = app->scenes().load(fw::Main::RUN_SCENE);
        auto* scene = dynamic_cast<fw::RunScene*>(node.get());
        ASSERT_TRUE(scene);
        // The arguments go in before the scene enters the tree, and the player is read straight
        // after add_child with no frame between. The root takes ownership there; scene stays a
        // plain pointer.
        scene->args = fw::Var::dict({{"hero", hero}, {"seed", 5}});
        app->tree().root()->add_child(std::move(node));
        fw::Player* p = scene->player();
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->hero);
        const fw::Var skill = p->hero->skill;
        const std::string skill_id = skill.get("id").as_string();

        // An enemy right beside the hero for the hits, the hero hurt for heals.
        const int32_t foe = scene->spawn_enemy("grumble", p->position() + fw::Vec2{20, 0});
        ASSERT_GT(foe, 0);
        // Both directions point along +x, where the enemy stands 20 units away, so a directed
        // skill goes toward it.
        p->facing = {1, 0};
        p->aim = {1, 0};
        p->hp = p->max_hp * 0.5;
        const double hp_before = p->hp;
        const int weapons_before = spell_weapons(*app->tree().root());
        int hits = 0;
        // Only damage that carries the skill's id as its source counts, so a hit from another
        // weapon cannot pass for the skill's.
        app->events().enemy_damaged.connect([&](int64_t, const fw::DamageInfo& info, double) {
            if (info.source == skill_id) ++hits;
        });

        const size_t drawn_before = app->fx().hero_vfx()->effects().size();
        p->use_skill();
        EXPECT_GT(p->skill_cd_left, 0.0);
        EXPECT_GT(app->fx().hero_vfx()->effects().size(), drawn_before) << "the cast is not drawn";
        bool wants_hit = false;
        // The states are read before any tick, so a short one cannot have run out yet. A type
        // without a branch gets no check of its own, but damage above 0 still asks for a hit
        // later, except on a dash.
        for (const fw::Var& e : skill.get("effects").as_array()) {
            const std::string type = e.get("type").as_string();
            SCOPED_TRACE(type);
            if (type == "shield") {
                EXPECT_GE(p->shield, e.get("amount").as_real());
                EXPECT_GE(p->invuln_left, e.get("invuln").as_real());
            } else if (type == "dash") {
                EXPECT_GT(p->dash_left, 0.0);
            } else if (type == "heal") {
                EXPECT_GT(p->hp, hp_before);
            } else if (type == "haste") {
                EXPECT_GT(p->speed_boost, 1.0);
            } else if (type == "reflect") {
                EXPECT_GT(p->reflect_left, 0.0);
            } else if (type == "buff") {
                // Each buff is checked through the cooldown stat, so a skill that buffs only some
                // other stat would fail here.
                EXPECT_LT(p->stat("cooldown", 1.0), 1.0);
            } else if (type == "weapon") {
                EXPECT_GT(spell_weapons(*app->tree().root()), weapons_before);
            }
            if (e.get("damage").as_real(0.0) > 0.0 && type != "dash") wants_hit = true;
        }
        // 90 steps of 1/60 s make 1.5 s, time for hits that land after the press.
        for (int i = 0; i < 90; ++i) app->tree().tick(DT, DT);
        if (wants_hit) {
            EXPECT_GT(hits, 0);
        }

        // Dressed in its kit: the three spells of level 1, the ultimate
        // charged by its kills, the class meter; each slot casts.
        ASSERT_EQ(p->spells.size(), 3u);
        EXPECT_DOUBLE_EQ(p->ultimate_cost, p->hero->ultimate.get("charge_kills").as_real());
        EXPECT_TRUE(p->find_child("ClassMechanic", false));
        // The slots are cast with no tick between them, so one slot's cooldown must not hold back
        // another.
        for (int slot = 0; slot < 3; ++slot) EXPECT_TRUE(p->cast_spell(slot)) << slot;
        EXPECT_GT(p->spell_cd_left[0], 0.0);
        p->ultimate_charge = p->ultimate_cost;
        EXPECT_TRUE(p->cast_ultimate());
        // The App goes before the next pass wipes the folder it was given.
        app.reset();
    }
    fs::remove_all(user);
}

}  // namespace
