/*
 * Checks how art ids become manifest entries, textures, animation sets and sounds. The tests write
 * a manifest and asset files through the fixture and then ask ArtLib for an id. The first good
 * manifest read is kept, so a manifest must be in place before the lookup that is meant to see it.
 * A texture that cannot be had becomes a shared placeholder, while a sound comes back empty. Where
 * warnings matter, a log observer collects them for the length of the lookups.
 */
#include "art/art_lib.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art/art_fixture.hpp"
#include "engine/audio/synth.hpp"
#include "engine/audio/wav.hpp"

namespace fw {
namespace {

using testing_art::ArtFixture;

// Adds nothing to the fixture but a suite name, which becomes part of the folder name.
class ArtLibTest : public ArtFixture {};

// enemy_sporeling has no entry, so its category "enemy" leads to enemy_na_slime and slime.png. In
// the same way hero_bee ends at hero_na_boy.
TEST_F(ArtLibTest, EntriesResolveOwnThenCategoryFallbackThenEmpty) {
    put("assets/MANIFEST.json", R"({
        "enemy_na_slime": {"tex": "slime.png"},
        "enemy_grumble": {"tex": "grumble.png"},
        "sfx_hit": {"path": "hit.wav"},
        "hero_na_boy": {"tex": "boy.png"}
    })");
    struct Case {
        const char* id;
        const char* tex;
    } cases[] = {
        {"enemy_grumble", "grumble.png"},  // own entry beats the fallback
        {"enemy_sporeling", "slime.png"},  // category fallback
        {"enemy_na_slime", "slime.png"},
        {"hero_bee", "boy.png"},
        {"proj", ""},              // no underscore: all category, no fallback
        {"icon_star", ""},         // icons have no fallback
        {"boss_brambleking", ""},  // fallback id not in the manifest
    };
    for (const Case& c : cases) EXPECT_EQ(art->path(c.id, "tex"), c.tex) << c.id;
    // The category ends at the first underscore, so this gives "enemy" and not "enemy_na".
    EXPECT_EQ(ArtLib::category("enemy_na_slime"), "enemy");
    EXPECT_EQ(ArtLib::category("proj"), "proj");
}

// The manifest has another enemy, but only the category's fallback id may stand in, and that is
// absent.
TEST_F(ArtLibTest, MissingFallbackIdGivesEmptyEntry) {
    put("assets/MANIFEST.json", R"({"enemy_grumble": {"tex": "g.png"}})");
    EXPECT_TRUE(art->entry("enemy_sporeling").empty());
}

TEST_F(ArtLibTest, TexturesLoadFromEntriesElseShareThePlaceholder) {
    put("assets/MANIFEST.json", R"({"icon_star": {"tex": "assets/star.png"}, "icon_bad": {"tex": "assets/bad.png"}})");
    // The size differs from the 16 x 16 placeholder, so the width tells which of the two came
    // back.
    image("assets/star.png", 24, 12);
    // Does not start with two numbers, so the fixture's decoder rejects it.
    put("assets/bad.png", "not an image");

    const TextureRef star = art->tex("icon_star");
    ASSERT_TRUE(star);
    EXPECT_EQ(star->width(), 24);
    EXPECT_FALSE(star->is_generated());
    // The same texture object and not just an equal one: a second request does not load the file
    // again.
    EXPECT_EQ(art->tex("icon_star"), star);
    EXPECT_EQ(art->fetch("icon_star"), star);

    const TextureRef missing = art->tex("icon_nothing");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->is_generated());
    EXPECT_EQ(missing->width(), 16);
    EXPECT_EQ(missing->height(), 16);
    // Compared as eight-bit colours, so rounding in the stored pixel does not matter.
    EXPECT_EQ(missing->image().get_pixel(8, 8).to_rgba8(), (Color{0.8, 0.4, 0.9}).to_rgba8());
    EXPECT_EQ(art->tex("icon_bad"), missing);  // a file that does not decode
    EXPECT_EQ(art->tex("proj"), missing);
}

TEST_F(ArtLibTest, EntryThatIsNotARecordIsWarnedAndSkipped) {
    std::vector<std::string> warnings;
    const int handle = add_log_observer([&](LogLevel level, std::string_view msg) {
        if (level == LogLevel::WARNING) warnings.emplace_back(msg);
    });
    put("assets/MANIFEST.json", R"({"icon_a": "a.png", "icon_b": {"tex": "b.png"}, "icon_c": [1]})");
    // The first lookup reads the manifest, so the observer has to be in place by now. The good
    // record loads although both its neighbours are bad.
    EXPECT_EQ(art->path("icon_b", "tex"), "b.png");
    remove_log_observer(handle);
    EXPECT_TRUE(art->entry("icon_a").empty());
    EXPECT_FALSE(art->manifest().contains("icon_c"));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("icon_a"), std::string::npos);
}

TEST_F(ArtLibTest, MissingOrMalformedManifestIsTriedAgainUntilAGoodRead) {
    // The fixture writes no manifest, so this lookup finds no file.
    EXPECT_TRUE(art->entry("icon_a").empty());
    // Valid JSON, but a list instead of a dictionary, which counts as a failed read.
    put("assets/MANIFEST.json", "[1, 2]");
    EXPECT_TRUE(art->entry("icon_a").empty());
    put("assets/MANIFEST.json", R"({"icon_a": {"tex": "a.png"}})");
    EXPECT_EQ(art->path("icon_a", "tex"), "a.png");
    // The first good read stays.
    put("assets/MANIFEST.json", R"({"icon_a": {"tex": "other.png"}})");
    EXPECT_EQ(art->path("icon_a", "tex"), "a.png");
}

TEST_F(ArtLibTest, UnreadableManifestAndMissingImagesAreWarnedAbout) {
    std::vector<std::string> warnings;
    const int handle = add_log_observer([&](LogLevel level, std::string_view msg) {
        if (level == LogLevel::WARNING) warnings.emplace_back(msg);
    });
    // Nested far past the limit: refused like any manifest that does not
    // parse, once, however often it is tried again.
    put("assets/MANIFEST.json", "{\"icon_a\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
    EXPECT_TRUE(art->entry("icon_a").empty());
    EXPECT_TRUE(art->tex("icon_a")->is_generated());
    EXPECT_TRUE(art->entry("icon_b").empty());
    // Three lookups met the broken manifest, yet only one warning came.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("MANIFEST.json does not parse"), std::string::npos) << warnings[0];

    warnings.clear();
    // The failed read was not kept, so this manifest is picked up by the next lookup.
    put("assets/MANIFEST.json", R"({"icon_gone": {"tex": "assets/gone.png"}})");
    EXPECT_TRUE(art->tex("icon_gone")->is_generated());
    // Asked for twice on purpose: the missing image must be warned about once.
    EXPECT_TRUE(art->tex("icon_gone")->is_generated());
    remove_log_observer(handle);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("assets/gone.png"), std::string::npos) << warnings[0];
}

TEST_F(ArtLibTest, FramesWithoutAnAnimationSetAreThreeOneFrameAnimations) {
    put("assets/MANIFEST.json", R"({
        "hero_bee": {"frames": "assets/bee_frames.json", "tex": "assets/bee.png"},
        "hero_fox": {"frames": "assets/fox_frames.json"}
    })");
    image("assets/bee.png", 16, 16);
    image("assets/bee_walk0.png", 16, 16);
    image("assets/bee_walk1.png", 16, 16);
    put("assets/bee_frames.json", R"({"walk": ["assets/bee_walk0.png", "assets/bee_walk1.png"]})");
    put("assets/fox_frames.json", R"({"walk": ["assets/missing.png"]})");

    const AnimationSet bee = art->frames("hero_bee");
    ASSERT_EQ(bee.animations.size(), 1u);
    EXPECT_EQ(bee.frames("walk").size(), 2u);

    for (const char* id : {"hero_fox", "critter_none"}) {
        const AnimationSet set = art->frames(id);
        ASSERT_EQ(set.animations.size(), 3u) << id;
        for (const char* name : {"idle", "walk", "hit"}) {
            ASSERT_EQ(set.frames(name).size(), 1u) << id << " " << name;
            // Neither id has a usable texture, so this is the shared placeholder in all six cases.
            EXPECT_EQ(set.frames(name)[0], art->tex(id));
        }
    }
}

// The kind is put before the name, so sfx("hit") reads sfx_hit. The sfx_na_slime entry is there to
// tempt a category fallback, yet "miss" stays empty.
TEST_F(ArtLibTest, SoundsLoadFromTheirOwnEntryAndNeverFallBack) {
    put("assets/MANIFEST.json", R"({
        "sfx_hit": {"path": "assets/hit.wav"},
        "music_meadow": {"path": "assets/nope.wav"},
        "sfx_na_slime": {"path": "assets/hit.wav"}
    })");
    // A real WAV with a short tone, because the fixture's fake format covers images only.
    put("assets/hit.wav", write_wav(generate_tone(440.0, 0.05)));
    const AudioStreamRef hit = art->sfx("hit");
    ASSERT_TRUE(hit);
    EXPECT_GT(hit->frame_count(), 0u);
    EXPECT_FALSE(art->sfx("miss"));
    EXPECT_FALSE(art->music("meadow"));  // the file is missing
}

}  // namespace
}  // namespace fw
