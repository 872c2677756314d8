#include "cosmetics/paper_doll.hpp"

#include <cmath>
#include <optional>
#include <set>

#include "core/save.hpp"
#include "cosmetics/cosmetics.hpp"
#include "engine/sdl/image_io.hpp"
#include "player/hero_fixture.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fw::cosmetics_test {

class PaperDollTest : public test::HeroTest {
protected:
    PaperDollTest() {
        for (const char* id : {"twinclaw", "dewbow", "leafblade"})
            data->defs["weapons"].put(
                from_dict<WeaponDef>(Var::dict({{"id", id}, {"kind", "projectile"}, {"max_level", 8}})));
        save = std::make_unique<Save>(events, *files);
        save->load_profile();
        Cosmetics::Options o;
        o.seed = 3;
        cos = std::make_unique<Cosmetics>(events, *save, o);
    }
    ~PaperDollTest() override {
        tree.root()->remove_child(player_node);
        player_node = nullptr;
        cos.reset();
    }

    Player& hero() {
        PlayerServices s = services();
        s.cosmetics = cos.get();
        s.make_paper_doll = [this](Player& p) -> std::unique_ptr<Node> {
            PaperDoll::Services d;
            d.events = &events;
            d.game = game.get();
            d.cosmetics = cos.get();
            d.msec = [this] { return msec; };
            return std::make_unique<PaperDoll>(p, d);
        };
        Player& p = spawn_with(s);
        tree.flush();
        doll = dynamic_cast<PaperDoll*>(p.find_child("PaperDoll", false));
        return p;
    }
    void frame(double dt = 1.0 / 60.0) {
        msec += static_cast<int64_t>(dt * 1000.0);
        doll->pose(dt);
    }
    const TextureRef& shown(PaperDoll::SpriteIndex i) const { return doll->sprite(i)->texture(); }
    bool visible(PaperDoll::SpriteIndex i) const { return doll->sprite(i)->visible(); }

    std::unique_ptr<Save> save;
    std::unique_ptr<Cosmetics> cos;
    PaperDoll* doll = nullptr;
    int64_t msec = 1000;
};

TEST_F(PaperDollTest, HandHoldsTheHighestLevelWeaponAndPopsOnlyOnAChange) {
    Player& p = hero();
    ASSERT_NE(doll, nullptr);
    for (int i = 0; i < 4; ++i) ASSERT_NE(doll->sprite(PaperDoll::SpriteIndex(i)), nullptr);
    frame();
    EXPECT_FALSE(visible(PaperDoll::HAND));
    EXPECT_EQ(doll->hand_id(), "");

    p.add_weapon("twinclaw");
    frame();
    EXPECT_EQ(doll->hand_id(), "twinclaw");
    EXPECT_TRUE(doll->hand_is_melee());
    EXPECT_TRUE(visible(PaperDoll::HAND));
    EXPECT_EQ(doll->pop_amount(), 0.0);
    EXPECT_EQ(shown(PaperDoll::HAND), PaperDoll::tex("claw", "d88c4a", "d88c4a"));
    // The grip pixel sits on the hand anchor.
    EXPECT_EQ(doll->sprite(PaperDoll::HAND)->offset(), (Vec2{-3, -5}));

    // Equal levels: the first in the map's order stays ("dewbow" < "twinclaw").
    p.add_weapon("dewbow");
    frame();
    EXPECT_EQ(doll->hand_id(), "dewbow");
    EXPECT_FALSE(doll->hand_is_melee());
    EXPECT_GT(doll->pop_amount(), 0.9);
    // The pop shrinks back within 0.2 s.
    for (int i = 0; i < 13; ++i) frame();
    EXPECT_EQ(doll->pop_amount(), 0.0);

    p.add_weapon("twinclaw");  // level 2
    frame();
    EXPECT_EQ(doll->hand_id(), "twinclaw");
}

TEST_F(PaperDollTest, ShotsSwingMeleeAndKickRangedOncePerShot) {
    Player& p = hero();
    p.add_weapon("leafblade");
    p.facing = {1.0, 0.0};
    frame();
    WeaponBehavior* w = p.weapons.at("leafblade");
    const double rest = doll->sprite(PaperDoll::HAND)->rotation();
    EXPECT_GT(doll->attack_timer(), PaperDoll::SWING_SEC);
    w->shots += 1;
    frame(0.01);  // the swing starts behind the rest angle...
    EXPECT_LT(doll->attack_timer(), 0.02);
    EXPECT_LT(doll->sprite(PaperDoll::HAND)->rotation(), rest - 0.5);
    frame(0.07);  // ...is through it at 0.08 s
    EXPECT_GT(doll->sprite(PaperDoll::HAND)->rotation(), rest + 0.5);
    for (int i = 0; i < 3; ++i) frame(0.05);
    EXPECT_NEAR(doll->sprite(PaperDoll::HAND)->rotation(), rest, 0.15);

    // A ranged weapon kicks back against the facing instead.
    p.add_weapon("dewbow");
    p.add_weapon("dewbow");
    frame();
    ASSERT_EQ(doll->hand_id(), "dewbow");
    const Vec2 at_rest = doll->sprite(PaperDoll::HAND)->position();
    p.weapons.at("dewbow")->shots += 1;
    frame(0.02);
    EXPECT_LT(doll->sprite(PaperDoll::HAND)->position().x, at_rest.x);
    // No new shot, no new swing.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(doll->sprite(PaperDoll::HAND)->position().x, at_rest.x);
}

TEST_F(PaperDollTest, GearComesFromTheEquippedCosmeticElseTheBestTrinket) {
    Player& p = hero();
    game->trinkets["golden_bell"] = 1;
    game->trinkets["honey_jar"] = 1;
    game->trinkets["star_lens"] = 2;
    game->trinkets["seed_pouch"] = 1;
    doll->refresh();
    // No hat: the trinket's crown in the trinket's colours.
    EXPECT_EQ(doll->slot_item(PaperDoll::HEAD), "golden_bell");
    EXPECT_EQ(shown(PaperDoll::HEAD), PaperDoll::tex("crown", "ffd54a", "ff5a6e"));
    EXPECT_EQ(doll->slot_item(PaperDoll::BACK), "seed_pouch");
    // Trinkets without gear art go to the orbit; the higher level shows.
    EXPECT_EQ(doll->slot_item(PaperDoll::ORBIT), "star_lens");
    // Without an icon picture the miniature falls back to a white orb.
    EXPECT_EQ(shown(PaperDoll::ORBIT), PaperDoll::icon_tex("star_lens", nullptr));
    EXPECT_FALSE(visible(PaperDoll::HAND));
    EXPECT_TRUE(visible(PaperDoll::HEAD));

    // An equipped hat with gear wins, in its own colours, on the next frame.
    save->add_currency("gems", 150);
    ASSERT_TRUE(cos->buy_gems("hat_crown"));
    ASSERT_TRUE(cos->equip("hat", "hat_crown"));
    EXPECT_TRUE(doll->dirty());
    frame();
    EXPECT_EQ(doll->slot_item(PaperDoll::HEAD), "hat_crown");
    EXPECT_EQ(shown(PaperDoll::HEAD), PaperDoll::cos_tex("hat_crown"));

    // A drop is owned at once and shows as soon as it is equipped.
    cos->give_drop("pet_drop_star");
    ASSERT_TRUE(cos->equip("pet", "pet_drop_star"));
    frame();
    EXPECT_EQ(doll->slot_item(PaperDoll::ORBIT), "pet_drop_star");

    // Fixed ids override everything.
    doll->fixed["back"] = "back_cape";
    doll->refresh();
    EXPECT_EQ(doll->slot_item(PaperDoll::BACK), "back_cape");

    // A remote hero wears none of our run trinkets.
    p.is_local = false;
    doll->fixed.clear();
    doll->refresh();
    EXPECT_EQ(doll->slot_item(PaperDoll::BACK), "");
    EXPECT_FALSE(visible(PaperDoll::BACK));

    // Dead: everything hidden; revived: shown again.
    p.dead = true;
    frame();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(visible(PaperDoll::SpriteIndex(i)));
    p.dead = false;
    frame();
    EXPECT_TRUE(visible(PaperDoll::HEAD));
}

TEST_F(PaperDollTest, FacingPicksTheAnchorsAndDiagonalsCountAsVertical) {
    Player& p = hero();
    game->trinkets["golden_bell"] = 1;
    p.velocity = {};
    struct Case {
        Vec2 facing;
        Vec2 head;
        bool hand_behind;
    };
    const Case cases[] = {
        {{0, 1}, {0, -15}, false}, {{0, -1}, {0, -15}, true}, {{-1, 0}, {-1, -15}, false},
        {{1, 0}, {1, -15}, false}, {{1, 1}, {0, -15}, false}, {{-1, -1}, {0, -15}, true},
    };
    p.add_weapon("dewbow");
    for (const Case& c : cases) {
        p.facing = c.facing;
        msec = 0;  // idle row 0: no bob
        doll->pose(0.0);
        EXPECT_EQ(doll->sprite(PaperDoll::HEAD)->position(), c.head) << c.facing.x << "," << c.facing.y;
        EXPECT_EQ(doll->sprite(PaperDoll::HAND)->show_behind_parent(), c.hand_behind);
        EXPECT_EQ(doll->sprite(PaperDoll::HAND)->scale().x, c.facing.x < 0 && c.facing.y == 0 ? -2.0 : 2.0);
    }
    // Invulnerability blinks at half alpha.
    p.iframes_left = 0.5;
    msec = 120;
    doll->pose(0.0);
    EXPECT_EQ(doll->sprite(PaperDoll::HEAD)->modulate().a, 0.5);
    msec = 60;
    doll->pose(0.0);
    EXPECT_EQ(doll->sprite(PaperDoll::HEAD)->modulate().a, 1.0);
}

// The gear rides up and down with the body: each walk and idle frame of the
// body sheets moves the body's top by as much as the doll moves the head
// gear on that frame (sheet pixels are two hero pixels).
TEST_F(PaperDollTest, GearBobsWithTheBodySheetsWalkAndIdleFrames) {
    int shift[5] = {};
    bool first = true;
    int measured = 0;
    for (const char* h : {"bee", "bunny", "fox", "frog", "hedgehog", "mouse", "owl", "snail"}) {
        const std::optional<Image> sheet =
            load_png(std::string(FW_SOURCE_ROOT) + "/assets/heroes/critters/" + h + "_dirs.png");
        ASSERT_TRUE(sheet) << h;
        const int cell = sheet->width() / 4;
        ASSERT_GE(sheet->height(), 5 * cell) << h;
        for (int col = 0; col < 4; ++col) {
            int top[5] = {};
            for (int row = 0; row < 5; ++row) {
                top[row] = cell;
                for (int y = 0; y < cell && top[row] == cell; ++y)
                    for (int x = 0; x < cell; ++x)
                        if (sheet->get_rgba8(col * cell + x, row * cell + y).a > 128) top[row] = y;
            }
            // A standing frame already at the cell's top edge (the bunny's
            // ears) cannot show the lift of the walk.
            if (top[0] == 0) continue;
            for (int row = 0; row < 5; ++row) {
                if (first) shift[row] = top[row] - top[0];
                EXPECT_EQ(top[row] - top[0], shift[row]) << h << " column " << col << " row " << row;
            }
            first = false;
            ++measured;
        }
    }
    ASSERT_GT(measured, 16);
    Player& p = hero();
    game->trinkets["golden_bell"] = 1;
    p.facing = {0, 1};
    const Vec2 anchor = PaperDoll::head_anchor(p.hero_id(), 0);
    // Walking: row floor(8t) mod 4; standing: row 4 while floor(2.5t) is odd.
    const struct {
        int row;
        bool moving;
        int64_t ms;
    } frames[] = {{0, true, 10}, {1, true, 135}, {2, true, 260}, {3, true, 385}, {0, false, 10}, {4, false, 500}};
    for (const auto& f : frames) {
        p.velocity = f.moving ? Vec2{30, 0} : Vec2{};
        msec = f.ms;
        doll->pose(0.0);
        EXPECT_EQ(doll->sprite(PaperDoll::HEAD)->position().y - anchor.y, 2.0 * shift[f.row]) << "row " << f.row;
    }
}

// The head gear rests on the head drawn by each hero's body sheet: the
// bottom centre of a hat lies on the top rows of the sprite's opaque pixels
// under it, not in the air above a small head nor deep in its face.
TEST(PaperDollArt, HeadAnchorsRestOnEveryHerosHead) {
    for (const char* hero : {"bee", "bunny", "fox", "frog", "hedgehog", "mouse", "owl", "snail"}) {
        const std::optional<Image> sheet =
            load_png(std::string(FW_SOURCE_ROOT) + "/assets/heroes/critters/" + hero + "_dirs.png");
        ASSERT_TRUE(sheet) << hero;
        // The body is drawn 32 x 32 with its top-left at (-16, -18); the
        // standing frame of each facing is the sheet's first row.
        const int cell = sheet->width() / 4;
        const double px = cell / 32.0;
        for (int col = 0; col < 4; ++col) {
            const Vec2 a = PaperDoll::head_anchor(hero, col);
            const double sx = (a.x + 16.0) * px, sy = (a.y + 18.0) * px;
            const int x = static_cast<int>(std::floor(sx));
            auto opaque = [&](int cx, int cy) {
                return cx >= 0 && cy >= 0 && cx < cell && cy < cell && sheet->get_rgba8(col * cell + cx, cy).a > 128;
            };
            int top = cell;
            for (int cx : {x - 1, x})
                for (int cy = 0; cy < cell; ++cy)
                    if (opaque(cx, cy)) {
                        top = std::min(top, cy);
                        break;
                    }
            ASSERT_LT(top, cell) << hero << " column " << col;
            // At most one hero pixel above the sprite's top under the anchor...
            EXPECT_GE(sy, top - px) << hero << " column " << col;
            // ...the pixel under it is the sprite's, and in the front and back views
            // at most three hero pixels into the head.
            const int row = static_cast<int>(std::floor(sy));
            EXPECT_TRUE(opaque(x - 1, row) || opaque(x, row)) << hero << " column " << col;
            if (col < 2) {
                EXPECT_LE(sy, top + 3.0 * px) << hero << " column " << col;
            }
        }
    }
    // A hero without its own body sheet keeps the common anchors.
    EXPECT_EQ(PaperDoll::head_anchor("tester", 2), (Vec2{-1, -15}));
}

TEST(PaperDollArt, SizesMirroringOutlineAndSharing) {
    struct Size {
        const char* art;
        int w, h;
    };
    const Size sizes[] = {{"needle", 3, 7},  {"bow", 4, 7},   {"wand", 5, 8},   {"staff", 4, 8},     {"bell", 5, 7},
                          {"lantern", 5, 6}, {"claw", 5, 5},  {"whip", 5, 8},   {"blade", 5, 9},     {"rang", 5, 7},
                          {"wrench", 5, 8},  {"crown", 7, 4}, {"ribbon", 5, 3}, {"sprout", 5, 3},    {"witch", 9, 6},
                          {"flower", 9, 2},  {"cape", 18, 9}, {"wings", 20, 7}, {"batwings", 20, 7}, {"satchel", 6, 6},
                          {"shell", 8, 7},   {"orb", 4, 4},   {"star", 5, 5},   {"moon", 3, 5},      {"heart", 5, 5}};
    EXPECT_EQ(PaperDoll::art_names().size(), std::size(sizes));
    for (const Size& s : sizes) {
        const auto rows = PaperDoll::art_rows(s.art);
        ASSERT_EQ(static_cast<int>(rows.size()), s.h) << s.art;
        for (const auto& r : rows) EXPECT_EQ(static_cast<int>(r.size()), s.w) << s.art;
        const TextureRef t = PaperDoll::tex(s.art, "ff0000", "00ff00");
        EXPECT_EQ(t->width(), s.w + 2) << s.art;
        EXPECT_EQ(t->height(), s.h + 2) << s.art;
        // Every grip falls on a drawn pixel of its art.
        const Vec2 g = PaperDoll::grip(s.art);
        if (g.x > 0) {
            EXPECT_NE(rows[size_t(g.y) - 1][size_t(g.x) - 1], '.') << s.art;
        }
    }
    // The mirrored arts read the same from both sides.
    for (const char* art : {"cape", "wings", "batwings"})
        for (const auto& r : PaperDoll::art_rows(art)) EXPECT_EQ(r, std::string(r.rbegin(), r.rend())) << art;

    // One pixel of outline: the orb's border ring is outline where it touches
    // the art, and the corners (touching nothing opaque) stay clear.
    const Image& orb = PaperDoll::tex("orb", "ffffff", "3366ff")->image();
    EXPECT_EQ(orb.get_rgba8(0, 0).a, 0);
    EXPECT_EQ(orb.get_pixel(2, 0).to_hex(false), Color(0.16, 0.1, 0.2).to_hex(false));
    EXPECT_EQ(orb.get_pixel(2, 2).to_hex(false), "fffff0");

    // Two items with the same art and colours share one texture.
    EXPECT_EQ(PaperDoll::tex("crown", "ffd54a", "ff5a6e"), PaperDoll::tex("crown", "ffd54a", "ff5a6e"));
    EXPECT_EQ(PaperDoll::cos_tex("hat_none"), nullptr);
    EXPECT_EQ(PaperDoll::cos_tex("back_cape")->width(), 20);
}

}  // namespace fw::cosmetics_test
