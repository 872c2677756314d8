/*
 * Runs the cosmetics screens against a live scene tree, with Save feeding Cosmetics and Cosmetics
 * feeding Kit. Clicks travel as real mouse events through the input context, and their effects are
 * read from the service, the currencies and the recorded toasts, sounds and navigations. The
 * wardrobe refills its list on a later frame, so tests call frame() and look their buttons up
 * again after a press. The last test leaves that rig aside and loads the packaged pictures from
 * the source tree.
 */
#include "cosmetics/kit.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/save.hpp"
#include "cosmetics/cosmetics.hpp"
#include "engine/input/input_event.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box.hpp"
#include "ui/ui_kit_rig.hpp"

namespace fw::cosmetics_test {

namespace {

// The first control of type T under `n` whose text (buttons, labels) matches.
template <class T>
T* find_text(Node* n, const std::string& text) {
    // Depth first, with the node itself tested before its children; a null node gives null, so the
    // result of a failed lookup can be passed straight in.
    if (!n) return nullptr;
    if (auto* t = dynamic_cast<T*>(n); t && t->text() == text) return t;
    for (size_t i = 0; i < n->get_child_count(); ++i)
        if (T* t = find_text<T>(n->get_child(i), text)) return t;
    return nullptr;
}

// The action button of the wardrobe row showing `name`.
Button* row_action(Node* list, const std::string& name) {
    // A row is recognised by a label whose whole text equals the name, and the first such row
    // decides. The list itself must not be null, while a missing row or button comes back as null
    // for the caller to assert on.
    for (size_t i = 0; i < list->get_child_count(); ++i) {
        Node* row = list->get_child(i);
        if (find_text<Label>(row, name)) return dynamic_cast<Button*>(row->find_child("Action", true));
    }
    return nullptr;
}

}  // namespace

// The rig base supplies the events, files, textures, translations, tree and input context used
// here. As a base class it is built before these members and destroyed after them, so they may
// hold references into it.
class KitTest : public ::testing::Test, protected test::UiKitRig {
protected:
    KitTest() : UiKitRig("fw_kit_test") {
        save = std::make_unique<Save>(events, files);
        save->load_profile();
        Cosmetics::Options o;
        o.seed = 2;
        o.textures = &textures;
        o.translations = &translations;
        // The duplicate text carries a %d for the gold; the drop card test expects it filled in as
        // "+1000 gold".
        translations.add_table("en",
                               Var::dict({{"COS_DROPS", "Cosmetic drops"}, {"COS_DUPE", " (duplicate: +%d gold)"}}));
        translations.set_locale("en");
        cos = std::make_unique<Cosmetics>(events, *save, o);
        Kit::Services s{events, *cos};
        s.scenes = &scenes;
        // Two scene paths per screen, the hub folder first. screen_exists() gets only a screen
        // name, so it depends on this callback for the paths to try.
        s.candidates = [](std::string_view screen) {
            return std::vector<std::string>{"scenes/hub/" + std::string(screen), "scenes/ui/" + std::string(screen)};
        };
        hub = std::make_unique<Kit>(s);
        auto r = std::make_unique<Control>("root");
        r->set_context(&ctx);
        r->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        // The root covers the full rectangle, so it ignores the mouse and leaves clicks to the
        // controls inside it.
        r->set_mouse_filter(MouseFilter::IGNORE);
        // The tree takes ownership; the member is a plain pointer that stays valid until the
        // destructor removes the node.
        root = tree.root()->add_child(std::move(r));
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
        events.sfx_request.connect([this](const std::string& n, Vec2) { sounds.push_back(n); });
        // Each navigation is flattened to "screen scene back", so one string comparison covers all
        // three values.
        events.navigate.connect([this](const std::string& screen, const Var& a) {
            navigations.push_back(screen + " " + a.get("scene").as_string() + " " + a.get("back").as_string());
        });
    }
    ~KitTest() override {
        // Teardown runs from user to used: first the controls, then the hub, which was given a
        // reference to the service, then the service. The save store goes last, as a member
        // destroyed after this body.
        tree.root()->remove_child(root);
        hub.reset();
        cos.reset();
    }

    void click(Button* b) {
        // A failed ASSERT returns from click() only; the calling test carries on with its next
        // line.
        ASSERT_NE(b, nullptr);
        // The click point is the centre of the button's rectangle, which is only right once layout
        // has run on controls that were just added or refilled.
        root->update_layout();
        const Vec2 at = b->global_rect().center();
        // Press first, then release at the same point, which together make one click.
        for (bool down : {true, false}) {
            InputEvent e = InputEvent::mouse_button(MouseButton::LEFT, at, down);
            ctx.route(e);
        }
    }
    void frame() { tree.frame(1.0 / 60.0, 1.0 / 60.0); }
    Var profile_unlocks() {
        Var p = save->profile();
        return p["unlocks"];
    }
    // Looked up afresh on each call, and null until a test has stored the wardrobe it opened.
    Node* list() const { return wardrobe_body ? wardrobe_body->find_child("List", true) : nullptr; }

    ResourceLoader scenes;
    std::unique_ptr<Save> save;
    std::unique_ptr<Cosmetics> cos;
    std::unique_ptr<Kit> hub;
    Control* root = nullptr;
    VBoxContainer* wardrobe_body = nullptr;
    std::vector<std::string> toasts, sounds, navigations;
};

TEST_F(KitTest, ItemRowActionsByOwnershipAndSource) {
    struct Case {
        const char* id;
        const char* text;
        const char* style;
        bool disabled;
        const char* source_line;
    };
    // On a new profile only the Equip and gem price buttons can be pressed. Owned decor offers no
    // Equip, and "trail_none" counts as equipped from the start. An item that is not owned shows
    // its source in place of "Owned - Starter", and its button reads Locked unless gems can buy
    // it.
    const Case cases[] = {
        {"decor_fence", "Owned", "GreyButton", true, "Owned - Starter"},
        {"trail_none", "Equipped", "GreyButton", true, "Owned - Starter"},
        {"trail_sparkle", "Equip", "GreenButton", false, "Owned - Starter"},
        {"trail_fireflies", "120 Gems", "YellowButton", false, "120 gems"},
        {"trail_petals", "Locked", "GreyButton", true, "Battle Pass"},
        {"frame_scholar", "Locked", "GreyButton", true, "Achievement"},
        {"avatar_panda", "Locked", "GreyButton", true, "Rare drop"},
    };
    for (const Case& c : cases) {
        auto row = hub->item_row(c.id, {});
        auto* action = dynamic_cast<Button*>(row->find_child("Action", true));
        ASSERT_NE(action, nullptr) << c.id;
        EXPECT_EQ(action->text(), c.text) << c.id;
        EXPECT_EQ(action->theme_type_variation(), c.style) << c.id;
        EXPECT_EQ(action->disabled(), c.disabled) << c.id;
        EXPECT_GE(action->custom_minimum_size().x, 96.0);
        EXPECT_NE(find_text<Label>(row.get(), c.source_line), nullptr) << c.id;
    }
}

TEST_F(KitTest, WardrobeEquipsAPopWithAPreviewAndRedraws) {
    Var unlocks = profile_unlocks();
    // Grants the item without a purchase, under a "kind:id" key. The write goes through a returned
    // Var, so it reaches the profile only because that Var shares its contents with the store.
    unlocks["death_fx:death_fx_stars"] = true;
    wardrobe_body = hub->wardrobe(*root);
    ASSERT_NE(wardrobe_body, nullptr);
    click(find_text<Button>(wardrobe_body, "Pops"));
    Button* equip = row_action(list(), "Star Burst");
    ASSERT_NE(equip, nullptr);
    EXPECT_EQ(equip->text(), "Equip");
    click(equip);
    EXPECT_EQ(cos->equipped("death_fx"), "death_fx_stars");
    // The preview pop of the newly equipped style.
    EXPECT_TRUE(cos->pop_emitter(0)->emitting());
    EXPECT_EQ(cos->pop_emitter(0)->texture(), Cosmetics::shape_tex("star"));
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "ui_confirm"), sounds.end());
    // The list is refilled after the press has returned, not under it.
    EXPECT_EQ(row_action(list(), "Star Burst"), equip);
    frame();
    Button* now = row_action(list(), "Star Burst");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), "Equipped");
    // Another row of the refilled list: this style is owned but not equipped, so it offers Equip.
    EXPECT_EQ(row_action(list(), "Sparkle Pop")->text(), "Equip");
}

TEST_F(KitTest, WardrobeGemButtonWithTooFewGemsAndThenEnough) {
    save->add_currency("gems", 100);
    wardrobe_body = hub->wardrobe(*root, {"hat", "trail"});
    // The first kind given is the first tab shown.
    EXPECT_NE(row_action(list(), "Royal Crown"), nullptr);
    click(find_text<Button>(wardrobe_body, "Trails"));
    // The swarm costs 120 gems and the balance is 100, so the press must leave both the balance
    // and the ownership as they were.
    click(row_action(list(), "Firefly Swarm"));
    EXPECT_EQ(toasts.back(), "Not enough gems");
    EXPECT_FALSE(cos->owns("trail_fireflies"));
    EXPECT_EQ(save->get_currency("gems"), 100);
    frame();
    ASSERT_NE(row_action(list(), "Firefly Swarm"), nullptr);

    // 100 + 50 gives 150 gems, and the crown takes all of them.
    save->add_currency("gems", 50);
    click(find_text<Button>(wardrobe_body, "Hats"));
    click(row_action(list(), "Royal Crown"));
    EXPECT_TRUE(cos->owns("hat_crown"));
    EXPECT_EQ(save->get_currency("gems"), 0);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "purchase"), sounds.end());
    // Without this frame the row would still hold the purchase button; the next press is meant for
    // the one that replaces it.
    frame();
    click(row_action(list(), "Royal Crown"));
    EXPECT_EQ(cos->equipped("hat"), "hat_crown");

    // The close button removes the whole modal; close() outside one does nothing.
    Kit::close(root);
    EXPECT_FALSE(root->find_child(Kit::DIM_LAYER, false)->is_queued_for_deletion());
    click(find_text<Button>(root, "X"));
    // Closing only queues the layer for deletion. No frame may run before this line, or
    // find_child() could return null and the call on it would crash.
    EXPECT_TRUE(root->find_child(Kit::DIM_LAYER, false)->is_queued_for_deletion());
}

TEST_F(KitTest, GroundIsSeededAndPathsTakeNoDraw) {
    const PixelRect cells{0, 0, 6, 5};
    const auto a = Kit::ground_tiles(cells, 7, {});
    EXPECT_EQ(a, Kit::ground_tiles(cells, 7, {}));
    EXPECT_NE(a, Kit::ground_tiles(cells, 8, {}));
    std::map<int, int> seen;
    for (const auto& [cell, tile] : a) ++seen[tile];
    // Checks that no tile other than 0, 1 and 2 turns up, not that all three do.
    for (const auto& [tile, n] : seen) EXPECT_TRUE(tile == 0 || tile == 1 || tile == 2) << tile;
    // 6 by 5 cells: each one has an entry, none is left out.
    EXPECT_EQ(a.size(), 30u);
    // A path cell is tile 25 and does not advance the generator: the
    // cells after it get what they would have got one cell earlier.
    const auto b = Kit::ground_tiles(cells, 7, {{{0, 0}, true}});
    EXPECT_EQ(b.at({0, 0}), 25);
    // The second coordinate advances first, so {0, 1} and {0, 2} come straight after {0, 0}. With
    // that cell a path, {0, 1} receives the first draw, which {0, 0} had in the map without paths.
    EXPECT_EQ(b.at({0, 1}), a.at({0, 0}));
    EXPECT_EQ(b.at({0, 2}), a.at({0, 1}));
}

// The swarm is full from its first frame, every firefly was born inside the
// rectangle and launched at 2 to 8 px/s, and each fades in and out again.
TEST_F(KitTest, FirefliesFillTheirRectangleAndFadeInAndOut) {
    const Rect2 area(100.0, 50.0, 200.0, 80.0);
    Particles2D* swarm = tree.root()->add_child(Kit::fireflies(area));
    EXPECT_EQ(swarm->active_count(), 24);
    EXPECT_EQ(swarm->texture(), Cosmetics::shape_tex("dot"));
    const Vec2 g = swarm->gravity();
    EXPECT_LT(g.y, 0.0);
    int young = 0, old = 0;
    for (const Particles2D::Particle& p : swarm->particles()) {
        // The particle array may hold dead slots, whose values mean nothing here.
        if (!p.alive) continue;
        // Undoes motion under constant acceleration to recover the launch speed and birthplace.
        // With g.y = -3, age 2, velocity.y = -10 and position.y = 90, the launch speed is -10 + 6
        // = -4 and the birth height 90 + 8 + 6 = 104, inside 50 to 130. The bounds below allow one
        // pixel of error.
        const Vec2 v0 = p.velocity - g * p.age;
        const Vec2 born = p.position - v0 * p.age - g * (0.5 * p.age * p.age);
        EXPECT_GE(born.x, area.position.x - 1.0);
        EXPECT_LE(born.x, area.position.x + area.size.x + 1.0);
        EXPECT_GE(born.y, area.position.y - 1.0);
        EXPECT_LE(born.y, area.position.y + area.size.y + 1.0);
        EXPECT_GE(v0.length(), 2.0 - 1e-6);
        EXPECT_LE(v0.length(), 8.0 + 1e-6);
        const Color c = swarm->particle_color(p);
        // The colour is rebuilt without its alpha, which changes with age and is checked
        // separately.
        EXPECT_EQ(Color(c.r, c.g, c.b).to_hex(false), "e8ff8a");
        const double f = p.age / p.life;
        // The expected alpha is a triangle over the life: 0 at birth, 0.5 at a quarter, 1 at the
        // middle, 0.5 at three quarters and 0 at the end.
        EXPECT_NEAR(c.a, 1.0 - std::abs(2.0 * f - 1.0), 1e-6) << f;
        young += f < 0.25;
        old += f > 0.75;
    }
    // Births spread over the whole life: some fade in while others fade out.
    EXPECT_GT(young, 0);
    EXPECT_GT(old, 0);
}

TEST_F(KitTest, RouteTakesTheFirstExistingCandidateElseTheFallback) {
    int fallbacks = 0;
    // Neither scene is registered yet, so the fallback runs before route() returns and no navigate
    // event is sent.
    hub->route("heroes", {"scenes/hub/heroes", "scenes/ui/heroes"}, [&] { ++fallbacks; });
    EXPECT_EQ(fallbacks, 1);
    EXPECT_TRUE(navigations.empty());
    EXPECT_FALSE(hub->screen_exists("heroes"));

    // Only the second candidate is registered: route() has to pass over the first, and the
    // fallback count stays at 1.
    scenes.register_scene("scenes/ui/heroes", [] { return std::make_unique<Node>(); });
    hub->route(
        "heroes", {"scenes/hub/heroes", "scenes/ui/heroes"}, [&] { ++fallbacks; }, "home");
    EXPECT_EQ(fallbacks, 1);
    EXPECT_EQ(navigations, (std::vector<std::string>{"heroes scenes/ui/heroes home"}));
    EXPECT_TRUE(hub->screen_exists("heroes"));
}

TEST_F(KitTest, FrameStylesWithAndWithoutImage) {
    auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(cos->frame_style("frame_gold_leaf"));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->border_color().to_hex(false), "e8b84a");
    EXPECT_EQ(flat->border_width(Side::LEFT), 2);
    EXPECT_EQ(flat->shadow_size(), 3);
    // An unknown id still yields a usable style, a one pixel border in the plain colour, rather
    // than null.
    auto fallback = std::dynamic_pointer_cast<StyleBoxFlat>(cos->frame_style("not_a_frame"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->border_color().to_hex(false), "8a7a6a");
    EXPECT_EQ(fallback->border_width(Side::TOP), 1);
    // The image frame without its picture packaged: flat in its colour.
    auto missing = std::dynamic_pointer_cast<StyleBoxFlat>(cos->frame_style("frame_drop_vine"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->border_color().to_hex(false), "6fbf4a");
}

TEST_F(KitTest, BadgeShowsAvatarNameAndTitleInTheFramesColour) {
    auto badge = cos->make_badge("Pip", "frame_gold_leaf", "title_gardener");
    auto* name = dynamic_cast<Label*>(badge->find_child("Name", true));
    auto* title = dynamic_cast<Label*>(badge->find_child("Title", true));
    auto* avatar = dynamic_cast<Control*>(badge->find_child("Avatar", true));
    ASSERT_TRUE(name && title && avatar);
    EXPECT_EQ(name->text(), "Pip");
    EXPECT_EQ(name->get_theme_font_size("font_size"), 11);
    EXPECT_EQ(title->text(), "Green Thumb");
    EXPECT_EQ(title->get_theme_font_size("font_size"), 8);
    // The same colour as this frame's border in the test above, so the title follows the frame
    // passed in and not the equipped one.
    EXPECT_EQ(title->get_theme_color("font_color").to_hex(false), "e8b84a");
    EXPECT_EQ(avatar->custom_minimum_size(), (Vec2{28, 28}));
    // Defaults: the equipped frame and title.
    auto plain = cos->make_badge("Pip");
    EXPECT_EQ(dynamic_cast<Label*>(plain->find_child("Title", true))->text(), "Seedling");
    EXPECT_EQ(dynamic_cast<Label*>(plain->find_child("Title", true))->get_theme_color("font_color").to_hex(false),
              "8a7a6a");
}

TEST_F(KitTest, DropCardRowsInOrderWithDuplicateGold) {
    Control holder;
    cos->add_drop_card(&holder);
    // With no drops in the run nothing is added, not even an empty card. The null holder in the
    // next call is tried in that same state.
    EXPECT_EQ(holder.get_child_count(), 0u);
    cos->add_drop_card(nullptr);

    cos->give_drop("frame_drop_frost");
    cos->give_drop("avatar_dragon_whelp");
    cos->give_drop("avatar_dragon_whelp");
    cos->add_drop_card(&holder);
    ASSERT_EQ(holder.get_child_count(), 1u);
    std::vector<std::string> names;
    std::vector<std::string> colours;
    // A std::function, because the lambda must call itself by name. Visiting children in order
    // makes the collected names follow the order of the rows.
    std::function<void(Node*)> walk = [&](Node* n) {
        if (auto* l = dynamic_cast<Label*>(n); l && l->name() == "Name") {
            names.push_back(l->text());
            colours.push_back(l->get_theme_color("font_color").to_hex(false));
        }
        for (size_t i = 0; i < n->get_child_count(); ++i) walk(n->get_child(i));
    };
    walk(&holder);
    EXPECT_NE(find_text<Label>(&holder, "Cosmetic drops"), nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"Frost Frame", "Dragon Whelp", "Dragon Whelp (duplicate: +1000 gold)"}));
    // The duplicate keeps the colour of the first copy; only its text differs.
    EXPECT_EQ(colours, (std::vector<std::string>{"5fa8ff", "ffb43a", "ffb43a"}));
}

}  // namespace fw::cosmetics_test

namespace fw::cosmetics_test {

// The packaged pictures: frame images, avatars, hero portraits, town tiles.
TEST(CosmeticPictures, PackagedFramesAvatarsPortraitsAndTiles) {
    set_log_echo(false);
    test::TestFolder folder("fw_cosmetic_pictures");
    Events events;
    // Pictures are read from the source tree, while the profile goes to the scratch folder.
    Files files(FW_SOURCE_ROOT, folder.user());
    TextureCache textures(files, [](std::string_view bytes) { return load_png_bytes(bytes); });
    Save save(events, files);
    save.load_profile();
    Cosmetics::Options o;
    o.textures = &textures;
    // The service receives a pointer to the textures and a reference to the store. Both are
    // declared earlier and are therefore destroyed after it.
    Cosmetics cos(events, save, o);

    // The same id gave a flat style in the fixture test, where its picture was absent; here the
    // image must win.
    auto image = std::dynamic_pointer_cast<StyleBoxTexture>(cos.frame_style("frame_drop_vine"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->texture_margin(Side::LEFT), 8);
    EXPECT_EQ(image->content_margin(Side::TOP), 7);
    // This frame stays flat even with the pictures at hand.
    EXPECT_NE(std::dynamic_pointer_cast<StyleBoxFlat>(cos.frame_style("frame_moon")), nullptr);

    for (const CosmeticItem& it : cosmetic_catalog::items()) {
        if (it.kind == "avatar" && it.id != "avatar_hero") {
            // Equality would mean that the avatar shows the hero's picture instead of one of its
            // own.
            EXPECT_NE(cos.avatar_tex(it.id), cos.avatar_tex("avatar_hero")) << it.id;
        }
        if (it.kind == "frame" && !it.img.empty()) {
            EXPECT_TRUE(textures.exists(it.img)) << it.img;
        }
        // Items without tiles have no rows, so the loop passes over them.
        for (const auto& row : it.tiles)
            for (int tile : row) EXPECT_NE(cos.tile_tex(tile), nullptr) << it.id << " tile " << tile;
    }
    for (const char* hero : {"bee", "bunny", "fox", "frog", "hedgehog", "mouse", "owl", "snail"}) {
        TextureRef t = cos.avatar_tex("avatar_hero", hero);
        ASSERT_NE(t, nullptr) << hero;
        EXPECT_EQ(t->path(), std::string("assets/heroes/critters/") + hero + "_portrait.png");
    }
    ASSERT_NE(cos.town(), nullptr);
    // Eleven rows of 16 pixel tiles, at least 176 pixels.
    EXPECT_GE(cos.town()->height(), 11 * 16);
    for (int tile : {0, 1, 2, 25}) EXPECT_EQ(cos.tile_tex(tile)->width(), 16);
    EXPECT_EQ(cos.tile_tex(-1), nullptr);
    // Index 480 lies past the last tile and -1 before the first; both give null rather than a
    // texture.
    EXPECT_EQ(cos.tile_tex(12 * 40), nullptr);
    set_log_echo(true);
}

}  // namespace fw::cosmetics_test
