// Every packaged hero draws its own pixel art: the body texture is found in
// the packaged root, its direction sheet sits next to it, and the frame drawn
// follows the hero's facing and walk. A hero that would fall back to the
// coloured disc fails here.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "art/art_lib.hpp"
#include "art/run_art.hpp"
#include "contracts/data.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/sdl/image_io.hpp"
#include "player/hero_fixture.hpp"

namespace fw::test {
namespace {

const Rect2 BODY_RECT{-16.0, -18.0, 32.0, 32.0};

class HeroArt : public HeroTest {
protected:
    HeroArt()
        : packaged(FW_SOURCE_ROOT, dir / "user"),
          textures(packaged, [](std::string_view bytes) { return load_png_bytes(bytes); }),
          art_lib(packaged, textures),
          run_art(art_lib, nullptr),
          catalogue(packaged) {}

    PlayerServices with_art() {
        PlayerServices s = services();
        s.art_lib = &art_lib;
        s.art = &run_art;
        return s;
    }

    std::vector<DrawCommand> body_draws() {
        player->queue_redraw();
        player->update_draw_list();
        std::vector<DrawCommand> out;
        for (const DrawCommand& c : player->draw_list().commands())
            if ((c.op == DrawOp::TEXTURE_RECT && c.rect == BODY_RECT) ||
                (c.op == DrawOp::CIRCLE && c.rect.size.x == 7.0))
                out.push_back(c);
        return out;
    }

    Files packaged;
    TextureCache textures;
    ArtLib art_lib;
    RunArt run_art;
    Data catalogue;
};

TEST_F(HeroArt, EveryPackagedHeroDrawsItsOwnSheetFacingAndWalking) {
    const std::vector<std::string> heroes = catalogue.ids("heroes");
    ASSERT_GE(heroes.size(), 8u);
    for (const std::string& id : heroes) {
        SCOPED_TRACE(id);
        const auto def = catalogue.hero(id);
        ASSERT_NE(def, nullptr);
        if (player_node) tree.root()->remove_child(player_node);
        auto p = std::make_unique<Player>(with_art());
        player = p.get();
        player_node = tree.root()->add_child(std::move(p));
        player->setup(def, game->stats);

        const TextureRef body = player->body_texture();
        ASSERT_NE(body, nullptr) << "no body texture: the hero would draw the placeholder disc";
        EXPECT_FALSE(body->is_generated());
        const TextureRef sheet = run_art.hero_sheet(body);
        ASSERT_NE(sheet, nullptr) << "no direction sheet next to " << body->path();

        // Walking left: the left column of the walk cycle at the tree's clock.
        player->facing = {-1.0, 0.0};
        player->velocity = {-60.0, 0.0};
        std::vector<DrawCommand> drawn = body_draws();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].op, DrawOp::TEXTURE_RECT);
        EXPECT_EQ(drawn[0].texture, sheet);
        const double clock = tree.process_time();
        EXPECT_EQ(drawn[0].src, RunArt::hero_rect(*sheet, {-1.0, 0.0}, true, clock));
        EXPECT_EQ(drawn[0].src.position.x, 2.0 * sheet->width() / 4.0);

        // Standing facing up: the up column, out of the walk cycle.
        player->facing = {0.0, -1.0};
        player->velocity = {};
        drawn = body_draws();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].src, RunArt::hero_rect(*sheet, {0.0, -1.0}, false, clock));
        EXPECT_EQ(drawn[0].src.position.x, sheet->width() / 4.0);
    }
}

TEST_F(HeroArt, TheHeroTextureTriesSpriteThenIdThenFallback) {
    struct Case {
        const char* id;
        const char* sprite;
        const char* fallback;
        const char* want;  // the path found, "" for none
    };
    const Case cases[] = {
        {"fox", "fox", "", "assets/heroes/critters/fox.png"},
        {"fox", "nothing_here", "", "assets/heroes/critters/fox.png"},
        {"nobody", "", "", ""},
        {"nobody", "nothing_here", "also_nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.sprite);
        HeroDef def;
        def.id = c.id;
        def.sprite = c.sprite;
        def.sprite_fallback = c.fallback;
        const TextureRef tex = Player::hero_texture(art_lib, def);
        EXPECT_EQ(tex ? tex->path() : std::string(), c.want);
    }
}

}  // namespace
}  // namespace fw::test
