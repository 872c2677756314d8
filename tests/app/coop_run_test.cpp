// Co-op runs: a host and its partners, each a whole App with its own run
// scene, gateway and user folder, linked by an in-memory room that routes
// like the relay. Messages cross only when the room delivers them, between
// ticks, as they would between frames.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/net.hpp"
#include "core/game.hpp"
#include "engine/data/gzip.hpp"
#include "engine/data/value_codec.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "envobj/env_objects.hpp"
#include "online/memory_room.hpp"
#include "online/online.hpp"
#include "online/remote_flags.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "social/ui/emote_bar.hpp"
#include "ui/hud.hpp"
#include "ui/overlay.hpp"
#include "ui/router.hpp"
#include "ui/run_widgets.hpp"
#include "ui/ui_modal.hpp"

namespace fs = std::filesystem;

namespace {

// One frame at 60 Hz. The step counts in the tests turn into game time through it: steps(60) is
// one second and steps(120) is two.
constexpr double DT = 1.0 / 60.0;
// Passed to each run scene as its run seed, so host and partners build the same run. It is
// separate from the per-App generator seeds set in start().
constexpr int64_t SEED = 77;

// One player's side of the room. The App is owned here; scene is a bare pointer into that App's
// tree, so it dies with the App and must not be used after app is reset. hero() dereferences the
// scene's player unchecked and needs a started run.
struct Machine {
    fs::path dir;
    std::unique_ptr<fw::App> app;
    fw::RunScene* scene = nullptr;

    fw::Game& game() { return app->game(); }
    fw::Events& events() { return app->events(); }
    fw::Player& hero() { return *scene->player(); }
};

// Fixture that owns the room and the machines and moves them in lockstep. A test calls start()
// first, then either step(), which ticks the scenes and delivers, or emits events and calls
// room->deliver() itself when it needs to control exactly what has crossed. Peer ids count from 1
// while machines count from 0, so machine i is peer i + 1.
class CoopRunTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT left the test body early, so the user folders are removed on that
    // path too.
    ~CoopRunTest() override { reset(); }

    // Every machine gone and a new, empty room.
    void reset() {
        // Each App is detached from the room while the room still exists, then destroyed, and only
        // then is its folder deleted, so the folder never goes while its owner is alive.
        for (Machine& m : machines) {
            if (m.app) m.app->online().detach_room();
            m.app.reset();
            fs::remove_all(m.dir);
        }
        machines.clear();
        kept.clear();
        // Replaced last, once no App is attached to the old room. A test may therefore call
        // reset() and start() again and begin with peer 1 and no leftovers.
        room = std::make_unique<fw::MemoryRoom>();
    }

    // A room of `count` players, peer 1 hosting, each in a co-op run of one seed.
    void start(int count) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::map<int64_t, fw::Online::Peer> roster;
        // Every machine gets the same roster. For two players it is 1: P1/user1 and 2: P2/user2;
        // tests rely on these names, for example in the emote feed.
        for (int i = 1; i <= count; ++i) roster[i] = {"P" + std::to_string(i), "user" + std::to_string(i)};
        room->set_host(1);
        // Sized once before the loop, so the vector does not reallocate while references to its
        // elements are in use.
        machines.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            Machine& m = machines[static_cast<size_t>(i)];
            // Test name, machine index and process id together keep folders apart between tests,
            // between the machines of one test and between test processes running at the same
            // time.
            m.dir = fs::temp_directory_path() / (std::string("fw_coop_") + info->name() + "_" + std::to_string(i) +
                                                 "_" + std::to_string(::getpid()));
            fs::remove_all(m.dir);
            fs::create_directories(m.dir);
            fw::AppOptions o;
            o.headless = true;
            // The log echo is silenced only while the App is being built and comes back on
            // straight after.
            fw::set_log_echo(false);
            m.app = std::make_unique<fw::App>(o, fw::Files(FW_SOURCE_ROOT, m.dir));
            fw::set_log_echo(true);
            // Each App gets a different generator seed, 100 for the host, 101 for the first
            // partner and so on. Whatever the machines agree on must then come from the run seed
            // or from messages, not from identical generators.
            m.app->rng().seed(100 + static_cast<uint64_t>(i));
            fw::Online& online = m.app->online();
            // Room and roster are set before the scene enters the tree, because the run starts on
            // entry and has to know by then which peer it is and whether it hosts.
            online.attach_room(room->endpoint(i + 1), "room");
            online.set_roster(i + 1, i == 0, roster);
            auto node = m.app->scenes().load(fw::Main::RUN_SCENE);
            // The pointer is taken before add_child moves the node's ownership into the tree. The
            // args must also be in place by then, since started() is expected to hold as soon as
            // add_child returns.
            m.scene = dynamic_cast<fw::RunScene*>(node.get());
            ASSERT_NE(m.scene, nullptr);
            m.scene->args = fw::Var::dict({{"hero", "hedgehog"}, {"mode", "coop"}, {"seed", SEED}});
            m.app->tree().root()->add_child(std::move(node));
            ASSERT_TRUE(m.scene->started());
        }
    }

    // Valid only after start(). The host is always index 0; client() without an argument is the
    // first partner, which is peer 2.
    Machine& host() { return machines[0]; }
    Machine& client(size_t i = 1) { return machines[i]; }

    // One tick on every machine, then the room delivers. Heroes stay unhurt
    // and level-ups are taken at once unless the test says otherwise; with
    // `quiet` every enemy the director spawned leaves the host at once.
    void step(bool quiet = true) {
        // Preparation before the tick. A machine whose run has ended is skipped here but is still
        // ticked below.
        for (Machine& m : machines) {
            if (m.game().state() == fw::Game::State::ENDED) continue;
            // Raised to at least one second, never lowered, so a longer protection such as the one
            // after a revive survives and can be measured. A dead hero is left as it is.
            if (fw::Player* p = m.scene->player(); p && !p->dead) p->invuln_left = std::max(p->invuln_left, 1.0);
            // Loops because several level-ups can be pending, and a run waiting in LEVELUP would
            // not play on. The check on choices keeps at(0) in range and ends the loop if nothing
            // is offered.
            while (m.game().state() == fw::Game::State::LEVELUP && m.game().choices.size() > 0)
                m.game().pick_levelup(m.game().choices.at(0));
        }
        if (quiet) {
            // The ids are copied first because despawn changes the pool they come from. This runs
            // before the tick, so an enemy the director adds during a tick is removed at the start
            // of the next step.
            const std::vector<int32_t> ids = host().scene->enemies().ids();
            for (int32_t id : ids)
                if (!kept.count(id)) host().scene->sim().despawn(id);
        }
        // All machines tick before anything is delivered, so no machine sees another's message
        // from the same tick, whatever their order in the vector. A question and its answer thus
        // need more than one step, which is why the tests run a few steps before checking.
        for (Machine& m : machines) m.scene->tick(DT);
        room->deliver();
    }
    void steps(int n, bool quiet = true) {
        for (int i = 0; i < n; ++i) step(quiet);
    }

    // An enemy the quiet steps leave alone, standing still.
    int32_t spawn(fw::Vec2 at, const std::string& def = "") {
        // Without a def the first id of the enemies table is used; which enemy that is does not
        // matter to the callers.
        std::string id = def;
        if (id.empty()) id = host().app->data().ids("enemies").front();
        const int32_t e = host().scene->spawn_enemy(id, at);
        EXPECT_GT(e, 0);
        // Recorded so that quiet steps do not despawn it. With its speed at zero the enemy stays
        // where it was put, which the tests with exact distances depend on.
        kept.insert(e);
        if (fw::EnemyState* st = host().scene->enemies().find(e)) st->speed_mul = 0.0;
        return e;
    }

    // Declared before machines, so it is destroyed after them: members go in reverse order and the
    // Apps are attached to this room.
    std::unique_ptr<fw::MemoryRoom> room = std::make_unique<fw::MemoryRoom>();
    std::vector<Machine> machines;
    std::set<int32_t> kept;
};

// Follows the mirror from the first snapshot to a kill: which enemies are sent, how closely the
// ghosts match the host's enemies, and that counters and the death reach the partner.
TEST_F(CoopRunTest, OneRunOnBothWithTheSameEnemiesAndCounters) {
    start(2);
    EXPECT_TRUE(host().game().is_host);
    EXPECT_FALSE(client().game().is_host);
    EXPECT_EQ(client().game().run_seed, host().game().run_seed);
    EXPECT_EQ(client().hero().peer_id, 2);

    // Before its first input the partner's picture is centred on the host.
    const fw::Vec2 far{2000.0, 0.0};
    // No step has run, so the host has not heard of this position. The enemy 100 pixels from the
    // host is therefore in peer 2's snapshot although that hero stands about 1900 pixels from it.
    client().hero().set_position(far);
    const int32_t near_host = spawn({100.0, 0.0});
    fw::NetSnapshot early;
    host().scene->build_snapshot(2, fw::Var::array(), fw::Var::array(), fw::Var::dict(), early);
    ASSERT_EQ(early.entity_count(), 1u);
    EXPECT_EQ(early.entity_id(0), near_host);

    steps(6);
    ASSERT_EQ(host().scene->remotes().count(2), 1u);
    EXPECT_NEAR(host().scene->remotes().at(2).pos.x, far.x, 0.11);
    // Now around the partner (within the host's straggler reach): 519 pixels
    // away is sent, 520 is not.
    const fw::Vec2 side{-600.0, 0.0};
    client().hero().set_position(side);
    steps(2);
    // With the partner at (-600, 0), this enemy is 519 away and the next one exactly 520, so the
    // limit itself is excluded. The boss is about 58 away and near_host at (100, 0) is 700 away,
    // which leaves two enemies in the mirror.
    const int32_t in_range = spawn(side + fw::Vec2{519.0, 0.0});
    const int32_t out_of_range = spawn(side + fw::Vec2{0.0, 520.0});
    const int32_t boss = spawn(side + fw::Vec2{-50.0, 30.0}, host().app->data().ids("bosses").front());
    steps(6);
    const fw::EnemyPool& mirror = client().scene->enemies();
    EXPECT_EQ(mirror.size(), 2u);
    ASSERT_TRUE(mirror.find(in_range));
    EXPECT_FALSE(mirror.find(out_of_range));
    EXPECT_FALSE(mirror.find(near_host));  // beyond 520 of the partner now: gone from its mirror
    const fw::EnemyState* ghost = mirror.find(in_range);
    const fw::EnemyState* real = host().scene->enemies().find(in_range);
    // A mirrored enemy keeps the host's id, so the same number finds it in both pools. net_pos
    // holds the position last received and pos the one shown, which moves towards it.
    EXPECT_TRUE(ghost->ghost);
    EXPECT_EQ(ghost->def->id, real->def->id);
    EXPECT_NEAR(ghost->net_pos.x, real->pos.x, 0.125);
    EXPECT_NEAR(ghost->pos.x, ghost->net_pos.x, 1.0);  // eased there by the client's ticks
    ASSERT_TRUE(mirror.find(boss));
    EXPECT_EQ(mirror.find(boss)->def->id, host().scene->enemies().find(boss)->def->id);
    EXPECT_DOUBLE_EQ(mirror.find(boss)->max_hp, mirror.find(boss)->def->hp);

    // The host's counters, and its hero as one of the partner's remote peers.
    host().game().kills = 17;
    host().game().score = 950;
    int64_t pops = 0;
    // Counts the pops heard on the client. The kill happens only on the host, so the single pop
    // expected below has to come from the mirror noticing the death.
    client().events().sfx_request.connect(client().scene, [&pops](const std::string& name, fw::Vec2) {
        if (name == "enemy_pop") ++pops;
    });
    // The pointers ghost and real are not read after this line, because the kill takes the enemy
    // out of the pools they point into.
    host().scene->sim().kill(in_range, "test");
    steps(3);
    EXPECT_EQ(client().game().kills, host().game().kills);
    EXPECT_EQ(client().game().score, host().game().score);
    // The client's time is the one in the last snapshot, so it may trail the host's by a few
    // ticks.
    EXPECT_NEAR(client().game().stage_time, host().game().stage_time, 3 * DT);
    EXPECT_EQ(pops, 1);
    EXPECT_FALSE(mirror.find(in_range));
    ASSERT_EQ(client().scene->remotes().count(1), 1u);
    EXPECT_GT(client().game().run_time, 0.0);
}

// Covers three outcomes in turn: the host brings its partner back, the partner brings the host
// back, and with nobody standing the run ends on both machines.
TEST_F(CoopRunTest, RevivesGoBothWaysAndTheRunEndsForAll) {
    start(2);
    steps(4);
    ASSERT_EQ(host().scene->remotes().count(2), 1u);
    // Both heroes start on one spot: within 60 pixels of each other.
    fw::RemotePeer& rec = host().scene->remotes().at(2);
    // Only the host's record is changed. That the client's hero is dead three steps later shows
    // that the host decides who is down and the client follows.
    rec.down = true;
    rec.hp = 0.0;
    int64_t client_revived = 0;
    client().events().revived.connect(client().scene, [&client_revived] { ++client_revived; });
    steps(3);
    EXPECT_TRUE(client().hero().dead);
    steps(120);
    EXPECT_FALSE(host().scene->remotes().at(2).down);
    EXPECT_FALSE(client().hero().dead);
    EXPECT_EQ(client_revived, 1);
    // The client comes back with a whole number of hit points, the host further down with the
    // exact half. A maximum of 105 would give 52 here and 52.5 there.
    EXPECT_DOUBLE_EQ(client().hero().hp, std::trunc(0.5 * client().hero().max_hp));
    // step() only tops protection up to 1.0, so a value above 1.5 can only come from the revive.
    EXPECT_GT(client().hero().invuln_left, 1.5);

    // The host down while its partner stands by: up at half after 2 s.
    fw::Player& hp = host().hero();
    // Set directly, without player_died, so only the revive timer is exercised. After 60 steps one
    // of the two seconds has passed; the next 61 make 121 ticks, just past the end.
    hp.dead = true;
    hp.hp = 0.0;
    steps(60);
    EXPECT_TRUE(hp.dead);
    EXPECT_GT(host().scene->self_revive_timer(), 0.9);
    steps(61);
    EXPECT_FALSE(hp.dead);
    EXPECT_DOUBLE_EQ(hp.hp, 0.5 * hp.max_hp);

    // Dead with every partner down: the death of all, on both.
    host().scene->remotes().at(2).down = true;
    hp.dead = true;
    host().events().player_died.emit();
    EXPECT_EQ(host().game().state(), fw::Game::State::ENDED);
    room->deliver();
    EXPECT_EQ(client().game().state(), fw::Game::State::ENDED);
    EXPECT_EQ(client().game().last_result().get("outcome").as_string(), "death");
    EXPECT_FALSE(client().app->online().in_room());
}

TEST_F(CoopRunTest, TheHostsAdvertisedReviveOfferHoldsNobodyStill) {
    start(2);
    // With this flag on, a lethal hit opens the revive offer instead of leaving the host plainly
    // dead.
    host().app->remote_flags().set(fw::RemoteFlags::ADS, true);
    steps(4);
    ASSERT_EQ(host().scene->remotes().count(2), 1u);
    // Whole frames through each tree, so a pause anywhere would stop that machine.
    auto frames = [this](int n) {
        for (int i = 0; i < n; ++i) {
            for (int32_t id : host().scene->enemies().ids()) host().scene->sim().despawn(id);
            for (Machine& m : machines) {
                while (m.game().state() == fw::Game::State::LEVELUP && m.game().choices.size() > 0)
                    m.game().pick_levelup(m.game().choices.at(0));
                m.app->tree().tick(DT, DT);
                m.app->tree().frame(DT, DT);
            }
            room->deliver();
        }
    };
    fw::Player& hp = host().hero();
    // The earlier steps left up to a second of protection; without clearing both timers the hit
    // would be ignored.
    hp.invuln_left = 0.0;
    hp.iframes_left = 0.0;
    fw::DamageInfo hit;
    hit.amount = 1e9;
    hit.source = "test";
    hp.take_damage(hit);
    ASSERT_TRUE(hp.awaiting_revive);
    fw::UiModal* offer = host().app->overlay().modal.get();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->kind, "revive");
    EXPECT_FALSE(host().app->tree().is_paused());

    const int64_t host_ticks = host().scene->tick_count();
    const int64_t client_ticks = client().scene->tick_count();
    frames(60);
    // At least one scene tick for each of the 60 frames, on both machines, while the offer is
    // open.
    EXPECT_GE(host().scene->tick_count() - host_ticks, 60);
    EXPECT_GE(client().scene->tick_count() - client_ticks, 60);
    // The offer open, the partner standing by does not count yet.
    EXPECT_DOUBLE_EQ(host().scene->self_revive_timer(), 0.0);

    // Unanswered, the offer runs out in game time and closes; the co-op rule
    // then has the partner bring the host back.
    frames(static_cast<int>(fw::Player::REVIVE_WAIT / DT) + 5);
    EXPECT_FALSE(hp.awaiting_revive);
    EXPECT_EQ(host().app->overlay().modal.get(), nullptr);
    EXPECT_NE(host().game().state(), fw::Game::State::ENDED);
    frames(static_cast<int>(fw::RunScene::REVIVE_TIME / DT) + 5);
    EXPECT_FALSE(hp.dead);
    EXPECT_FALSE(host().app->tree().is_paused());
}

TEST_F(CoopRunTest, TheHudsEmoteBarSendsToTheRoomAndShowsThePartnersEmotes) {
    start(2);
    steps(2);
    // Gives null both when there is no HUD and when the HUD has no emote bar, since a dynamic_cast
    // of a null pointer is null. The last check of the test relies on this.
    auto bar_of = [](Machine& m) -> fw::EmoteBar* {
        auto* hud = dynamic_cast<fw::UiHud*>(m.app->overlay().hud.get());
        return hud ? dynamic_cast<fw::EmoteBar*>(hud->emote_bar) : nullptr;
    };
    fw::EmoteBar* mine = bar_of(host());
    fw::EmoteBar* theirs = bar_of(client());
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(mine->settings().columns, fw::UiHud::EMOTE_COLUMNS);
    EXPECT_FALSE(mine->grid_shown());
    // Left, below the column of bars and the bloom meter under it.
    auto* hud = dynamic_cast<fw::UiHud*>(host().app->overlay().hud.get());
    EXPECT_DOUBLE_EQ(mine->position().x, fw::UiHud::EMOTE_AT.x);  // no safe area on the desktop
    // The bar has two lower bounds, the bottom of the left column plus a gap and its own fixed
    // top; the larger one decides where it sits.
    EXPECT_GE(mine->position().y, hud->left_column->global_rect().end().y + fw::UiHud::EMOTE_BELOW_LEFT);
    EXPECT_GE(mine->position().y, fw::UiHud::EMOTE_AT.y);

    mine->toggle();
    // Frames are run after the toggle so that the opened grid has been laid out before its size
    // and position are read.
    host().app->tree().frame(DT, DT);
    host().app->tree().frame(DT, DT);
    // The open grid stays on the screen.
    EXPECT_LE(mine->position().y + mine->size().y, hud->size().y);
    EXPECT_GE(mine->position().y, fw::UiHud::EMOTE_AT.y);
    auto* gg = dynamic_cast<fw::Button*>(mine->find_child("emote_gg"));
    ASSERT_NE(gg, nullptr);
    gg->activate();
    // Frame and delivery alternate because the send, the crossing and the display on the other
    // side do not all happen in one frame.
    for (int i = 0; i < 3; ++i) {
        for (Machine& m : machines) m.app->tree().frame(DT, DT);
        room->deliver();
    }
    EXPECT_FALSE(mine->grid_shown()) << "a send folds the grid again";
    EXPECT_EQ(theirs->feed_text(), "P1: GG");
    EXPECT_NE(mine->feed_text().find("GG"), std::string::npos);

    // Out of the room mid-run: nobody is left to send to.
    client().app->online().leave_room();
    // The HUD drops its bar in the frame after leaving, so the earlier pointer theirs must not be
    // used from here on.
    client().app->tree().frame(DT, DT);
    EXPECT_EQ(bar_of(client()), nullptr);
}

// With three players, one partner down and one standing keep the run open. The dead host must
// notice later that the last one who could revive it has left.
TEST_F(CoopRunTest, AHostDeathWithEveryPartnerGoneEndsTheRunAtOnce) {
    start(3);
    steps(4);
    ASSERT_EQ(host().scene->remotes().size(), 2u);
    fw::Player& hp = host().hero();
    hp.dead = true;
    // One partner still stands: the host waits for a revive.
    host().scene->remotes().at(2).down = true;
    host().events().player_died.emit();
    EXPECT_NE(host().game().state(), fw::Game::State::ENDED);
    // The new roster holds the host alone, and the records of peers 2 and 3 go at once.
    // player_died is not emitted again, so the tick that follows has to find the end by itself.
    host().app->online().set_roster(1, true, {{1, {"P1", "user1"}}});
    EXPECT_TRUE(host().scene->remotes().empty());
    host().scene->tick(DT);
    EXPECT_EQ(host().game().state(), fw::Game::State::ENDED);
    EXPECT_EQ(host().game().last_result().get("outcome").as_string(), "death");
}

// Machine i is peer i + 1, so seen[1] belongs to peer 2 at x = 600, seen[2] to peer 3 at x = -600,
// and seen[3] to peer 4, which never reports.
TEST_F(CoopRunTest, EachOfThreePartnersGetsItsOwnPictureWithThePlayersInTheOrderTheyReported) {
    start(4);
    fw::NetInput in;
    in.pos = {-600.0, 0.0};
    // Peer 3 reports before peer 2 on purpose, to tell arrival order from id order: the list must
    // read 1, 3, 2. No step runs in this test, as the heroes' real inputs would replace these
    // positions.
    host().events().net_input_received.emit(3, in);
    in.pos = {600.0, 0.0};
    host().events().net_input_received.emit(2, in);
    const int32_t west = spawn({-500.0, 0.0});
    const int32_t east = spawn({500.0, 0.0});
    struct Seen {
        std::vector<int64_t> order;
        std::vector<int32_t> ids;
        int snapshots = 0;
    };
    Seen seen[4];
    for (size_t i = 1; i < 4; ++i) {
        Seen& s = seen[i];
        client(i).events().net_snapshot_received.connect(client(i).scene, [&s](const fw::NetSnapshot& snap) {
            ++s.snapshots;
            for (const fw::Var& e : snap.players.as_array()) s.order.push_back(e.get("peer").as_int());
            for (size_t k = 0; k < snap.entity_count(); ++k) s.ids.push_back(snap.entity_id(k));
        });
    }
    // Called directly, without a tick, so each partner receives exactly one snapshot. East is 100
    // pixels from peer 2 and 1100 from peer 3, west the reverse, and both are 500 from the host,
    // inside the 520 limit peer 4 is measured by.
    host().scene->broadcast();
    room->deliver();
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(seen[i].snapshots, 1) << i;
        EXPECT_EQ(seen[i].order, (std::vector<int64_t>{1, 3, 2})) << i;
    }
    EXPECT_EQ(seen[1].ids, (std::vector<int32_t>{east}));
    EXPECT_EQ(seen[2].ids, (std::vector<int32_t>{west}));
    EXPECT_EQ(seen[3].ids, (std::vector<int32_t>{west, east}));  // no input yet: around the host
}

TEST_F(CoopRunTest, TheStartAndTheEnvironmentRowsCrossTheRoomFromTheHost) {
    start(2);
    std::vector<std::pair<int64_t, int64_t>> heard;  // (op, from)
    // Records only operation and sender. Each message must name peer 1, which shows that the room
    // passes on who sent it.
    client().events().net_event_received.connect(
        client().scene, [&heard](int64_t op, const fw::Var&, int64_t from) { heard.emplace_back(op, from); });
    host().app->online().start_match(SEED);
    for (int i = 0; i < 3; ++i) host().app->env_objects().step(1.0);
    room->deliver();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), (std::pair<int64_t, int64_t>{fw::NetOp::START, 1}));
    // Searched for rather than expected at a fixed place, since only the start message has a set
    // position, the first.
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::pair<int64_t, int64_t>{41, 1}), heard.end());
}

TEST_F(CoopRunTest, ClientHitsReachTheHostOnlyNearThatClient) {
    start(2);
    steps(4);
    const int32_t near = spawn({100.0, 0.0});
    steps(3);
    ASSERT_TRUE(client().scene->enemies().find(near));
    // The client's weapons find the mirror.
    EXPECT_EQ(client().scene->query_nearest({0.0, 0.0}, 200.0), near);
    int64_t owner = 0;
    // The host credits a client's hit to the peer that sent it, so the owner seen on the host must
    // be 2.
    host().events().enemy_damaged.connect(
        host().scene, [&owner](int64_t, const fw::DamageInfo& info, double) { owner = info.owner_peer; });
    const double before = host().scene->enemies().find(near)->hp;
    fw::DamageInfo hit = fw::DamageInfo::make(3.0, "test");
    // The client's call returns the damage at once but only queues the hit. The host's enemy loses
    // its 3 points when the message arrives, and the queue is empty again after sending.
    EXPECT_GT(client().scene->damage(near, hit), 0.0);
    EXPECT_EQ(client().scene->pending_hits(), 1u);
    steps(2);
    EXPECT_EQ(client().scene->pending_hits(), 0u);
    EXPECT_DOUBLE_EQ(host().scene->enemies().find(near)->hp, before - 3.0);
    EXPECT_EQ(owner, 2);

    // Hits on enemies 520 pixels or more from that client, on dead or unknown
    // ids, of no finite amount or from a partner the host has no record of
    // change nothing.
    const int32_t far = spawn({0.0, 530.0});
    const int32_t dead = spawn({50.0, 0.0});
    host().scene->sim().kill(dead, "test");
    const double far_hp = host().scene->enemies().find(far)->hp;
    const double near_hp = host().scene->enemies().find(near)->hp;
    // A row is an enemy id, an amount and a boolean. In order: too far away, dead, unknown id,
    // negative amount, text as amount, negative id, and something that is no row at all. Each is
    // skipped without stopping the rest.
    fw::Var hits = fw::Var::array({fw::Var::array({far, 5.0, false}), fw::Var::array({dead, 5.0, false}),
                                   fw::Var::array({999999, 5.0, true}), fw::Var::array({near, -4.0, false}),
                                   fw::Var::array({near, "lots", false}), fw::Var::array({-3, 5.0, false}), "junk"});
    host().events().net_event_received.emit(fw::NetOp::EVENT, fw::Var::dict({{"hits", hits}}), 2);
    // The row itself would be accepted from peer 2, near and with a good amount. Only the sender,
    // peer 3, who has no record on the host, makes it fail.
    host().events().net_event_received.emit(
        fw::NetOp::EVENT, fw::Var::dict({{"hits", fw::Var::array({fw::Var::array({near, 5.0, false})})}}), 3);
    EXPECT_DOUBLE_EQ(host().scene->enemies().find(far)->hp, far_hp);
    EXPECT_DOUBLE_EQ(host().scene->enemies().find(near)->hp, near_hp);
    // A client's hits never go to itself: the host's damage path is its own.
    EXPECT_EQ(host().scene->pending_hits(), 0u);
}

TEST_F(CoopRunTest, BadInputsMakeNoPeerAndNeverPoisonTheRecord) {
    start(2);
    fw::Events& ev = host().events();
    fw::NetInput in;
    in.pos = {10.0, 20.0};
    in.max_hp = 0.0;
    ev.net_input_received.emit(0, in);  // off the roster
    ev.net_input_received.emit(1, in);  // the host's own id
    ev.net_input_received.emit(300, in);
    EXPECT_TRUE(host().scene->remotes().empty());
    // The first input from a peer on the roster creates its record. A maximum of 0 counts as not
    // reported, so the record starts at 100 of 100.
    ev.net_input_received.emit(2, in);
    ASSERT_EQ(host().scene->remotes().count(2), 1u);
    const fw::RemotePeer& r = host().scene->remotes().at(2);
    EXPECT_DOUBLE_EQ(r.hp, 100.0);  // no maximum reported yet
    EXPECT_DOUBLE_EQ(r.max_hp, 100.0);

    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // The cases run in order on one record, so each expected value builds on the one before. In
    // the first, x is not a number and stays 10 while y becomes 30: each coordinate is judged
    // alone. Infinite values are dropped like that too, while huge finite ones such as 1e300 are
    // clamped.
    struct Case {
        fw::Vec2 pos, dir;
        double max_hp;
        fw::Vec2 want_pos;
        double want_max;
    };
    const Case cases[] = {
        {{nan, 30.0}, {nan, 0.0}, nan, {10.0, 30.0}, 100.0},
        {{inf, -inf}, {3.0, 4.0}, -5.0, {10.0, 30.0}, 100.0},
        {{1e300, 5.0}, {0.0, 0.5}, 1e300, {fw::NetInput::WORLD_EXTENT, 5.0}, fw::RunScene::MAX_NET_HP},
        {{7.0, 8.0}, {0.0, 0.5}, 120.0, {7.0, 8.0}, 120.0},
    };
    for (const Case& c : cases) {
        in.pos = c.pos;
        in.dir = c.dir;
        in.max_hp = c.max_hp;
        ev.net_input_received.emit(2, in);
        EXPECT_EQ(r.pos.x, c.want_pos.x);
        EXPECT_EQ(r.pos.y, c.want_pos.y);
        EXPECT_EQ(r.max_hp, c.want_max);
        // A direction of (3, 4) has length 5 and must come out no longer than 1. The comparison
        // also fails for a value that is not a number, so it covers the first case as well.
        EXPECT_LE(r.dir.length(), 1.0 + 1e-12);
    }
    // Inputs reach only a host; a client hears none.
    client().events().net_input_received.emit(1, in);
    EXPECT_TRUE(client().scene->remotes().empty());

    // What the host sends from such a record stays in range.
    in.pos = {-1e300, 1e300};
    // Both coordinates are clamped to the world's extent when the input is taken in, so the
    // quantised values broadcast below are exactly those of the extent.
    ev.net_input_received.emit(2, in);
    fw::Var seen;
    client().events().net_snapshot_received.connect(client().scene, [&seen](const fw::NetSnapshot& snap) {
        for (const fw::Var& e : snap.players.as_array())
            if (e.get("peer").as_int() == 2) seen = e;
    });
    host().scene->broadcast();
    room->deliver();
    ASSERT_TRUE(seen.is_dict());
    EXPECT_EQ(seen.get("qx").as_int(), fw::NetSnapshot::q(-fw::NetInput::WORLD_EXTENT));
    EXPECT_EQ(seen.get("qy").as_int(), fw::NetSnapshot::q(fw::NetInput::WORLD_EXTENT));
}

TEST_F(CoopRunTest, HostileBytesChangeNothing) {
    start(2);
    steps(4);
    const int32_t e = spawn({60.0, 0.0});
    steps(3);
    ASSERT_TRUE(client().scene->enemies().find(e));

    const fw::EnemyState* ghost = client().scene->enemies().find(e);
    // Copied by value before the injections. No tick runs between here and the checks, so the
    // positions can be compared exactly.
    const fw::Vec2 ghost_at = ghost->net_pos;
    const fw::Vec2 rec_at = host().scene->remotes().at(2).pos;

    // They range from an empty body over data that is not gzip to valid gzip around a wrong
    // payload. The last is small on the wire but expands to 3 << 20, or 3145728, zero bytes.
    const std::vector<std::string> bodies = {"", "\x1f\x8b", "garbage that is not gzip",
                                             fw::gzip_compress("\x07\xff\xff\xff\xff\x0f"),
                                             fw::gzip_compress(std::string(3u << 20, '\0'), 9)};
    // The arguments are receiver, operation, sender and body, so these snapshots look as if the
    // host had sent them to the partner.
    for (const std::string& b : bodies) room->inject(2, fw::NetOp::SNAPSHOT, 1, b);
    for (const char* b : {"[1, 2, 3]", "{\"px\": ", "null", "{\"px\": 1e999}"}) room->inject(1, fw::NetOp::INPUT, 2, b);
    // Deep nesting: a parser that recurses once per bracket without a limit would run out of stack
    // here.
    room->inject(1, fw::NetOp::INPUT, 2, std::string(200000, '['));
    room->inject(1, fw::NetOp::SNAPSHOT, 2, fw::NetSnapshot().to_bytes());  // a snapshot sent to a host
    room->deliver();
    ASSERT_EQ(client().scene->enemies().size(), 1u);
    EXPECT_EQ(client().scene->enemies().find(e)->net_pos, ghost_at);
    EXPECT_EQ(host().scene->remotes().size(), 1u);
    EXPECT_EQ(host().scene->remotes().at(2).pos, rec_at);
    EXPECT_NE(client().game().state(), fw::Game::State::ENDED);

    // Unlike the other operations, an unreadable end still takes effect: the run ends with the
    // fallback outcome instead of leaving the client waiting.
    room->inject(2, fw::NetOp::END, 1, "not json");  // an end without a readable outcome
    room->deliver();
    EXPECT_EQ(client().game().state(), fw::Game::State::ENDED);
    EXPECT_EQ(client().game().last_result().get("outcome").as_string(), "disconnect");
}

TEST_F(CoopRunTest, SnapshotsThatLieAreReadSafely) {
    start(2);
    steps(4);
    const int32_t e2 = spawn({60.0, 0.0});
    steps(3);
    ASSERT_TRUE(client().scene->enemies().find(e2));
    // Unknown def indices, ids of 0 or below, a dying bit, peers out of
    // range, non-finite numbers, a stage beyond the run, mistyped counters.
    fw::NetSnapshot lie;
    lie.add_entity(e2, 0, {5.0, 5.0}, 1.0, 0.0, fw::EnemyState::FLAG_DYING);  // zero maximum: a full bar
    lie.add_entity(500, 1 << 30, {0.0, 0.0}, 1.0, 1.0, 0);
    lie.add_entity(501, -1, {0.0, 0.0}, 1.0, 1.0, 0);
    lie.add_entity(0, 0, {0.0, 0.0}, 1.0, 1.0, 0);
    lie.add_entity(-7, 0, {0.0, 0.0}, 1.0, 1.0, 0);
    lie.players = fw::Var::array({fw::Var::dict({{"peer", 9999}}), fw::Var::dict({{"peer", -1}}), "x",
                                  fw::Var::dict({{"peer", 1}, {"qx", std::nan("")}, {"hp", 1e300}, {"max_hp", -4}})});
    lie.run = fw::Var::dict({{"stage", 1e18}, {"time", std::numeric_limits<double>::infinity()}, {"kills", "many"}});
    // Goes through encoding and decoding first, so apply_snapshot sees the values as they would
    // arrive over the room, not as they were set above.
    const auto decoded = fw::NetSnapshot::from_bytes(lie.to_bytes());
    ASSERT_TRUE(decoded.has_value());
    const fw::NetSnapshot& lie2 = *decoded;
    const int64_t kills = client().game().kills;
    const double stage_time = client().game().stage_time;
    client().scene->apply_snapshot(lie2);
    // None of the four made-up entities enters the pool. The real one stays, and its dying bit is
    // not taken over.
    ASSERT_EQ(client().scene->enemies().size(), 1u);
    const fw::EnemyState* ghost = client().scene->enemies().find(e2);
    ASSERT_TRUE(ghost);
    EXPECT_FALSE(ghost->is_dying());
    EXPECT_DOUBLE_EQ(ghost->hp, ghost->max_hp);
    // A stage past the end is clamped to the last one, whereas the infinite time and the text
    // given as kills leave the old values standing.
    EXPECT_EQ(client().game().stage, fw::Game::STAGE_COUNT);
    EXPECT_EQ(client().game().kills, kills);
    EXPECT_DOUBLE_EQ(client().game().stage_time, stage_time);
    const fw::RemotePeer& h = client().scene->remotes().at(1);
    EXPECT_TRUE(std::isfinite(h.net_pos.x));
    EXPECT_GT(h.max_hp, 0.0);
    EXPECT_LE(h.hp, h.max_hp);
    // Only the host's own record remains: peers 9999 and -1 and the bare string create none.
    EXPECT_EQ(client().scene->remotes().size(), 1u);
}

TEST_F(CoopRunTest, TheEndMessageCarriesOnlyKnownOutcomes) {
    struct Case {
        fw::Var body;
        const char* outcome;
    };
    // A known outcome passes unchanged and anything else becomes "disconnect". A body with a
    // reason and no outcome yields that reason, hence the different word "disconnected" in the
    // third case.
    const Case cases[] = {
        {fw::Var::dict({{"outcome", "win"}}), "win"},
        {fw::Var::dict({{"outcome", "<b>pwned</b>"}}), "disconnect"},
        {fw::Var::dict({{"reason", "disconnected"}}), "disconnected"},
        {fw::Var::dict({{"outcome", 5}}), "disconnect"},
        {fw::Var::dict(), "disconnect"},
    };
    for (const Case& c : cases) {
        // An ended run cannot be ended again, so each case gets new machines and a new room.
        reset();
        start(2);
        room->inject(2, fw::NetOp::END, 1, c.body.dump());
        room->inject(1, fw::NetOp::END, 2, c.body.dump());  // a host ignores an end
        room->deliver();
        EXPECT_EQ(client().game().last_result().get("outcome").as_string(), c.outcome) << c.body.dump();
        EXPECT_NE(host().game().state(), fw::Game::State::ENDED);
    }
}

TEST_F(CoopRunTest, LevelsFromTheHostQueueAtMostThreeAndTheGroundFollowsTheStage) {
    start(2);
    fw::Game& g = client().game();
    int64_t announced = 0;
    client().events().level_up.connect(client().scene, [&announced](int64_t) { ++announced; });
    fw::NetSnapshot s;
    // Two levels at once queue two picks but announce only once. The snapshots are applied
    // directly and no step runs, because step() would take the pending picks and empty the queue
    // being measured.
    s.run = fw::Var::dict({{"level", g.level + 2}});
    client().scene->apply_snapshot(s);
    EXPECT_EQ(g.pending_levelups, 2);
    EXPECT_EQ(g.state(), fw::Game::State::LEVELUP);
    EXPECT_EQ(announced, 1);
    // Five more on top of the two waiting would make seven; the queue stops at its maximum and a
    // further level adds nothing.
    s.run = fw::Var::dict({{"level", g.level + 5}});
    client().scene->apply_snapshot(s);
    EXPECT_EQ(g.pending_levelups, fw::Game::MAX_PENDING_LEVELUPS);
    s.run = fw::Var::dict({{"level", g.level + 1}});
    client().scene->apply_snapshot(s);
    EXPECT_EQ(g.pending_levelups, fw::Game::MAX_PENDING_LEVELUPS);
    s.run = fw::Var::dict({{"level", 1}});  // never back down
    const int64_t level = g.level;
    client().scene->apply_snapshot(s);
    EXPECT_EQ(g.level, level);

    // The host clears stage 1: the partner's stage, ground and biome follow.
    int64_t started_stage = 0;
    client().events().stage_started.connect(client().scene, [&started_stage](int64_t st) { started_stage = st; });
    // Broadcast by hand, without a tick, so the change of stage can only reach the client through
    // this snapshot.
    host().game().next_stage();
    host().scene->broadcast();
    room->deliver();
    EXPECT_EQ(g.stage, 2);
    EXPECT_EQ(started_stage, 2);
    const fw::StageDef* st = client().scene->director().stage();
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->index, 2);
}

TEST_F(CoopRunTest, TheClientsHudAndResultsShowTheHostsFigures) {
    start(2);
    steps(6);
    // The client's own clock ran ahead (an earlier start, a host standing
    // still): the host's clock wins at the next snapshot.
    client().game().run_time += 5.0;
    host().game().xp = 9;
    steps(3);
    EXPECT_NEAR(client().game().run_time, host().game().run_time, 3 * DT);
    auto* hud = dynamic_cast<fw::UiHud*>(client().app->overlay().hud.get());
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->xp_bar, nullptr);
    EXPECT_EQ(hud->xp_bar->cur, 9);
    EXPECT_EQ(hud->xp_bar->nxt, host().game().xp_next);

    // Kills happen on the host; the score the host ends with is the client's.
    for (int i = 0; i < 3; ++i) host().scene->sim().kill(spawn({40.0 + 10.0 * i, 0.0}), "test");
    steps(3);
    // Read before the run ends. Comparing it with the final result shows that the HUD already had
    // the host's score, not one put right by the end message.
    const int64_t mirrored = client().game().score;
    std::vector<fw::Var> shown;
    client().events().navigate.connect(client().scene, [&shown](const std::string& screen, const fw::Var& args) {
        if (screen == "results") shown.push_back(args);
    });
    // A last change after the last snapshot: only the end message carries it.
    host().game().kills += 2;
    steps(1);
    host().game().end_run("quit");
    room->deliver();
    ASSERT_EQ(client().game().state(), fw::Game::State::ENDED);
    // Exactly one results screen, although the client hears of the end from outside instead of
    // ending the run itself.
    ASSERT_EQ(shown.size(), 1u);
    const fw::Var& res = shown.front();
    const fw::Var& host_res = host().game().last_result();
    EXPECT_GT(host_res.get("score").as_int(), 0);
    EXPECT_EQ(mirrored, host_res.get("score").as_int()) << "the HUD's score during the run";
    EXPECT_EQ(res.get("score").as_int(), host_res.get("score").as_int());
    EXPECT_EQ(res.get("kills").as_int(), host_res.get("kills").as_int());
    // Far tighter than a tick, so the time must be the host's own figure and not the client's
    // clock.
    EXPECT_NEAR(res.get("time_s").as_real(), host_res.get("time_s").as_real(), 1e-9);
    // A best only from the score shown: this first run's, above nothing.
    EXPECT_TRUE(res.get("rewards").get("new_best").as_bool());
    EXPECT_EQ(res.get("outcome").as_string(), "quit");
}

}  // namespace
