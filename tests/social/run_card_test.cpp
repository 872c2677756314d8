/*
 * Checks the run card from its texts and icon layout to the drawn image and the saved files. The
 * fixture builds the real art, data and translation services over a temporary user folder and
 * hands the card pointers to them, with a fixed clock and a chosen pictures folder. Drawing and
 * sharing are separate steps: render gives an image or nothing, and share takes that result,
 * writes it out and reports through a toast and a ready event. The tests cover both the path with
 * no pixels and the one with a headless display.
 */
#include "social/run_card.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "art/art_lib.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/text/translations.hpp"
#include "social/social.hpp"
#include "support/test_folder.hpp"
#include "ui/run_icons.hpp"

namespace fw {
namespace {

// Member order matters: each service is built from ones declared above it, such as textures from
// files and icons from textures, art, data, settings and translations. Moving one up would hand
// out an object not yet constructed.
struct CardFixture : ::testing::Test {
    test::TestFolder folder{"fw_run_card"};
    Files files{FW_SOURCE_ROOT, folder.user()};
    Events events;
    TextureCache textures{files, [](std::string_view bytes) { return load_png_bytes(bytes); }};
    ArtLib art{files, textures};
    Data data{files};
    Settings settings{events, files};
    Translations translations{&files};
    RunIcons icons{textures, &art, &data, &settings, &translations, nullptr};
    std::vector<std::string> toasts;
    std::vector<std::string> ready;
    // The two connections come after the vectors because their handlers push into them.
    Connection c1 = events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
    Connection c2 = events.share_card_ready.connect([this](const std::string& p) { ready.push_back(p); });

    // The result points into the fixture, so a card made from it must not outlive the test. The
    // default empty path stands for having no pictures folder.
    RunCardServices services(std::filesystem::path pictures = {}) {
        RunCardServices s;
        s.data = &data;
        s.translations = &translations;
        s.art = &art;
        s.icons = &icons;
        s.save_png = [](const Image& image, const std::filesystem::path& path) { return save_png(image, path); };
        s.pictures_folder = [pictures] { return pictures; };
        // A fixed time makes the copy's file name predictable.
        s.unix_time = [] { return int64_t{1767225600}; };
        return s;
    }
    // Takes the first seven ids in the catalogue. A smaller catalogue would give fewer, which is
    // why the slot test asserts the size before relying on it.
    Var seven_weapons() const {
        Var w = Var::array();
        for (const std::string& id : data.ids("weapons"))
            if (w.size() < 7) w.push_back(Var(id));
        return w;
    }
};

TEST_F(CardFixture, TextsFollowTheResult) {
    struct Case {
        Var result;
        const char* outcome;
        const char* figures;
    };
    // In the first case 754.9 s loses its fraction: 754 = 12 * 60 + 34, so 12:34. In the last,
    // negative kills and a time that is not a number both read as zero.
    const std::vector<Case> cases = {
        {Var::dict({{"win", true}, {"kills", 1234}, {"seeds", 87}, {"stage", 5}, {"time_s", 754.9}}), "Dream defended!",
         "Grumbles 1234   Seeds 87   Stage 5   12:34"},
        // "won" alone counts as won; no stage reads stage 1; "time" stands in for "time_s".
        {Var::dict({{"won", true}, {"time", 61.0}}), "Dream defended!", "Grumbles 0   Seeds 0   Stage 1   1:01"},
        {Var::dict({{"win", false}, {"kills", -5}, {"time_s", "x"}}), "Run complete",
         "Grumbles 0   Seeds 0   Stage 1   0:00"},
    };
    RunCard card(events, files, services());
    for (const Case& c : cases) {
        EXPECT_EQ(RunCard::outcome_text(c.result), c.outcome) << c.result.dump();
        EXPECT_EQ(RunCard::figures_text(c.result), c.figures) << c.result.dump();
    }
    // A hero id not in the catalogue is turned into words: "no_such_hero" becomes "No Such Hero".
    EXPECT_EQ(card.hero_map_text(Var::dict({{"hero", "no_such_hero"}, {"map", "frost_hills"}})),
              "No Such Hero  -  Frost Hills");
}

TEST_F(CardFixture, WeaponIconsStepAcrossTheBandSkippingUnknownWeapons) {
    RunCard card(events, files, services());
    Var weapons = seven_weapons();
    ASSERT_EQ(weapons.size(), 7u);
    weapons.push_back(Var("not_a_weapon"));
    const std::vector<Rect2> slots = card.weapon_slots(Var::dict({{"weapons", weapons}}));
    ASSERT_EQ(slots.size(), 7u);
    // Each slot is 64 wide with a gap of 12, so x grows by 76: 32 + 6 * 76 = 488 for the seventh.
    // The unknown eighth weapon takes no slot.
    const double xs[] = {32, 108, 184, 260, 336, 412, 488};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(slots[i].position.x, xs[i]);
        EXPECT_DOUBLE_EQ(slots[i].position.y, 322.0);
        EXPECT_DOUBLE_EQ(slots[i].size.x, 64.0);
    }
}

TEST_F(CardFixture, WithoutPixelsSharingOnlyToasts) {
    RunCard card(events, files, services());
    EXPECT_FALSE(card.render(Var::dict()).has_value());  // no renderer at all
    NullRenderer null;
    // Having a renderer is not enough: this one yields no image, and render must say so as it does
    // with none.
    card.set_renderer(&null);
    EXPECT_FALSE(card.render(Var::dict()).has_value());
    EXPECT_EQ(card.share(std::nullopt), "");
    EXPECT_EQ(toasts, (std::vector<std::string>{"Could not render run card"}));
    EXPECT_TRUE(ready.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.user() / "run_card.png"));
}

TEST_F(CardFixture, DrawnHeadlessSavedAndCopiedToPictures) {
    // The last argument 0 keeps a video driver already set in the environment. This has to come
    // before the display is opened.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    DisplayOptions o;
    o.headless = true;
    std::unique_ptr<Display> display = Display::open(o);
    ASSERT_NE(display, nullptr);
    const std::filesystem::path pictures = folder.path() / "Pictures";
    // The folder must exist for the copy to be made; the "missing" one further down is never
    // created.
    std::filesystem::create_directories(pictures);
    RunCard card(events, files, services(pictures));
    card.set_renderer(&display->renderer());
    const Var result = Var::dict({{"hero", "hedgehog"}, {"win", true}, {"weapons", seven_weapons()}});
    const std::optional<Image> image = card.render(result);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width(), 800);
    ASSERT_EQ(image->height(), 420);
    // The background above, the band below (corners hold no text).
    EXPECT_EQ(image->get_rgba8(790, 290), (Rgba8{0x2a, 0x1f, 0x4a, 255}));
    EXPECT_EQ(image->get_rgba8(790, 310), (Rgba8{0x3d, 0x2e, 0x6b, 255}));
    // An icon in the first weapon slot covers some of the band.
    int inked = 0;
    // Scans the first slot, 64 by 64 from (32, 322), which is 4096 pixels. More than 64 must
    // differ from the band's colour, so a stray pixel or two does not pass for an icon.
    for (int y = 322; y < 386; ++y)
        for (int x = 32; x < 96; ++x)
            if (image->get_rgba8(x, y) != (Rgba8{0x3d, 0x2e, 0x6b, 255})) ++inked;
    EXPECT_GT(inked, 64);

    const std::string path = card.share(image);
    const std::filesystem::path copy = pictures / "fernwhisk_run_1767225600.png";
    // Both files are written, but the returned path, the toast and the ready event all name the
    // pictures copy.
    EXPECT_EQ(path, copy.string());
    EXPECT_TRUE(std::filesystem::exists(folder.user() / "run_card.png"));
    const std::optional<Image> back = load_png(copy);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width(), 800);
    EXPECT_EQ(toasts, (std::vector<std::string>{"Run card saved: " + copy.string()}));
    EXPECT_EQ(ready, (std::vector<std::string>{copy.string()}));

    // Without a pictures folder the toast names the user folder's file.
    toasts.clear();
    // This card gets no renderer: share only writes an image already drawn, so the earlier one can
    // be reused.
    RunCard plain(events, files, services(folder.path() / "missing"));
    const std::string user_path = plain.share(image);
    EXPECT_EQ(user_path, std::filesystem::absolute(folder.user() / "run_card.png").string());
    EXPECT_EQ(toasts, (std::vector<std::string>{"Run card saved: " + user_path}));
}

TEST(SocialCardResult, EmptyResultTakesTheLastAndItsWeapons) {
    const Var last = Var::dict({{"score", 7}, {"weapons", Var::array({Var("a"), Var("b")})}});
    const Var from_last = Social::card_result(Var::dict(), last);
    EXPECT_EQ(from_last.get("score").as_int(), 7);
    // A result with its own score but no "weapons" key keeps the score 3 and borrows the last
    // run's two weapons.
    const Var given = Social::card_result(Var::dict({{"score", 3}}), last);
    EXPECT_EQ(given.get("score").as_int(), 3);
    EXPECT_EQ(given.get("weapons").size(), 2u);
    // An empty list still counts as given, so nothing is borrowed: the key's presence decides, not
    // its length.
    const Var own = Social::card_result(Var::dict({{"weapons", Var::array()}}), last);
    EXPECT_EQ(own.get("weapons").size(), 0u);
}

}  // namespace
}  // namespace fw
