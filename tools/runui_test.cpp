// runui_test: an automated check of the level-up flow through the chooser.
// Plays a solo run headless, gives the experience of three level-ups at
// once, rerolls, banishes and picks through the chooser, and checks that the
// run is back to running, un-paused, with nothing pending.
//
//   fernwhisk --headless --tool=runui_test
//
// Prints "RUNUI ok  <check>" or "RUNUI FAIL <check>" as each check ends, then
// "RUNUI PASS (0 fails)" or "RUNUI FAIL (N fails)"; the exit status is the
// number of failed checks. Every wait (for the chooser's input lock, say) is
// bounded: one that runs out fails its check.

#include <cstdio>
#include <string>

#include "core/game.hpp"
#include "engine/scene/scene_tree.hpp"
#include "tools/runui_driver.hpp"
#include "tools/tool.hpp"
#include "ui/levelup_chooser.hpp"
#include "ui/overlay.hpp"

namespace fw {

namespace {

class Checks {
public:
    void check(bool ok, const std::string& text) {
        if (!ok) ++_fails;
        std::printf("RUNUI %s %s\n", ok ? "ok  " : "FAIL", text.c_str());
        std::fflush(stdout);
    }
    int fails() const { return _fails; }
    int finish() const {
        std::printf("RUNUI %s (%d fails)\n", _fails == 0 ? "PASS" : "FAIL", _fails);
        return _fails;
    }

private:
    int _fails = 0;
};

LevelUpChooser* chooser_of(App& a) {
    auto* c = dynamic_cast<LevelUpChooser*>(a.overlay().chooser.get());
    return c && !c->is_queued_for_deletion() && c->is_open() ? c : nullptr;
}

}  // namespace

int tool_runui_test(App& app, const ToolArgs& /*args*/) {
    tools::RunUiDriver d(app, "runui_test");
    Checks c;
    if (!d.ok()) {
        c.check(false, "headless display");
        return c.finish();
    }
    App& a = d.app();
    Game& g = a.game();
    SceneTree& tree = a.tree();

    d.frames(10);
    d.frames(10);
    d.start_run();
    d.frames(30);
    c.check(g.state() == Game::State::RUN, "run started");

    const int64_t need = (g.xp_next - g.xp) + Game::xp_for_level(g.level + 1) + Game::xp_for_level(g.level + 2);
    g.add_xp(need);
    d.frames(5);
    c.check(g.pending_levelups == 3, format("3 pending level-ups (got %d)", static_cast<int>(g.pending_levelups)));
    c.check(g.state() == Game::State::LEVELUP && tree.is_paused(), "LEVELUP + paused");
    LevelUpChooser* ch = chooser_of(a);
    c.check(ch && ch->cards().size() >= 3, "chooser shows cards");
    if (!ch) return c.finish();

    // Waits for the input lock of the chooser on screen now; false when it
    // is gone or the lock never ends.
    auto unlocked = [&] {
        return d.wait_until([&] {
            LevelUpChooser* now = chooser_of(a);
            return now && !now->_locked();
        });
    };

    g.rerolls_left = 1;
    g.banishes_left = 1;
    d.frames(30);
    bool waited = unlocked();
    if ((ch = chooser_of(a)) && waited) ch->reroll();
    d.frames(3);
    ch = chooser_of(a);
    const int cards = ch ? static_cast<int>(ch->cards().size()) : 0;
    c.check(waited && g.rerolls_left == 0 && cards >= 3,
            format("reroll (left %d, cards %d)", static_cast<int>(g.rerolls_left), cards));

    d.frames(30);
    waited = unlocked();
    ch = chooser_of(a);
    if (ch && waited) ch->toggle_banish();
    c.check(ch && waited && ch->banish_mode(), "banish mode on");
    std::string banished_id;
    if (ch && ch->banish_mode() && !ch->choices().empty()) {
        banished_id = ch->choices().at(0).get("id").as_string();
        ch->_on_card(0);
    }
    d.frames(3);
    bool listed = false;
    if (g.banished.is_array())
        for (const Var& id : g.banished.as_array()) listed = listed || id.as_string() == banished_id;
    c.check(!banished_id.empty() && g.banishes_left == 0 && listed, "banished " + banished_id);

    for (int n = 1; n <= 3; ++n) {
        d.frames(30);
        ch = chooser_of(a);
        c.check(ch && g.state() == Game::State::LEVELUP, format("chooser open for pick %d", n));
        if (!ch) continue;
        if (!unlocked() || !(ch = chooser_of(a))) continue;
        if (ch->banish_mode()) ch->toggle_banish();
        ch->_on_card(0);
    }

    d.frames(10);
    c.check(g.state() == Game::State::RUN && !tree.is_paused(), "back to RUN, unpaused");
    c.check(g.pending_levelups == 0, "no pending");
    Node* left = a.overlay().chooser.get();
    c.check(!left || left->is_queued_for_deletion(), "chooser closed");
    return c.finish();
}

}  // namespace fw
