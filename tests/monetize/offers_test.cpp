/*
 * Exercises the offer engine: churn risk and the buckets made from it, the learnt arms that choose
 * offers and advert prompts, the event log with its sending buffer, and the state file that
 * carries counters between sessions. A test writes its files into a folder of its own, makes an
 * engine, feeds it events, moves the clock by hand and reads back both the answers and the files.
 * State is written before the engine is made, and dropping one engine and making another plays the
 * game being closed and reopened. The last test reads the packaged offers instead.
 */
#include "monetize/offers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "online/remote_flags.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

constexpr double DAY = 86400.0;

class OffersTest : public ::testing::Test {
protected:
    // The echo setting is not tied to this object, so the destructor has to turn it back on for
    // the tests that follow.
    OffersTest() { set_log_echo(false); }
    ~OffersTest() override { set_log_echo(true); }

    void write_offers(const std::string& json) {
        folder.write_data("offers/offers.json", json);
        // Replaces the catalogue so that it reads the new file. An engine gets the raw pointer of
        // the catalogue that exists when it is made, so call this before make().
        data = std::make_unique<Data>(files);
    }
    // A failed write marks the test as failed but, as with any gtest ASSERT, returns only from
    // this helper; the test itself goes on.
    void write_state(const std::string& json) { ASSERT_TRUE(files.write_user(Offers::STATE_FILE, json)); }

    std::unique_ptr<Offers> make() {
        // Tests that pick no offers can skip write_offers and still get a catalogue.
        if (!data) data = std::make_unique<Data>(files);
        Offers::Hooks h;
        // The hooks read the fixture's fields when they are called, so a test may change the time,
        // age, connection or best score under a living engine.
        h.now = [this] { return now; };
        h.is_child = [this] { return child; };
        h.is_online = [this] { return online; };
        h.send = [this](const Var& records) { sent.push_back(records); };
        h.best_score = [this](const std::string&) { return best; };
        h.flags = &flags;
        // A fixed seed makes the random picks and samples the same in each run.
        h.seed = 1234;
        return std::make_unique<Offers>(events, files, data.get(), h);
    }
    // Reads the file afresh, so it sees only what the engine has already written out. A line that
    // does not parse is kept as "<bad>" instead of dropped, which is how the trimming test would
    // notice a line cut in half.
    std::vector<std::string> log_lines() const {
        std::vector<std::string> names;
        std::ifstream in(folder.user() / Offers::EVENTS_FILE);
        for (std::string line; std::getline(in, line);) {
            auto v = Var::parse(line);
            names.push_back(v ? v->get("name").as_string() : "<bad>");
        }
        return names;
    }
    // Goes through the event hub as the game would, so the engine's own subscription is tested
    // along with its counters.
    void end_runs(int n, const char* outcome = "death") {
        for (int i = 0; i < n; ++i) events.run_ended.emit(Var::dict({{"outcome", outcome}}));
    }

    // `files` takes its paths from `folder`, so `folder` has to stay declared before it.
    test::TestFolder folder{"fw_offers"};
    Files files{folder.root(), folder.user()};
    std::unique_ptr<Data> data;
    Events events;
    RemoteFlags flags;
    double now = 1.7e9;
    bool child = false;
    bool online = true;
    int64_t best = 0;
    // One entry for each flush, and each entry is an array of records.
    std::vector<Var> sent;
};

// The starter names no trigger and may show at any moment the tests ask for, the comeback only in
// the menu. The ad_prompt entry must not come out of pick_offer: with no trigger either, it would
// otherwise spoil the checks for nullptr. The tests count on an eligible offer winning over
// showing nothing.
const char* STARTER = R"([
  {"id": "starter_bundle", "kind": "starter", "priority": 100.0},
  {"id": "welcome_back", "kind": "comeback", "priority": 100.0, "triggers": ["menu"]},
  {"id": "prompt_only", "kind": "ad_prompt", "priority": 100.0}
])";

TEST_F(OffersTest, ChurnModelExamples) {
    // A new player in the first session with no runs.
    auto fresh = make();
    EXPECT_NEAR(fresh->churn_risk(), 0.332, 0.0005);
    // The bucket starts with the moment and the risk band: 0.332 falls in "lo", while 0.846
    // further down falls in "hi".
    EXPECT_EQ(fresh->bucket("run_end"), "run_end|lo|noad");
    fresh.reset();

    // A returning player back after ten days, 20 runs, 10 of them deaths.
    std::ostringstream state;
    // to_string writes the time out in full. Streaming the double directly would give 1.69914e+09
    // and lose most of its digits.
    state << R"({"f": {"sessions": 5, "runs": 20, "deaths": 10, "last_session_t": )" << std::to_string(now - 10 * DAY)
          << "}}";
    write_state(state.str());
    auto back = make();
    // Making an engine opens a session, so the 5 in the file becomes 6.
    EXPECT_EQ(back->session_number(), 6);
    EXPECT_NEAR(back->churn_risk(), 0.846, 0.0005);
    EXPECT_EQ(back->bucket("menu"), "menu|hi|noad");

    // The absence stays with the session even once the memory dropped its start.
    for (int i = 0; i < 400; ++i) back->log_event("spin");
    EXPECT_NEAR(back->churn_risk(), 0.846, 0.0005);
}

TEST_F(OffersTest, SessionCountersAndEnd) {
    auto offers = make();
    EXPECT_EQ(offers->session_number(), 1);
    EXPECT_EQ(offers->counter("first_t").as_real(), now);
    EXPECT_TRUE(offers->counter("last_ad_t").is_null()) << "absent until the first watched advert";
    offers->log_event("ad_prompt_shown", Var::dict({{"placement", "revive"}}));
    // Moves the clock between the prompt and the watching, so that last_ad_t can only match if it
    // was taken from the watched advert.
    now += 5.0;
    offers->log_event("ad_watched", Var::dict({{"placement", "revive"}}));
    offers->log_event("interstitial_shown");
    EXPECT_EQ(offers->counter("prompts").as_int(), 1);
    EXPECT_EQ(offers->counter("ads").as_int(), 1);
    EXPECT_EQ(offers->counter("interstitials").as_int(), 1);
    EXPECT_EQ(offers->counter("last_ad_t").as_real(), now);

    now += 60.0;
    offers->end_session();
    ASSERT_EQ(sent.size(), 1u) << "closing flushes whatever is buffered";
    const Var& last = sent[0].at(sent[0].size() - 1);
    EXPECT_EQ(last.get("name").as_string(), "session_end");
    // 5 s before the advert and 60 s after it, counted from the start of the session.
    EXPECT_EQ(last.get("props").get("duration_s").as_real(), 65.0);
    EXPECT_EQ(last.get("session").as_int(), 1);
    offers.reset();

    // The next life of the process is the next session and sees the counters.
    now += 2 * DAY;
    auto again = make();
    EXPECT_EQ(again->session_number(), 2);
    EXPECT_EQ(again->counter("ads").as_int(), 1);
    EXPECT_EQ(log_lines().back(), "session_start");
    // The first session wrote five lines: session_start, ad_prompt_shown, ad_watched,
    // interstitial_shown and session_end. The sixth is the new session_start.
    EXPECT_EQ(log_lines().size(), 6u);
}

TEST_F(OffersTest, FlushEveryTwentyAndOfflineKeepsTheNewestFiveHundred) {
    auto offers = make();  // session_start is the first record
    // 1 + 18 = 19 records, one short of the 20 that start a send.
    for (int i = 0; i < 18; ++i) offers->log_event("spin");
    EXPECT_TRUE(sent.empty()) << "19 records wait";
    offers->log_event("spin");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 20u);
    EXPECT_EQ(offers->buffered(), 0u);

    online = false;
    // The buffer was empty, so of the records numbered 0 to 619 the first 120 fall out and 120 to
    // 619 remain, which is 500. Being offline holds back the sending but not the collecting.
    for (int i = 0; i < 620; ++i) offers->log_event("spin", Var::dict({{"i", i}}));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(offers->buffered(), Offers::SEND_MAX);
    online = true;
    offers->flush();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[1].size(), Offers::SEND_MAX);
    EXPECT_EQ(sent[1].at(0).get("props").get("i").as_int(), 120) << "the oldest went first";
    EXPECT_EQ(sent[1].at(499).get("props").get("i").as_int(), 619);
}

TEST_F(OffersTest, RecentMemoryKeepsTheNewestTwoHundred) {
    auto offers = make();
    // With session_start this makes 300, which is still kept whole. One more record cuts the
    // memory to 200, not to 300, so trimming comes about once in a hundred records instead of with
    // each new one.
    for (int i = 0; i < 299; ++i) offers->log_event("spin");
    EXPECT_EQ(offers->recent_size(), 300u);
    offers->log_event("spin");
    EXPECT_EQ(offers->recent_size(), 200u);
}

TEST_F(OffersTest, EventLogPastTwoMebibytesKeepsItsNewestHalf) {
    {
        std::ofstream out(folder.user() / Offers::EVENTS_FILE);
        const std::string line = R"({"name":"old","t":1,"props":{"pad":")" + std::string(200, 'x') + "\"}}";
        // The added 1 counts the line break. The loop ends at the first total that reaches the
        // limit, so the file is full before the engine adds anything.
        for (uintmax_t written = 0; written < Offers::LOG_MAX_BYTES; written += line.size() + 1) out << line << '\n';
    }
    auto offers = make();  // session_start pushes it over
    const auto size = std::filesystem::file_size(folder.user() / Offers::EVENTS_FILE);
    // The cut has to fall between two lines, so the size can only be near the half; 1024 bytes
    // either way leave room for that.
    EXPECT_LE(size, Offers::LOG_MAX_BYTES / 2 + 1024);
    EXPECT_GE(size, Offers::LOG_MAX_BYTES / 2 - 1024);
    auto names = log_lines();
    ASSERT_FALSE(names.empty());
    for (const auto& n : names) ASSERT_NE(n, "<bad>") << "the log starts at a whole line";
    EXPECT_EQ(names.front(), "old");
    EXPECT_EQ(names.back(), "session_start");
}

TEST_F(OffersTest, CorruptStateFileGivesDefaultsAndSoundArms) {
    write_state("{not json");
    // A state file that is not JSON at all is treated like a missing one, so this is session 1
    // again.
    auto garbage = make();
    EXPECT_EQ(garbage->session_number(), 1);
    garbage.reset();

    // Bad values sit beside good ones, so each field has to be judged by itself: runs keeps its 4
    // while the text count, the negative deaths and the number in place of a flag fall back to
    // defaults. Of offer_last only the numeric entry "a" survives.
    write_state(R"({"f": {"sessions": "many", "runs": 4, "deaths": -3, "starter_done": 1,
                          "offer_last": {"a": 5, "b": "x"}, "last_ad_t": "soon", "first_t": 10},
                    "arms": {"k#zero": {"a": 0, "b": 1}, "k#neg": {"a": 2, "b": -1},
                             "k#text": {"a": "x", "b": 1}, "k#tiny": {"a": 0.0005, "b": 1},
                             "k#odd": 7, "k#ok": {"a": 3, "b": 4}}})");
    auto offers = make();
    EXPECT_EQ(offers->session_number(), 1) << "a text count keeps its default";
    EXPECT_EQ(offers->counter("runs").as_int(), 4);
    EXPECT_EQ(offers->counter("deaths").as_int(), 0);
    EXPECT_FALSE(offers->counter("starter_done").as_bool());
    EXPECT_TRUE(offers->counter("last_ad_t").is_null());
    EXPECT_EQ(offers->counter("first_t").as_real(), 10.0);
    EXPECT_EQ(offers->counter("offer_last").size(), 1u);
    // One bad half resets the whole arm: "k#neg" loses its usable 2 together with the -1. A value
    // as small as 0.0005 counts as bad too, and so does an arm that is no dictionary.
    for (const char* key : {"k#zero", "k#neg", "k#text", "k#tiny", "k#odd"}) {
        EXPECT_EQ(offers->arm(key), Var::dict({{"a", 1.0}, {"b", 1.0}})) << key;
    }
    EXPECT_EQ(offers->arm("k#ok"), Var::dict({{"a", 3.0}, {"b", 4.0}}));
    // Sampling from any shape ends and stays in range.
    for (double k : {0.0, -1.0, 1e-9, std::nan(""), 0.3, 1.0, 50.0}) {
        const double g = offers->sample_gamma(k);
        EXPECT_TRUE(std::isfinite(g) && g >= 0.0) << k;
    }
}

TEST_F(OffersTest, BetaAndGammaSamplesHaveTheirMeans) {
    auto offers = make();
    struct Case {
        double a, b;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 5}, Case{0.5, 0.5}, Case{30, 3}, Case{0.2, 4}}) {
        double sum = 0.0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            const double s = offers->sample_beta(c.a, c.b);
            ASSERT_GE(s, 0.0);
            ASSERT_LE(s, 1.0);
            sum += s;
        }
        // The mean of a beta distribution is a / (a + b), so 2 and 5 give about 0.286. Over 20000
        // draws the mean of the widest case, 0.5 and 0.5, strays by about 0.0025, well inside the
        // 0.01 allowed.
        EXPECT_NEAR(sum / n, c.a / (c.a + c.b), 0.01) << c.a << "," << c.b;
    }
    for (double k : {0.3, 1.0, 4.5}) {
        double sum = 0.0;
        for (int i = 0; i < 20000; ++i) sum += offers->sample_gamma(k);
        // A gamma distribution with scale 1 has its shape as its mean. The tolerance is 5 percent
        // but not below 0.05: 0.05 for a shape of 0.3 and 0.225 for 4.5.
        EXPECT_NEAR(sum / 20000, k, 0.05 * std::max(1.0, k)) << k;
    }
}

TEST_F(OffersTest, AdPromptCandidates) {
    // Arms that make "interstitial" win whenever it is a candidate.
    std::string arms;
    // All three bands are filled, so the picks do not depend on where the churn risk happens to
    // fall.
    for (const char* band : {"lo", "mid", "hi"}) {
        const std::string b = std::string("\"run_end|") + band + "|noad#ad:";
        // The last key ends right after "ad:", because the choice to show no prompt is an arm of
        // its own whose id is the empty string, the same one pick_ad_prompt returns.
        arms += b + "interstitial\": {\"a\": 1000, \"b\": 0.01}, " + b + "double_seeds\": {\"a\": 1, \"b\": 1000}, " +
                b + "\": {\"a\": 1, \"b\": 1000}, ";
    }
    // Cuts off the trailing comma and space, which JSON does not allow before the closing brace.
    write_state("{\"arms\": {" + arms.substr(0, arms.size() - 2) + "}}");
    auto offers = make();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(offers->pick_ad_prompt("startup"), "");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) seen.insert(offers->pick_ad_prompt("run_end"));
    // Its arm would win nearly always, so its absence from 200 picks shows that the rule on runs
    // is applied before the arms are compared.
    EXPECT_FALSE(seen.count("interstitial")) << "fewer than 3 runs";
    EXPECT_TRUE(seen.count("double_seeds"));
    end_runs(3);
    EXPECT_EQ(offers->pick_ad_prompt("run_end"), "interstitial");
    // Within 300 s of a watched advert it is no candidate again.
    offers->log_event("ad_watched", Var::dict({{"placement", "revive"}}));
    // 299 s is inside the pause after an advert, and the 2 s added below bring it to 301, just
    // outside.
    now += 299.0;
    for (int i = 0; i < 100; ++i) ASSERT_NE(offers->pick_ad_prompt("run_end"), "interstitial");
    now += 2.0;
    EXPECT_EQ(offers->pick_ad_prompt("run_end"), "interstitial");

    seen.clear();
    for (int i = 0; i < 300; ++i) seen.insert(offers->pick_ad_prompt("menu"));
    // The state file held no menu arms, so none is favoured and 300 picks turn up each candidate,
    // the empty one included.
    EXPECT_EQ(seen, (std::set<std::string>{"", "free_chest", "spin"}));
    seen.clear();
    for (int i = 0; i < 300; ++i) seen.insert(offers->pick_ad_prompt("death"));
    EXPECT_EQ(seen, (std::set<std::string>{"", "revive"}));
    EXPECT_FALSE(offers->arm(offers->bucket("death") + "#ad:revive").is_null()) << "arms are created when looked at";
}

TEST_F(OffersTest, StarterRulesCooldownAndOutcome) {
    write_offers(STARTER);
    auto offers = make();
    EXPECT_EQ(offers->pick_offer("run_end"), nullptr) << "not before the second run ends";
    end_runs(1);
    EXPECT_EQ(offers->pick_offer("run_end"), nullptr);
    // A win counts as an ended run just as a death does, and this is the second run.
    end_runs(1, "win");
    auto picked = offers->pick_offer("run_end");
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->id, "starter_bundle");
    EXPECT_EQ(log_lines().back(), "offer_shown");
    EXPECT_EQ(offers->pick_offer("run_end"), nullptr) << "cooldown of a day";
    now += DAY - 1.0;
    // Asked at another moment, because the cooldown belongs to the offer and not to the place
    // where it was shown. One second later exactly a day has passed, and that is enough.
    EXPECT_EQ(offers->pick_offer("menu"), nullptr);
    now += 1.0;
    ASSERT_NE(offers->pick_offer("menu"), nullptr);

    // Taking it teaches its arm in every bucket it was seen in, and ends it.
    const std::string run_end = offers->bucket("run_end"), menu = offers->bucket("menu");
    // A deep copy, since a Var that shared its contents with the live arm would show the new value
    // on both sides of the comparison.
    const Var run_end_before = offers->arm(run_end + "#starter_bundle").deep_copy();
    ASSERT_FALSE(run_end_before.is_null());
    offers->record_outcome("starter_bundle", true);
    EXPECT_EQ(offers->arm(run_end + "#starter_bundle").get("a").as_real(), run_end_before.get("a").as_real() + 1.0);
    // This arm was still at its starting 1, so taking the offer makes it 2.
    EXPECT_EQ(offers->arm(menu + "#starter_bundle").get("a").as_real(), 2.0);
    EXPECT_EQ(offers->arm(menu + "#none"), Var::dict({{"a", 1.0}, {"b", 1.0}})) << "show-nothing untouched";
    EXPECT_TRUE(offers->counter("starter_done").as_bool());
    EXPECT_EQ(log_lines().back(), "offer_accepted");
    now += 10 * DAY;
    // Picks are partly random, so one miss would prove little; the offer has to stay away fifty
    // times, long after its cooldown has ended.
    for (int i = 0; i < 50; ++i) {
        auto p = offers->pick_offer("run_end");
        ASSERT_TRUE(p == nullptr || p->id != "starter_bundle");
    }
}

TEST_F(OffersTest, OutcomeTeachesEveryBucketAndDismissalCountsAgainst) {
    write_offers(STARTER);
    // Outcomes are matched by the offer id behind the "#", with or without "ad:", in whatever
    // bucket the arm sits. "other" is there to show that its neighbours in the same bucket learn
    // nothing.
    write_state(R"({"arms": {"hub|hi|ad#starter_bundle": {"a": 1, "b": 1},
                             "menu|lo|noad#ad:starter_bundle": {"a": 1, "b": 1},
                             "menu|lo|noad#other": {"a": 1, "b": 1}}})");
    auto offers = make();
    offers->record_outcome("starter_bundle", false);
    EXPECT_EQ(offers->arm("hub|hi|ad#starter_bundle").get("b").as_real(), 2.0);
    EXPECT_EQ(offers->arm("menu|lo|noad#ad:starter_bundle").get("b").as_real(), 2.0);
    EXPECT_EQ(offers->arm("menu|lo|noad#other").get("b").as_real(), 1.0);
    // It has no trigger: its own arm is made in the menu bucket.
    EXPECT_EQ(offers->arm("menu|lo|noad#starter_bundle"), Var::dict({{"a", 1.0}, {"b", 2.0}}));
    EXPECT_FALSE(offers->counter("starter_done").as_bool());
    EXPECT_EQ(log_lines().back(), "offer_dismissed");
    // An unknown offer teaches its own id.
    offers->record_outcome("gone", true);
    // The new arm starts at 1 and the accepted offer adds 1.
    EXPECT_EQ(offers->arm("menu|lo|noad#gone").get("a").as_real(), 2.0);
    // The state file holds what was taught.
    offers.reset();
    auto again = make();
    EXPECT_EQ(again->arm("hub|hi|ad#starter_bundle").get("b").as_real(), 2.0);
}

TEST_F(OffersTest, ComebackOnlyAtHighRiskAndNothingForChildrenOrWithTheFlagOff) {
    write_offers(STARTER);
    auto offers = make();
    // The menu is the comeback's trigger, so only the risk keeps it away; the starter is out
    // because no run has ended.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(offers->pick_offer("menu"), nullptr) << "risk 0.332";
    now += 5 * DAY;  // a long-open session raises the risk above 0.5
    ASSERT_GE(offers->churn_risk(), 0.5);
    child = true;
    // Taken before the refused picks, so the comparison below catches an offer_shown written for a
    // child or with the flag off.
    const size_t lines = log_lines().size();
    EXPECT_EQ(offers->pick_offer("menu"), nullptr);
    child = false;
    flags.set(RemoteFlags::OFFERS, false);
    EXPECT_EQ(offers->pick_offer("menu"), nullptr);
    EXPECT_EQ(log_lines().size(), lines) << "nothing logged";
    // Lifts the override, so the picks below are held back by nothing but the trigger.
    flags.clear();
    EXPECT_EQ(offers->pick_offer("run_end"), nullptr) << "its trigger is the menu";
    auto p = offers->pick_offer("menu");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, "welcome_back");
}

TEST_F(OffersTest, RunEventsCountAndNearRecordUsesTheBestAtStart) {
    auto offers = make();
    best = 1000;
    // The best score is noted here, while the hook still says 1000. Against that 900 is near the
    // record; against the later 5000 it would be only 18 percent.
    events.run_started.emit("fox", "solo", 7);
    best = 5000;  // the run's own result would raise it before run_ended
    events.run_ended.emit(Var::dict({{"outcome", "death"}, {"score", 900}}));
    EXPECT_EQ(offers->counter("runs").as_int(), 1);
    EXPECT_EQ(offers->counter("deaths").as_int(), 1);
    EXPECT_EQ(offers->counter("near_deaths").as_int(), 1);
    auto names = log_lines();
    ASSERT_GE(names.size(), 4u);
    // The order matters: the near miss is logged before the end of its run.
    EXPECT_EQ(names[1], "run_start");
    EXPECT_EQ(names[2], "death_near_record");
    EXPECT_EQ(names[3], "run_end");

    struct Case {
        double score, best;
        bool near;
    };
    // Near means at least 85 percent of the best but below it: 850 of 1000 counts, 849 does not,
    // and neither does equalling the best or having none.
    for (const Case& c : {Case{850, 1000, true}, Case{849, 1000, false}, Case{1000, 1000, false}, Case{0, 0, false}}) {
        const int64_t before = offers->counter("near_deaths").as_int();
        // The best_score in the record decides here, not the hook, which still answers 5000. The
        // runs are wins, so near_deaths counts near misses whatever the outcome.
        events.run_ended.emit(Var::dict({{"outcome", "win"}, {"score", c.score}, {"best_score", c.best}}));
        EXPECT_EQ(offers->counter("near_deaths").as_int() - before, c.near ? 1 : 0) << c.score << "/" << c.best;
    }
    EXPECT_EQ(offers->counter("deaths").as_int(), 1) << "wins are not deaths";
    auto state = files.read_user(Offers::STATE_FILE);
    ASSERT_TRUE(state) << "saved at the end of every run";
    // One run from the first part and four from the cases.
    EXPECT_EQ(Var::parse(*state)->get("f").get("runs").as_int(), 5);
}

TEST(OffersCatalogue, PackagedOffersReadIntoTypedRecords) {
    set_log_echo(false);
    test::TestFolder user{"fw_offers_packaged"};
    // Game files come from the source tree, while the user side points to a temporary folder, so
    // nothing is written among the sources.
    Files packaged{FW_SOURCE_ROOT, user.user()};
    Data catalogue(packaged);
    set_log_echo(true);
    auto starter = catalogue.offer("starter_bundle");
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ(starter->kind, "starter");
    EXPECT_EQ(starter->arm_key(), "starter_bundle");
    EXPECT_EQ(starter->price.get("gems").as_int(), 40);
    ASSERT_EQ(starter->reward.size(), 2u);
    EXPECT_EQ(starter->reward.at(1).get("type").as_string(), "seeds");
    auto back = catalogue.offer("welcome_back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, "comeback");
    EXPECT_EQ(back->min_sessions, 2);
    // Three days in seconds.
    EXPECT_EQ(back->cooldown_s, 259200.0);
    EXPECT_TRUE(back->price.empty()) << "a free gift";
    // An exact count, so adding a packaged offer means changing this line too.
    EXPECT_EQ(catalogue.all("offers").size(), 2u);
}

}  // namespace
}  // namespace fw
