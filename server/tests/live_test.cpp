// The market stall, the live events and the first-run funnel, on both backends.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "api/live_content.hpp"
#include "rpc/live_calls.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// Drives the stall, season, funnel and admin calls against a running server, and runs the content
// checks directly on a bare LiveContent. The server tests log in devices, pass their tokens to the
// calls and compare the replies with what earlier calls stored, so the order of steps within a
// test matters. Event windows are set in Unix seconds around the current time, written to the data
// folder and picked up by a restart before any player logs in.
int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class LiveTest : public ServerTest {
protected:
    // A failed call is recorded with EXPECT and its body still returned, because the ASSERT macros
    // of gtest cannot be used in a function that returns a value.
    Json get(const std::string& token, const char* id = "shop_get") {
        Reply r = rpc(token, id);
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body;
    }
    // A stall's reply without its countdowns, which tick on between two calls.
    static Json stock(Json reply) {
        // The reply came in by value, so the caller's own copy keeps its countdowns.
        reply.erase("resets_in");
        reply.erase("featured_resets_in");
        return reply;
    }
    // Serves this event list from the data folder instead of the packaged one.
    void serve_events(const Json& events) {
        // An ofstream does not create missing folders, so this has to come first.
        std::filesystem::create_directories(config.data_dir);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before the restart.
        std::ofstream(config.data_dir + "/events.json") << Json{{"events", events}}.dump();
        restart();
    }
    // The smallest event these tests serve, with no currency or shop. The name repeats the id,
    // which is why the profile card further down can be compared with "running".
    static Json event(const std::string& id, int64_t start, int64_t end) {
        return Json{{"id", id}, {"name", id}, {"start", start}, {"end", end}};
    }
};
FWS_BACKEND_TESTS(LiveTest);

TEST_P(LiveTest, TheStallIsRolledPerPlayerAndDayAndBoughtOnce) {
    Json a = device("device-shop-aaaa", "Ann");
    Json b = device("device-shop-bbbb", "Bo");
    Json s = get(a["token"]);
    // ASSERT rather than EXPECT, since the steps below index into the slots.
    ASSERT_EQ(s["slots"].size(), 6u) << s.dump();
    EXPECT_EQ(s["featured"].size(), 3u);
    // The day is a count of whole days since the epoch: 1,700,000,000 / 86400 gives 19675. The
    // clock is read after the stall was fetched, so the two can fall on different days.
    const int64_t now = unix_now();
    // Either side of a midnight the test may straddle.
    EXPECT_LE(std::abs(s["day"].get<int64_t>() - now / 86400), 1);
    // A countdown of zero would belong to a stall that is already over, while a full day, or a
    // full week for the featured items, may remain right after a roll.
    EXPECT_GT(s["resets_in"].get<int64_t>(), 0);
    EXPECT_LE(s["resets_in"].get<int64_t>(), 86400);
    EXPECT_GT(s["featured_resets_in"].get<int64_t>(), 0);
    EXPECT_LE(s["featured_resets_in"].get<int64_t>(), 7 * 86400);
    EXPECT_EQ(s["can_refresh"], true);
    EXPECT_EQ(s["slots"][0]["personal"], true);
    // The same player gets the same stall all day; another player another one.
    EXPECT_EQ(stock(get(a["token"])), stock(s));
    EXPECT_NE(get(b["token"])["slots"], s["slots"]);

    // A slot id names a place in the stall, not the item in it: Bo can buy with the id taken from
    // Ann's stall below, although their slots differ.
    const std::string slot = s["slots"][1]["slot"];
    Reply bought = rpc(a["token"], "shop_buy", {{"slot", slot}});
    ASSERT_EQ(bought.status, 200) << bought.text;
    EXPECT_EQ(rpc(a["token"], "shop_buy", {{"slot", slot}}).code(), "already_bought");
    // What one player bought stays theirs: the other's slot of that place is still for sale.
    EXPECT_EQ(get(b["token"])["slots"][1]["bought"], false);
    EXPECT_EQ(rpc(b["token"], "shop_buy", {{"slot", slot}}).status, 200);
    // Slots of another day or week, and made-up ones, are not in the stall.
    EXPECT_EQ(rpc(a["token"], "shop_buy", {{"slot", "d1.0.0"}}).code(), "not_in_stall");
    EXPECT_EQ(rpc(a["token"], "shop_buy", {{"slot", "w1.0"}}).code(), "not_in_stall");
    EXPECT_EQ(rpc(a["token"], "shop_buy", {{"slot", "anything"}}).code(), "not_in_stall");
    // A slot that is not a string is refused as a bad request instead of being looked up.
    EXPECT_EQ(rpc(a["token"], "shop_buy", {{"slot", 5}}).status, 400);
    // A second device of the account sees it bought.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The same device id leads back to Ann's account, so the purchase made with the first token
    // shows up here.
    Json a2 = device("device-shop-aaaa");
    EXPECT_EQ(get(a2["token"])["slots"][1]["bought"], true);
}

TEST_P(LiveTest, TheStallRefreshesOnceADayAndThePersonalSlotIsNotOwned) {
    Json a = device("device-shop-cccc", "Cy");
    // The cloud save owns every skin and cosmetic of the daily stock but one.
    Json skins = Json::object(), unlocks = Json::object();
    std::string left;
    // The first item that can be owned is left out of the save and remembered; the rest are marked
    // as owned. Gold is passed over because there is nothing to own. The personal slot then has
    // one possible answer, whatever the packaged stock holds.
    for (const StockItem& s : app->context().live.daily) {
        if (s.type == "gold") continue;
        if (left.empty()) {
            left = s.id;
            continue;
        }
        // Skins are recorded by their bare id, other items among the unlocks with "hat:" in front.
        // A key in another form would not count as owned, and the personal slot could then show a
        // different item.
        if (s.type == "skin")
            skins[s.id] = true;
        else
            unlocks["hat:" + s.id] = true;
    }
    Json profile = {{"skins", skins}, {"unlocks", unlocks}};
    // The value of a storage object is a string, so the profile is dumped to text first and not
    // nested as JSON.
    Json obj = {{"collection", "save"}, {"key", "profile"}, {"value", Json{{"ts", 1}, {"profile", profile}}.dump()}};
    ASSERT_EQ(client->post("/v1/storage/write", {{"objects", Json::array({obj})}}, a["token"]).status, 200);
    Json s = get(a["token"]);
    EXPECT_EQ(s["slots"][0]["id"], left);
    EXPECT_EQ(s["slots"][0]["personal"], true);
    // Slot 0 is the personal one; no other slot may carry the mark.
    for (size_t i = 1; i < s["slots"].size(); ++i) EXPECT_EQ(s["slots"][i]["personal"], false);

    // The refresh answers with the new stall in the same shape as shop_get, so the two can be
    // compared directly.
    Json r = get(a["token"], "shop_refresh");
    EXPECT_EQ(r["can_refresh"], false);
    EXPECT_NE(r["slots"], s["slots"]);
    // The refreshed stall is kept: a later read returns it and not the first roll of the day.
    EXPECT_EQ(stock(get(a["token"])), stock(r));
    EXPECT_EQ(rpc(a["token"], "shop_refresh").code(), "refresh_used");
    // The slots of the stall before the refresh can no longer be bought.
    EXPECT_EQ(rpc(a["token"], "shop_buy", {{"slot", s["slots"][1]["slot"]}}).code(), "not_in_stall");
}

// Of ten records the first three are good. The others fail in turn on an unknown type, an unknown
// skin, a negative price, a fractional price, a zero amount, an unknown currency and not being an
// object, which makes the seven warnings.
TEST(LiveContentTest, StockThatGrantsNothingOrCostsWhatCannotBePaidIsLeftOut) {
    LiveContent c;
    // Ids are checked against these sets, so "no_such_skin" is refused for want of an entry here.
    c.skins = {"fox_frost"};
    c.cosmetics = {"hat_crown"};
    std::vector<std::string> warnings;
    const Json stock = Json::parse(R"([
        {"type": "skin", "id": "fox_frost", "price": 100, "currency": "gold"},
        {"type": "cosmetic", "id": "hat_crown", "price": 20, "currency": "gems", "discount": 10},
        {"type": "gold", "amount": 500, "price": 5, "currency": "gems"},
        {"type": "emote", "id": "wave", "price": 1, "currency": "gold"},
        {"type": "skin", "id": "no_such_skin", "price": 1, "currency": "gold"},
        {"type": "cosmetic", "id": "hat_crown", "price": -5, "currency": "gold"},
        {"type": "cosmetic", "id": "hat_crown", "price": 2.5, "currency": "gold"},
        {"type": "gold", "amount": 0, "price": 5, "currency": "gems"},
        {"type": "gold", "amount": 10, "price": 5, "currency": "acorns"},
        "not a record"])");
    auto items = c.checked_stock(stock, warnings);
    // Kept items stay in file order, which the indexes below rely on: 1 is the discounted hat, 2
    // the gold. A bad record costs just itself, not the rest of the list.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].discount, 10);
    EXPECT_EQ(items[2].amount, 500);
    EXPECT_EQ(warnings.size(), 7u);
}

// Nine events go in, one comes out, with eight warnings. One bad shop entry or currency rate drops
// its whole event, and of the two events that share the id "good" one is kept. A per_stage of 0
// beside a per_kills of 25 passes, as do a cost of 0 and an entry without a limit.
TEST(LiveContentTest, EventsAreCheckedOnLoad) {
    LiveContent c;
    c.heroes = {"fox"};
    c.skins = {"fox_frost"};
    std::vector<std::string> warnings;
    const Json file = Json::parse(R"({"events": [
        {"id": "good", "start": 10, "end": 20, "currency": {"per_kills": 25, "per_stage": 0},
         "shop": [{"id": "a", "cost": 5, "limit": 2, "reward": {"type": "gold", "amount": 5}},
                  {"id": "b", "cost": 0, "reward": {"type": "skin", "id": "fox_frost"}}]},
        {"id": "good", "start": 10, "end": 20},
        {"id": "bad id!", "start": 10, "end": 20},
        {"id": "backwards", "start": 20, "end": 10},
        {"id": "rate", "start": 10, "end": 20, "currency": {"per_kills": 0}},
        {"id": "cost", "start": 10, "end": 20, "shop": [{"id": "a", "cost": -1, "reward": {"type": "gold", "amount": 1}}]},
        {"id": "limit", "start": 10, "end": 20, "shop": [{"id": "a", "cost": 1, "limit": 1.5, "reward": {"type": "gold", "amount": 1}}]},
        {"id": "kind", "start": 10, "end": 20, "shop": [{"id": "a", "cost": 1, "reward": {"type": "castle"}}]},
        {"id": "skin", "start": 10, "end": 20, "shop": [{"id": "a", "cost": 1, "reward": {"type": "skin", "id": "x"}}]}
    ]})");
    auto events = c.checked_events(file, warnings);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, "good");
    EXPECT_EQ(warnings.size(), 8u);
}

TEST_P(LiveTest, EventsAreServedByTheirWindowAndReportsKeepTheBest) {
    const int64_t now = unix_now();
    // The windows sit on both sides of each border: 13 days ahead is listed as upcoming and 15 is
    // not; an end 300 seconds ago still takes reports and one 700 seconds ago does not. The gaps
    // leave room for the time the restart and the calls take.
    serve_events(
        Json::array({event("running", now - 100, now + 3600), event("soon", now + 13 * 86400, now + 20 * 86400),
                     event("later", now + 15 * 86400, now + 20 * 86400), event("just_over", now - 3600, now - 300),
                     event("long_over", now - 3600, now - 700)}));
    Json a = device("device-season-aa", "Ann");
    Json act = get(a["token"], "season_active");
    // An event in its grace time still accepts reports but is no longer listed as active, so
    // "just_over" must be missing here.
    ASSERT_EQ(act["events"].size(), 1u);
    EXPECT_EQ(act["events"][0]["id"], "running");
    ASSERT_EQ(act["upcoming"].size(), 1u);
    EXPECT_EQ(act["upcoming"][0]["id"], "soon");
    // The test read its clock before the restart, hence the five seconds of tolerance.
    EXPECT_NEAR(act["now"].get<double>(), static_cast<double>(now), 5.0);

    // Score and kills are weighed against the seconds played: 5000 points in 300 seconds pass,
    // while 9,000,000 points or 100,000 kills in 30 seconds are implausible.
    auto report = [&](const std::string& token, const std::string& ev, int64_t score, int64_t kills, Json seconds,
                      const std::string& hero = "fox") {
        return rpc(token, "season_report",
                   {{"event_id", ev}, {"score", score}, {"kills", kills}, {"seconds", seconds}, {"hero", hero}});
    };
    EXPECT_EQ(report(a["token"], "running", 5000, 120, 300).status, 200);
    EXPECT_EQ(report(a["token"], "running", 3000, 80, 300).status, 200);  // lower: the best stays
    // Within the grace after the end, and past it.
    EXPECT_EQ(report(a["token"], "just_over", 100, 1, 60).status, 200);
    EXPECT_EQ(report(a["token"], "long_over", 100, 1, 60).code(), "event_closed");
    EXPECT_EQ(report(a["token"], "soon", 100, 1, 60).code(), "event_closed");
    // An event that is not in the list gives a 404, unlike a known one outside its window, which
    // is closed.
    EXPECT_EQ(report(a["token"], "nope", 100, 1, 60).status, 404);
    // Implausible for the seconds, out of the run's bounds, an unknown hero.
    EXPECT_EQ(report(a["token"], "running", 9'000'000, 10, 30).code(), "implausible_score");
    EXPECT_EQ(report(a["token"], "running", 100, 100'000, 30).code(), "implausible_score");
    // Seconds outside the bounds are a bad request, not an implausible score. 7200 is the longest
    // run accepted, and its low score leaves Ann's best of 5000 alone.
    EXPECT_EQ(report(a["token"], "running", 100, 1, 0).status, 400);
    EXPECT_EQ(report(a["token"], "running", 100, 1, 7201).status, 400);
    EXPECT_EQ(report(a["token"], "running", 100, 1, 7200).status, 200);
    EXPECT_EQ(report(a["token"], "running", 100, 1, 60, "dragon").status, 400);

    Json b = device("device-season-bb", "Bo");
    EXPECT_EQ(report(b["token"], "running", 9000, 200, 600).status, 200);
    Json board = rpc(a["token"], "season_board", {{"event_id", "running"}, {"limit", 50}}).body;
    ASSERT_EQ(board["records"].size(), 2u) << board.dump();
    EXPECT_EQ(board["records"][0]["name"], "Bo");
    EXPECT_EQ(board["records"][1]["score"], 5000);
    // The caller's own standing comes beside the records. The exact comparison also proves that
    // the later 3000 and 100 did not replace the 5000.
    EXPECT_EQ(board["me"], (Json{{"rank", 2}, {"score", 5000}}));
    EXPECT_EQ(rpc(a["token"], "season_board", {{"event_id", "running"}, {"limit", 1}}).body["records"].size(), 1u);
    // A limit out of range is refused, not clamped.
    EXPECT_EQ(rpc(a["token"], "season_board", {{"event_id", "running"}, {"limit", 0}}).status, 400);
    EXPECT_EQ(rpc(a["token"], "season_board", {{"event_id", "running"}, {"limit", 101}}).status, 400);
    Json c = device("device-season-cc", "Cy");
    // Without a record the key is absent, so a client has to test for it before reading a rank.
    EXPECT_FALSE(rpc(c["token"], "season_board", {{"event_id", "running"}}).body.contains("me"));
    // The profile card carries the standing on the running event, and none
    // for a player without a record there (a closed event's record counts not).
    const Json card = rpc(c["token"], "profile_get", {{"user_id", a["user_id"]}}).body;
    // Cy asks for Ann's card, so the rank must belong to the player named in the request and not
    // to the caller.
    EXPECT_EQ(card["season"], (Json{{"name", "running"}, {"rank", 2}})) << card.dump();
    EXPECT_FALSE(rpc(a["token"], "profile_get", {{"user_id", c["user_id"]}}).body.contains("season"));
}

TEST_P(LiveTest, FunnelStepsAreKeptOncePerPlayerAndCounted) {
    Json a = device("device-ftue-aaaa", "Ann");
    Json b = device("device-ftue-bbbb", "Bo");
    auto send = [&](const std::string& token, Json steps) { return rpc(token, "ftue_steps", {{"steps", steps}}); };
    // A batch is judged step by step: the first three are stored, while two unknown names and a
    // step with oversized props are skipped without failing the call.
    Json first = Json::array({{{"step", "first_launch"}, {"t", 1000}, {"props", Json::object()}},
                              {{"step", "tutorial_move"}, {"t", 1010}},
                              {{"step", "first_run_end"}, {"t", 1100}, {"props", {{"stage", 2}, {"won", false}}}},
                              {{"step", "made_up"}, {"t", 1}},
                              {{"step", "tutorial_nope"}, {"t", 1}},
                              {{"step", "age_gate"}, {"props", {{"pad", std::string(1100, 'x')}}}}});
    Reply r = send(a["token"], first);
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body["stored"], 3);
    EXPECT_EQ(r.body["skipped"], 3);
    // A repeat (the answer got lost) is answered ok and keeps the first time.
    r = send(a["token"], Json::array({{{"step", "first_run_end"}, {"t", 5000}}}));
    EXPECT_EQ(r.body["ok"], true);
    // Had the repeat replaced the first time, Ann would stand at 4000 seconds instead of 100, and
    // the report below would show 2150 instead of 200.
    EXPECT_EQ(r.body["stored"], 0);
    EXPECT_EQ(
        send(b["token"], Json::array({{{"step", "first_launch"}, {"t", 0}}, {{"step", "first_run_end"}, {"t", 300}}}))
            .body["stored"],
        2);
    Json many = Json::array();
    // 41 steps are refused as a whole; one fewer is accepted. These are repeats for Ann, so the
    // count of first launches stays at 2.
    for (int i = 0; i < 41; ++i) many.push_back({{"step", "first_launch"}});
    EXPECT_EQ(send(a["token"], many).status, 400);
    many.erase(many.begin());
    EXPECT_EQ(send(a["token"], many).status, 200);

    // Each line gives the step, the number of players and the seconds since their first launch.
    // For tutorial_move that is Ann alone, 1010 - 1000 = 10.
    const std::string out = admin_output({"funnel"});
    EXPECT_NE(out.find("first_launch 2"), std::string::npos) << out;
    // From first launch: Ann 100 s, Bo 300 s.
    EXPECT_NE(out.find("first_run_end 2 200"), std::string::npos) << out;
    EXPECT_NE(out.find("tutorial_move 1 10"), std::string::npos) << out;
}

// The unlisted name does not fail the ingest call; it is left out when the report is made.
TEST_P(LiveTest, AdminOffersCountsTheVocabularysEventsByDay) {
    Json a = device("device-offers-aa", "Ann");
    Json events = Json::array({{{"name", "offer_shown"}, {"t", 1}},
                               {{"name", "offer_shown"}, {"t", 2}},
                               {{"name", "ad_watched"}, {"t", 3}},
                               {{"name", "something_else"}, {"t", 4}}});
    ASSERT_EQ(rpc(a["token"], "ingest_events", {{"events", events}}).status, 200);
    const std::string out = admin_output({"offers"});
    EXPECT_NE(out.find("offer_shown 2"), std::string::npos) << out;
    EXPECT_NE(out.find("ad_watched 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("something_else"), std::string::npos) << out;
}

}  // namespace
}  // namespace fw::server::test
