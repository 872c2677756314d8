/*
 * Builds each kind of control the interface kit offers and checks the result: theme variation,
 * sizes, colours, callbacks, sounds and timed animation. A fixture sets up the kit over the
 * packaged textures, with a scene tree and one root control that carries the theme and context.
 * Controls that need layout, a tree or frames are placed under that root, while the rest are
 * checked loose from their owning pointer. Time passes only when a test steps the tree, so fades
 * and removals are checked at chosen simulated moments. Presses are made either by activating a
 * button directly or by routing mouse events through the context.
 */
#include "ui/ui_kit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/ui_context.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using Tk = UiTokens;

// Gives null both for an empty box and for a box of another class, so callers assert on the result
// before reading it. The pointer holds no reference: it is good only while the control or theme
// still keeps the box.
const StyleBoxTexture* as_texture(const StyleBoxRef& box) {
    return dynamic_cast<const StyleBoxTexture*>(box.get());
}

// The kit over the packaged skin textures, with a tree and a context whose
// viewport and translations every control below `root` shares.
struct UiKitTest : ::testing::Test {
    // Members are built in the order they are declared, and each one below takes earlier ones as
    // arguments. The folder path must come before files, and the theme, settings and translations
    // before the kit.
    fs::path user_dir = test::unique_temp_path("fw_ui_kit_test");
    Events events;
    Files files{FW_SOURCE_ROOT, user_dir};
    Settings settings{events, files};
    UiTokens tokens{settings};
    TextureCache cache{files, [](std::string_view bytes) { return load_png_bytes(bytes); }};
    UiTheme ui{cache};
    Translations translations;
    UiKit kit{ui, events, tokens, &translations};
    SceneTree tree;
    UiContext ctx{&translations, {640, 360}};
    // Owned by the tree and null until SetUp has run. Tests hang their controls here.
    Control* root = nullptr;
    // Names of the requested sound effects in the order they were emitted. Positions are dropped.
    std::vector<std::string> sounds;

    void SetUp() override {
        set_log_echo(false);
        fs::remove_all(user_dir);
        // "Epic!" differs on purpose from the plain word, so a test can tell a translated rarity
        // name from the fallback. The other rarities have no entry and must use the fallback.
        translations.add_table("en", Var::dict({{"UI_PLAY", Var("Play")}, {"rarity_epic", Var("Epic!")}}));
        translations.set_locale("en");
        auto r = std::make_unique<Control>("root");
        // Context and theme go on the root, and controls placed below find them there. A control
        // that is never placed has neither from this route.
        r->set_context(&ctx);
        r->set_theme(kit.theme());
        r->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        // The root covers the whole viewport, so it must not count as a hit itself. Otherwise it
        // could answer for points that belong to no control.
        r->set_mouse_filter(MouseFilter::IGNORE);
        root = tree.root()->add_child(std::move(r));
        events.sfx_request.connect([this](const std::string& name, Vec2) { sounds.push_back(name); });
    }
    void TearDown() override { fs::remove_all(user_dir); }

    // Hands ownership to the root and returns a plain pointer, valid until the tree frees the
    // control. A rect with zero width, the default, leaves the size to the control. Layout is run
    // before returning, so sizes can be read straight away.
    template <class T>
    T* place(std::unique_ptr<T> c, Rect2 rect = {{0, 0}, {0, 0}}) {
        c->set_position(rect.position);
        if (rect.size.x > 0) c->set_size(rect.size);
        T* raw = root->add_child(std::move(c));
        root->update_layout();
        return raw;
    }
    // Steps the tree in fixed slices, rounding a partial slice up to a whole one. The small
    // tolerance absorbs the error of adding 0.05 repeatedly: 0.3 seconds gives 6 frames and 2.35
    // gives 47, never one extra because the sum fell just short.
    void frames(double seconds, double step = 0.05) {
        for (double t = 0.0; t < seconds - 1e-9; t += step) tree.frame(step, step);
    }
    // Moves the pointer to the spot before pressing and releasing there, as a real mouse would.
    // The press goes through hit testing, so it reaches whichever control lies on top, unlike a
    // direct activate.
    void click(Vec2 at) {
        InputEvent move = InputEvent::mouse_motion(at);
        ctx.route(move);
        InputEvent down = InputEvent::mouse_button(MouseButton::LEFT, at, true);
        ctx.route(down);
        InputEvent up = InputEvent::mouse_button(MouseButton::LEFT, at, false);
        ctx.route(up);
    }
};

// A button without a callback stays silent on both press and hover. With one, the callback runs
// first and the click sound follows.
TEST_F(UiKitTest, ClassicButtonSoundsOnlyWithACallbackAndAfterIt) {
    auto silent = kit.button("Quiet");
    // Every kit button can be reached and pressed by key and pad.
    EXPECT_EQ(silent->focus_mode(), FocusMode::ALL);
    EXPECT_EQ(silent->custom_minimum_size(), Vec2(0, 36));
    silent->activate();
    silent->mouse_entered.emit();
    EXPECT_TRUE(sounds.empty());

    // The callback and a second sound listener write into the same list, which is what makes their
    // relative order visible. The fixture's own list holds sounds only and could not show it.
    std::vector<std::string> order;
    events.sfx_request.connect([&order](const std::string& name, Vec2) { order.push_back("sfx:" + name); });
    auto loud = kit.button("Go", [&order] { order.push_back("cb"); }, "GreenButton", {80, 40});
    EXPECT_EQ(loud->theme_type_variation(), "GreenButton");
    loud->activate();
    EXPECT_EQ(order, (std::vector<std::string>{"cb", "sfx:ui_click"}));
    loud->mouse_entered.emit();
    EXPECT_EQ(sounds, (std::vector<std::string>{"ui_click", "ui_hover"}));
}

// The labels are placed first because the translated text and theme values are read through the
// root. The text given is a key: "UI_PLAY" must display as "Play".
TEST_F(UiKitTest, LabelsAndButtonsShowKeysTranslated) {
    Label* l = place(kit.label("UI_PLAY", 20, Tk::GOLD, HAlign::RIGHT, true));
    EXPECT_EQ(l->display_text(), "Play");
    EXPECT_EQ(l->get_theme_font_size("font_size"), 20);
    EXPECT_EQ(l->get_theme_color("font_color"), Tk::GOLD);
    EXPECT_EQ(l->horizontal_alignment(), HAlign::RIGHT);
    EXPECT_EQ(l->get_theme_font("font"), ui.font_hd());
    EXPECT_EQ(l->autowrap_mode(), AutowrapMode::OFF);

    Label* w = place(kit.wrap("plain words"));
    EXPECT_EQ(w->autowrap_mode(), AutowrapMode::WORD_SMART);
    EXPECT_EQ(w->size_flags_horizontal(), SIZE_EXPAND_FILL);
    EXPECT_EQ(w->get_theme_color("font_color"), UiTheme::DIM);

    Button* b = place(kit.btn("UI_PLAY"));
    EXPECT_GT(b->combined_minimum_size().x, 0.0);
    Label* h = place(kit.heading("Title"));
    EXPECT_EQ(h->theme_type_variation(), "Heading");
    EXPECT_EQ(h->get_theme_font_size("font_size"), Tk::TYPE_TITLE);
    EXPECT_EQ(h->get_theme_color("font_color"), Tk::INK);
}

// Every kind must reach the minimum touch height, and a kind the kit does not know, such as
// "sparkly" or an empty one, becomes a primary button.
TEST_F(UiKitTest, DesignButtonsMeetTheTouchMinimum) {
    struct Case {
        std::string kind;
        std::string variation;
    };
    const Case cases[] = {{"primary", "PrimaryButton"}, {"ghost", "GhostButton"}, {"danger", "DangerButton"},
                          {"success", "SuccessButton"}, {"icon", "IconButton"},   {"sparkly", "PrimaryButton"},
                          {"", "PrimaryButton"}};
    for (const Case& c : cases) {
        Button* b = place(kit.btn("Play", {}, c.kind));
        EXPECT_EQ(b->theme_type_variation(), c.variation) << c.kind;
        EXPECT_GE(b->combined_minimum_size().y, Tk::TOUCH_MIN) << c.kind;
        EXPECT_EQ(b->focus_mode(), FocusMode::ALL);
    }
    // With no text to give it width, the button must still be a full touch square.
    Button* empty = place(kit.btn(""));
    EXPECT_GE(empty->combined_minimum_size().x, Tk::TOUCH_MIN);
    EXPECT_GE(empty->combined_minimum_size().y, Tk::TOUCH_MIN);
    // With text the width follows the text, not the touch square.
    Button* text = place(kit.btn("A much longer label"));
    EXPECT_GT(text->combined_minimum_size().x, Tk::TOUCH_MIN);
    EXPECT_EQ(text->custom_minimum_size().x, 0.0);

    TextureRef gold = ui.ui_texture("icon_gold");
    Button* icon = place(kit.icon_btn(gold, {}, "Gold"));
    EXPECT_EQ(icon->theme_type_variation(), "IconButton");
    EXPECT_EQ(icon->icon(), gold);
    EXPECT_EQ(icon->tooltip_text(), "Gold");
    EXPECT_EQ(icon->alignment(), HAlign::CENTER);
    EXPECT_GE(icon->combined_minimum_size().x, Tk::TOUCH_MIN);
    EXPECT_GE(icon->combined_minimum_size().y, Tk::TOUCH_MIN);
}

// A press shrinks the button at once and later frames bring it back to full scale. The effect is
// skipped outside the tree and under reduced motion.
TEST_F(UiKitTest, SquashOnlyInTheTreeAndWithMotion) {
    Button* b = place(kit.btn("Play"), {{10, 10}, {100, 44}});
    b->button_down.emit();
    EXPECT_EQ(b->scale(), Tk::SQUASH);
    // Half of the 100 by 44 size, so the button shrinks towards its middle and not towards its top
    // left corner.
    EXPECT_EQ(b->pivot_offset(), Vec2(50, 22));
    frames(0.3);
    EXPECT_NEAR(b->scale().x, 1.0, 1e-9);
    EXPECT_NEAR(b->scale().y, 1.0, 1e-9);

    // This button was never placed, so no frame would ever restore its scale. It must therefore
    // stay at full size.
    auto loose = kit.btn("Loose");
    loose->button_down.emit();
    EXPECT_EQ(loose->scale(), Vec2(1, 1));

    // The button was built before the setting changed, so this also shows that the setting is
    // looked up on each press and not fixed at creation.
    settings.set_value("reduced_motion", true);
    b->button_down.emit();
    EXPECT_EQ(b->scale(), Vec2(1, 1));
}

// An unknown or empty rarity falls back to the plain card and the plain avatar frame instead of
// naming a theme variation made from the unknown word.
TEST_F(UiKitTest, FramesFallBackForUnknownRarities) {
    struct Case {
        std::string rarity;
        std::string card;
        std::string avatar;
    };
    const Case cases[] = {{"legendary", "FrameLegendary", "AvatarLegendary"},
                          {"common", "FrameCommon", "AvatarCommon"},
                          {"mythic", "DsCard", "AvatarFrame"},
                          {"", "DsCard", "AvatarFrame"}};
    for (const Case& c : cases) {
        EXPECT_EQ(kit.card(c.rarity)->theme_type_variation(), c.card) << c.rarity;
        // A null portrait is accepted, and the "Face" child exists all the same.
        auto a = kit.avatar(nullptr, c.rarity, 64);
        EXPECT_EQ(a->theme_type_variation(), c.avatar) << c.rarity;
        EXPECT_EQ(a->custom_minimum_size(), Vec2(64, 64));
        EXPECT_NE(a->find_child("Face"), nullptr);
    }
    EXPECT_EQ(kit.ds_panel()->theme_type_variation(), "DsPanel");
    EXPECT_EQ(kit.panel("InnerPanel")->theme_type_variation(), "InnerPanel");
}

// An index out of range is pulled to the nearest tab. With three tabs, 7 becomes 2 and -1 becomes
// 0.
TEST_F(UiKitTest, TabBarClampsTheCurrentTabAndReportsChanges) {
    const std::vector<std::string> three{"Heroes", "Shop", "Quests"};
    struct Case {
        int asked;
        int current;
    };
    for (const Case c : {Case{7, 2}, Case{-1, 0}, Case{1, 1}}) {
        // Counts callbacks during construction. Choosing the starting tab must not report, even
        // when that index is not the first one.
        int calls = 0;
        auto bar = kit.tab_bar(
            three, [&calls](int) { ++calls; }, c.asked);
        EXPECT_EQ(bar->current_tab(), c.current) << c.asked;
        EXPECT_EQ(calls, 0) << "building is not a change";
    }
    std::vector<int> seen;
    TabBar* bar = place(kit.tab_bar(three, [&seen](int i) { seen.push_back(i); }));
    EXPECT_EQ(bar->tab_count(), 3);
    EXPECT_EQ(bar->tab_title(1), "Shop");
    EXPECT_GE(bar->combined_minimum_size().y, Tk::TOUCH_MIN);
    EXPECT_EQ(bar->focus_mode(), FocusMode::NONE);
    bar->set_current_tab(2);
    EXPECT_EQ(seen, std::vector<int>{2});
    // No titles is valid input: the default starting index has nothing to select and the bar
    // simply stays empty.
    EXPECT_EQ(kit.tab_bar({})->tab_count(), 0);
}

// Both controls take their starting value silently and report only later changes, so filling a
// settings screen does not trigger its own handlers.
TEST_F(UiKitTest, ToggleAndSliderReportNewValues) {
    std::vector<bool> states;
    CheckButton* t = place(kit.toggle("Haptics", true, [&states](bool on) { states.push_back(on); }));
    EXPECT_TRUE(t->is_pressed());
    EXPECT_TRUE(states.empty());
    EXPECT_GE(t->combined_minimum_size().y, Tk::TOUCH_MIN);
    EXPECT_EQ(t->focus_mode(), FocusMode::NONE);
    // The toggle started on, so one activation reports off.
    t->activate();
    EXPECT_EQ(states, std::vector<bool>{false});

    std::vector<double> values;
    HSlider* s = place(kit.slider(0.6, 0.0, 1.0, 0.05, [&values](double v) { values.push_back(v); }));
    EXPECT_EQ(s->theme_type_variation(), "DsSlider");
    EXPECT_NEAR(s->value(), 0.6, 1e-9);
    EXPECT_TRUE(values.empty());
    EXPECT_GE(s->combined_minimum_size().x, 160.0);
    EXPECT_GE(s->combined_minimum_size().y, Tk::TOUCH_MIN);
    EXPECT_EQ(s->size_flags_vertical(), SIZE_SHRINK_CENTER);
    // Values snap to the 0.05 step before they are reported: 0.81 lies between 0.80 and 0.85 and
    // nearer the first, so the callback receives 0.8, and only once.
    s->set_value(0.81);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 0.8, 1e-9);
}

// The classic bar fills with a flat box and the design bar with a tinted texture. Each must carry
// the colour it was asked for in its own fill style.
TEST_F(UiKitTest, BarsFillInTheirColour) {
    ProgressBar* classic = place(kit.bar(30, 60, Tk::DANGER));
    // 30 out of a maximum of 60.
    EXPECT_DOUBLE_EQ(classic->ratio(), 0.5);
    EXPECT_FALSE(classic->show_percentage());
    EXPECT_EQ(classic->custom_minimum_size(), Vec2(120, 14));
    const auto* flat = dynamic_cast<const StyleBoxFlat*>(classic->get_theme_stylebox("fill").get());
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->bg_color(), Tk::DANGER);
    EXPECT_DOUBLE_EQ(flat->corner_radius(Corner::TOP_LEFT), 2.0);

    ProgressBar* ds = place(kit.progress(30, 100, Tk::INFO, {220, 16}, true));
    EXPECT_EQ(ds->theme_type_variation(), "DsBar");
    EXPECT_TRUE(ds->show_percentage());
    const StyleBoxTexture* fill = as_texture(ds->get_theme_stylebox("fill"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->texture()->path(), "assets/ui/bar_fill.png");
    EXPECT_EQ(fill->modulate(), Tk::INFO);
    // Two separate margins: the texture's border slice is 4, while the margin the box itself
    // reports stays 0.
    EXPECT_DOUBLE_EQ(fill->texture_margin(Side::LEFT), 4.0);
    EXPECT_DOUBLE_EQ(fill->get_margin(Side::LEFT), 0.0);
    EXPECT_FALSE(kit.progress(1, 2)->show_percentage());
}

// The badge's colour is put on its panel's style box and not on the control, where it would tint
// the text as well. The label keeps its own dark ink.
TEST_F(UiKitTest, BadgeTintsItsPillAndChipsFormatAmounts) {
    auto badge = kit.badge("NEW", Tk::PETAL);
    EXPECT_EQ(badge->theme_type_variation(), "PillPanel");
    const StyleBoxTexture* pill = as_texture(badge->get_theme_stylebox("panel"));
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->modulate(), Tk::PETAL);
    auto* text = dynamic_cast<Label*>(badge->get_child(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_theme_color("font_color"), Tk::INK_DARK);
    EXPECT_EQ(text->get_theme_font_size("font_size"), Tk::TYPE_CAPTION);
    EXPECT_EQ(badge->size_flags_horizontal(), SIZE_SHRINK_BEGIN);

    struct Case {
        std::string kind;
        double amount;
        std::string text;
        Color color;
        std::string icon;
    };
    // Amounts in the thousands are shortened, so 12500 becomes 12.5k, while 340 is written in
    // full. A currency the kit does not know, here "tickets", takes the gold colour and icon.
    const Case cases[] = {{"gold", 12500, "12.5k", Tk::GOLD, "assets/ui/icon_gold.png"},
                          {"gem", 340, "340", Tk::GEM, "assets/ui/icon_gem.png"},
                          {"tickets", 3, "3", Tk::GOLD, "assets/ui/icon_gold.png"}};
    for (const Case& c : cases) {
        auto chip = kit.currency_chip(c.kind, c.amount);
        EXPECT_EQ(chip->theme_type_variation(), "ChipPanel");
        auto* amount = dynamic_cast<Label*>(chip->find_child("Amount"));
        ASSERT_NE(amount, nullptr) << c.kind;
        EXPECT_EQ(amount->text(), c.text);
        EXPECT_EQ(amount->get_theme_color("font_color"), c.color) << c.kind;
        auto* icon = dynamic_cast<TextureRect*>(chip->find_child("Icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->texture()->path(), c.icon) << c.kind;
        EXPECT_EQ(icon->custom_minimum_size(), Vec2(20, 20));
    }
}

// The card stacks a badge, a title and a description in that order, and leaves out each one that
// is empty. Lookups by child index therefore shift with what was given.
TEST_F(UiKitTest, RarityCardHoldsOnlyWhatWasGiven) {
    auto epic = kit.rarity_card("epic", "Moon Cape", "+10% might");
    EXPECT_EQ(epic->theme_type_variation(), "FrameEpic");
    auto* stack = dynamic_cast<Control*>(epic->get_child(0));
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->get_child_count(), 3u);
    auto* badge_text = dynamic_cast<Label*>(stack->get_child(0)->get_child(0));
    ASSERT_NE(badge_text, nullptr);
    EXPECT_EQ(badge_text->text(), "Epic!");  // the translation wins over the fallback
    auto* title = dynamic_cast<Label*>(stack->get_child(1));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_theme_color("font_color"), Tk::RARITY_EPIC);
    EXPECT_EQ(title->get_theme_font_size("font_size"), Tk::TYPE_LABEL);

    // Only the badge remains, reached as card, stack, badge, label. No table entry exists for this
    // rarity, so the key's word is shown with a capital.
    auto rare = kit.rarity_card("rare", "", "");
    auto* only_badge = dynamic_cast<Label*>(rare->get_child(0)->get_child(0)->get_child(0));
    ASSERT_NE(only_badge, nullptr);
    EXPECT_EQ(only_badge->text(), "Rare");
    EXPECT_EQ(rare->get_child(0)->get_child_count(), 1u);

    // Without a rarity there is no badge, so the title is the first child. It takes the ordinary
    // ink colour because there is no rarity colour to use.
    auto plain = kit.rarity_card("", "Title");
    EXPECT_EQ(plain->theme_type_variation(), "DsCard");
    ASSERT_EQ(plain->get_child(0)->get_child_count(), 1u);
    auto* plain_title = dynamic_cast<Label*>(plain->get_child(0)->get_child(0));
    ASSERT_NE(plain_title, nullptr);
    EXPECT_EQ(plain_title->get_theme_color("font_color"), Tk::INK);
}

// Unlisted kinds get the info colour, and that includes "error": the red one is called "danger".
TEST_F(UiKitTest, ToastColoursByKind) {
    struct Case {
        std::string kind;
        Color color;
    };
    const Case cases[] = {{"info", Tk::INFO},     {"success", Tk::SUCCESS}, {"warn", Tk::WARN},
                          {"danger", Tk::DANGER}, {"error", Tk::INFO},      {"", Tk::INFO}};
    for (const Case& c : cases) {
        EXPECT_EQ(UiKit::toast_color(c.kind), c.color) << c.kind;
        // The toast adds itself to the host it is given and returns a pointer the caller does not
        // own.
        PanelContainer* t = kit.toast(*root, "Saved", c.kind);
        const StyleBoxTexture* frame = as_texture(t->get_theme_stylebox("panel"));
        ASSERT_NE(frame, nullptr);
        // The frame is tinted halfway between the kind's colour and white, so a channel of 0.2
        // would become 0.6.
        EXPECT_EQ(frame->modulate(), c.color.lerp(Color::WHITE, 0.5)) << c.kind;
    }
}

// Follows one toast through its life: fully opaque at 2.35 seconds, partly faded at 2.55, gone by
// 2.85.
TEST_F(UiKitTest, ToastSitsAtTheBottomCentreThenFadesAndFreesItself) {
    PanelContainer* t = kit.toast(*root, "Saved to cloud", "success");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mouse_filter(), MouseFilter::IGNORE);
    root->update_layout();
    const Rect2 r = t->rect();
    EXPECT_GT(r.size.x, 0.0);
    // Half of the 640 wide viewport. The tolerance lets the position be rounded by half a pixel,
    // while the bottom edge below must match exactly.
    EXPECT_NEAR(r.position.x + r.size.x / 2, 320.0, 0.51);
    EXPECT_NEAR(r.position.y + r.size.y, 360.0 - UiKit::TOAST_MARGIN, 1e-9);

    // The toast frees itself, so the plain pointer may only be used after this reference confirms
    // it is still there.
    WeakRef<PanelContainer> alive(t);
    frames(2.35);
    ASSERT_TRUE(alive.alive());
    EXPECT_DOUBLE_EQ(t->modulate().a, 1.0);
    frames(0.2);
    ASSERT_TRUE(alive.alive());
    EXPECT_LT(t->modulate().a, 1.0);
    frames(0.3);
    EXPECT_FALSE(alive.alive());
}

// Reduced motion drops the fade but not the reading time. The toast is opaque at 2.35 seconds and
// gone by 2.45, when the animated one is still to be seen at 2.55.
TEST_F(UiKitTest, ToastUnderReducedMotionStillHoldsButDoesNotFade) {
    settings.set_value("reduced_motion", true);
    WeakRef<PanelContainer> alive(kit.toast(*root, "Hi"));
    frames(2.35);
    ASSERT_TRUE(alive.alive());
    EXPECT_DOUBLE_EQ(alive.get()->modulate().a, 1.0);
    frames(0.1);
    EXPECT_FALSE(alive.alive());
}

// Pressing a dialog button runs that button's own callback and then closes the dialog, so
// callbacks need not close it themselves.
TEST_F(UiKitTest, ModalButtonsRunTheirCallbackThenCloseIt) {
    std::vector<std::string> order;
    // Buttons are move-only, so the list is filled one by one and then moved into the dialog,
    // which owns them from there on.
    std::vector<std::unique_ptr<Button>> buttons;
    buttons.push_back(kit.btn(
        "Cancel", [&order] { order.push_back("cancel"); }, "ghost"));
    buttons.push_back(kit.btn("Buy", [&order] { order.push_back("buy"); }));
    Control* dlg = kit.modal(*root, "Confirm", kit.wrap("Spend 120 gems?"), std::move(buttons));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->mouse_filter(), MouseFilter::STOP);
    auto* row = dynamic_cast<HBoxContainer*>(dlg->find_child("Buttons"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->alignment(), BoxAlignment::END);
    ASSERT_EQ(row->get_child_count(), 2u);
    EXPECT_EQ(dynamic_cast<Button*>(row->get_child(0))->text(), "Cancel");

    // It fades in from transparent.
    auto* frame = dynamic_cast<PanelContainer*>(dlg->find_child("Panel"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->theme_type_variation(), "DsPanel");
    // No frame has run yet, so the fade is still at its start.
    EXPECT_DOUBLE_EQ(frame->modulate().a, 0.0);
    frames(0.2);
    EXPECT_DOUBLE_EQ(frame->modulate().a, 1.0);

    // Over everything else, a press anywhere lands in the dialog.
    root->update_layout();
    // A point near the screen corner resolves to the dialog's full-size layer, so controls behind
    // it cannot be pressed while it is open.
    EXPECT_EQ(root->find_control_at({5, 5}), dlg);

    // Taken before the press because the dialog is freed by it. The callback has run as soon as
    // activate returns, and the removal is checked one frame later.
    WeakRef<Control> alive(dlg);
    dynamic_cast<Button*>(row->get_child(1))->activate();
    EXPECT_EQ(order, std::vector<std::string>{"buy"});
    frames(0.05);
    EXPECT_FALSE(alive.alive());
}

// With no buttons there is no button row, and nothing closes the dialog by itself: it is still
// there after 100 frames. Whoever opened it must remove it.
TEST_F(UiKitTest, ModalWithoutButtonsStaysAndReducedMotionShowsAtOnce) {
    settings.set_value("reduced_motion", true);
    Control* dlg = kit.modal(*root, "Notice");
    EXPECT_EQ(dlg->find_child("Buttons"), nullptr);
    auto* frame = dynamic_cast<PanelContainer*>(dlg->find_child("Panel"));
    ASSERT_NE(frame, nullptr);
    // Read before any frame is stepped, so the panel must be opaque from the start and not after a
    // very short fade.
    EXPECT_DOUBLE_EQ(frame->modulate().a, 1.0);
    WeakRef<Control> alive(dlg);
    frames(5.0);
    EXPECT_TRUE(alive.alive());
}

// A callback makes the kit add a flat button, exposed as hit, that takes presses over the whole
// row. Without a callback hit is null, so code must check it before use.
TEST_F(UiKitTest, ListRowReactsAnywhereOnlyWithACallback) {
    int presses = 0;
    ListRow* row = place(kit.list_row("Daily quest", "Defeat 200 slimes", kit.badge("3/5"), [&presses] { ++presses; }),
                         {{0, 0}, {300, 60}});
    EXPECT_EQ(row->theme_type_variation(), "RowPanel");
    EXPECT_GE(row->combined_minimum_size().y, Tk::TOUCH_MIN);
    ASSERT_NE(row->hit, nullptr);
    EXPECT_EQ(row->hit->focus_mode(), FocusMode::NONE);
    EXPECT_TRUE(row->hit->flat());
    EXPECT_NE(row->find_child("Subtitle"), nullptr);
    // The corner and the middle must both count, which shows the press area covers the frame's
    // margin and the content, not only the text.
    click({2, 2});  // inside the frame's margin
    click({150, 30});
    EXPECT_EQ(presses, 2);

    // Placed lower so the two rows do not overlap. An empty subtitle creates no label, a null
    // trailing control is accepted, and the last argument selects the highlighted frame.
    ListRow* quiet = place(kit.list_row("Friend", "", nullptr, {}, true), {{0, 100}, {300, 44}});
    EXPECT_EQ(quiet->theme_type_variation(), "RowSelected");
    EXPECT_EQ(quiet->hit, nullptr);
    EXPECT_EQ(quiet->find_child("Subtitle"), nullptr);
}

// The buy button's icon follows the currency. The item picture is the gem in both cases, so the
// gold case shows that the two are not mixed up.
TEST_F(UiKitTest, StoreTileBuysWithTheRightCurrency) {
    struct Case {
        std::string currency;
        std::string icon;
    };
    for (const Case& c : {Case{"gem", "assets/ui/icon_gem.png"}, Case{"gold", "assets/ui/icon_gold.png"}}) {
        int bought = 0;
        auto tile = kit.store_tile(
            "Moon Cape", ui.ui_texture("icon_gem"), 1200, c.currency, "epic", [&bought] { ++bought; }, "HOT");
        EXPECT_EQ(tile->theme_type_variation(), "FrameEpic");
        EXPECT_EQ(tile->custom_minimum_size(), UiKit::STORE_TILE_MIN);
        auto* buy = dynamic_cast<Button*>(tile->find_child("Buy"));
        ASSERT_NE(buy, nullptr);
        // Prices are written in full, unlike the shortened amounts on currency chips: a buyer sees
        // 1200, not 1.2k.
        EXPECT_EQ(buy->text(), "1200");
        EXPECT_EQ(buy->theme_type_variation(), "PrimaryButton");
        EXPECT_EQ(buy->icon()->path(), c.icon);
        buy->activate();
        EXPECT_EQ(bought, 1);
        EXPECT_NE(tile->find_child("Badge"), nullptr);
        auto* title = dynamic_cast<Label*>(tile->find_child("Title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->get_theme_color("font_color"), Tk::RARITY_EPIC);
    }
    // Without a badge text no badge is created, and a missing item picture is accepted.
    EXPECT_EQ(kit.store_tile("Sack", nullptr, 900, "gold", "common")->find_child("Badge"), nullptr);
}

// Covers the small factories whose results are mostly plain settings: swatch, scroll area,
// tooltip, grid, row and spacer.
TEST_F(UiKitTest, SmallPiecesLayOutAsAsked) {
    ColorRect* sw = place(kit.swatch(Tk::PETAL, {40, 30}, "A"), {{0, 0}, {40, 30}});
    EXPECT_EQ(sw->color(), Tk::PETAL);
    auto* letter = dynamic_cast<Label*>(sw->get_child(0));
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->get_theme_font_size("font_size"), 18);
    EXPECT_EQ(letter->get_theme_color("font_color"), Color::WHITE);
    // The letter spans the whole swatch, so its own alignment decides where it sits. A swatch
    // without a letter gets no child at all.
    EXPECT_EQ(letter->size(), Vec2(40, 30));
    EXPECT_EQ(kit.swatch(Tk::INK)->get_child_count(), 0u);

    auto sc = kit.scroll(true);
    EXPECT_TRUE(sc->horizontal());
    EXPECT_DOUBLE_EQ(sc->scroll_deadzone(), 10.0);
    EXPECT_EQ(sc->size_flags_vertical(), SIZE_EXPAND_FILL);
    EXPECT_FALSE(kit.scroll()->horizontal());

    auto tip = kit.tooltip("Petal Shot");
    EXPECT_EQ(tip->theme_type_variation(), "PaperPanel");
    // A tooltip must not catch the pointer, or it could take the hover away from the control it
    // describes.
    EXPECT_EQ(tip->mouse_filter(), MouseFilter::IGNORE);
    EXPECT_GE(tip->combined_minimum_size().x, UiKit::TOOLTIP_MIN_WIDTH);

    auto g = kit.grid(3, 8);
    EXPECT_EQ(g->columns(), 3);
    // The single gap argument sets both the horizontal and the vertical separation.
    EXPECT_EQ(g->get_theme_constant("h_separation"), 8);
    EXPECT_EQ(g->get_theme_constant("v_separation"), 8);
    EXPECT_EQ(kit.hbox(12)->get_theme_constant("separation"), 12);
    EXPECT_EQ(kit.spacer()->size_flags_horizontal(), SIZE_EXPAND_FILL);
}

}  // namespace
}  // namespace fw
