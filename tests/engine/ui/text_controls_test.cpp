/*
 * Drives the text inputs with simulated typing, keys and clicks, and checks how rich text is
 * parsed and wrapped. The single-line tests share a fixture that places one focused editor and
 * records what its change and submit signals carry, so a test can compare the stored text with
 * what was announced. The multi-line and wrapping tests place their own control on the plain UI
 * fixture, while the parser test calls a static function and needs no scene. An editor has to hold
 * the focus before text is typed, or the text is dropped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/rich_text_label.hpp"
#include "ui_input_fixture.hpp"

namespace fw {
namespace {

using test::UiFixture;

struct LineEditFixture : UiFixture {
    LineEdit* edit = nullptr;
    std::vector<std::string> changes, submits;
    void SetUp() override {
        UiFixture::SetUp();
        edit = add(std::make_unique<LineEdit>(), {0, 0, 200, 30});
        edit->text_changed.connect([this](const std::string& t) { changes.push_back(t); });
        edit->text_submitted.connect([this](const std::string& t) { submits.push_back(t); });
        // A fatal failure in SetUp makes gtest skip the test body, so no test types into an editor
        // without the focus.
        ASSERT_TRUE(edit->grab_focus());
    }
};

TEST_F(LineEditFixture, TypingEditingAndSubmit) {
    type("héllo");
    EXPECT_EQ(edit->text(), "héllo");
    EXPECT_EQ(edit->caret_column(), 5);  // code points, not bytes
    tap_key(Key::LEFT);
    tap_key(Key::LEFT);
    // The caret went from 5 to 3, between the two l's, so this removes the first one and leaves
    // the caret at 2, where the X then goes in.
    tap_key(Key::BACKSPACE);
    EXPECT_EQ(edit->text(), "hélo");
    type("X");
    tap_key(Key::HOME);
    tap_key(Key::DELETE);
    tap_key(Key::END);
    type("!");
    EXPECT_EQ(edit->text(), "éXlo!");
    tap_key(Key::ENTER);
    EXPECT_EQ(submits, (std::vector<std::string>{"éXlo!"}));
    EXPECT_EQ(changes.back(), "éXlo!");
    // Control characters and line breaks never go in.
    type("a\nb\tc");
    EXPECT_EQ(edit->text(), "éXlo!abc");
}

TEST_F(LineEditFixture, MaximumLengthKeepsWhatFits) {
    std::string rejected;
    edit->text_change_rejected.connect([&](const std::string& r) { rejected = r; });
    edit->set_max_length(4);
    type("ab");
    // Two places are left: "cd" goes in and the rest, "ef", is handed to the rejection signal.
    type("cdef");
    EXPECT_EQ(edit->text(), "abcd");
    EXPECT_EQ(rejected, "ef");
    size_t before = changes.size();
    type("g");  // full: nothing changes, nothing is announced as a change
    EXPECT_EQ(changes.size(), before);
    edit->set_text("long text");
    EXPECT_EQ(edit->text(), "long");
    // Lowering the limit also cuts text that is already there, from "long" to "lo".
    edit->set_max_length(2);
    EXPECT_EQ(edit->text(), "lo");
}

TEST_F(LineEditFixture, SecretShowsMasksAndKeepsTheText) {
    edit->set_secret(true);
    type("pass");
    EXPECT_EQ(edit->text(), "pass");
    EXPECT_EQ(edit->display_text(), "****");
    // Only the first character of the string serves as the mask, so four hidden characters show as
    // four bullets with no x.
    edit->set_secret_character("•x");
    EXPECT_EQ(edit->display_text(), "••••");
}

TEST_F(LineEditFixture, KeepsKeysWhileFocusedAndIgnoresTextWithout) {
    bool fired = false;
    auto b = std::make_unique<Button>("M");
    b->set_shortcut(InputEvent::key(Key::M));
    add(std::move(b), {0, 100, 40, 30})->pressed.connect([&] { fired = true; });
    // The key event alone inserts nothing: the text is still empty further down, as characters
    // arrive through type().
    EXPECT_TRUE(key(Key::M));  // typing an "m" must not press the button
    EXPECT_FALSE(fired);
    EXPECT_FALSE(key(Key::ESCAPE));  // left for the screen
    edit->release_focus();
    type("zz");
    EXPECT_EQ(edit->text(), "");
    edit->grab_focus();
    edit->set_editable(false);
    type("zz");
    EXPECT_EQ(edit->text(), "");
}

TEST_F(LineEditFixture, LongTextScrollsToKeepTheCaretInView) {
    type(std::string(200, 'w'));
    auto [first, last] = edit->visible_range();
    EXPECT_GT(first, 0);
    // The range counts characters, and its end is one past the last one shown.
    EXPECT_EQ(last, 200);
    tap_key(Key::HOME);
    auto [f2, l2] = edit->visible_range();
    EXPECT_EQ(f2, 0);
    EXPECT_LT(l2, 200);
    // A click puts the caret near the pointer.
    click({1, 10});
    EXPECT_EQ(edit->caret_column(), 0);
}

TEST_F(UiFixture, TextEditBreaksLinesAndMovesBetweenThem) {
    auto* t = add(std::make_unique<TextEdit>(), {0, 0, 200, 80});
    ASSERT_TRUE(t->grab_focus());
    type("abc");
    tap_key(Key::ENTER);
    type("de");
    EXPECT_EQ(t->text(), "abc\nde");
    EXPECT_EQ(t->line_count(), 2);
    EXPECT_EQ(t->caret_line(), 1);
    tap_key(Key::UP);
    EXPECT_EQ(t->caret_line(), 0);
    EXPECT_EQ(t->caret_column_in_line(), 2);
    // END stops at the end of the caret's line, so the "!" lands before the line break and not at
    // the end of the text.
    tap_key(Key::END);
    type("!");
    EXPECT_EQ(t->text(), "abc!\nde");
}

TEST(RichTextParse, TagsMakeRunsAndBadTagsStayAsText) {
    using S = RichTextLabel::Span;
    auto spans = RichTextLabel::parse("Tier [b]3[/b] of [color=#ff0000]5[/color]", Color::WHITE);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].text, "Tier ");
    EXPECT_TRUE(spans[1].bold);
    EXPECT_EQ(spans[1].text, "3");
    EXPECT_EQ(spans[2].text, " of ");
    EXPECT_FALSE(spans[2].bold);
    EXPECT_EQ(spans[3].color, Color(1, 0, 0, 1));

    struct Case {
        const char* in;
        const char* plain;
    };
    // A refused opening tag leaves its closing tag with nothing to close, so both stay as text. An
    // unclosed tag is still taken out, and a closing tag that doesn't match the open one is kept.
    const Case cases[] = {
        {"a [unknown]b", "a [unknown]b"},
        {"[color=nope]x[/color]", "[color=nope]x[/color]"},
        {"[b]open", "open"},
        {"x [ y", "x [ y"},
        {"[lb]b[rb]", "[b]"},
        {"[b]x[/i]", "x[/i]"},
        {"[font_size=24]big[/font_size]", "big"},
    };
    for (const Case& c : cases) {
        std::string plain;
        for (const S& s : RichTextLabel::parse(c.in, Color::WHITE)) plain += s.text;
        EXPECT_EQ(plain, c.plain) << c.in;
    }
    // Nested tags add up on the one run of text inside them, and tags with no text between them
    // make no empty runs.
    auto sized = RichTextLabel::parse("[center][font_size=24]big[/font_size][/center]", Color::WHITE);
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_EQ(sized[0].font_size, 24);
    EXPECT_EQ(sized[0].align, HAlign::CENTER);
}

TEST_F(UiFixture, RichTextWrapsAcrossRunsAndFitsItsHeight) {
    auto* r = add(std::make_unique<RichTextLabel>("one [b]two[/b] three four five six seven"), {0, 0, 1000, 0});
    root->update_layout();
    ASSERT_EQ(r->lines().size(), 1u);
    int one_line = static_cast<int>(r->size().y);
    EXPECT_GT(one_line, 0);
    r->set_size({60, 0});
    root->update_layout();
    auto lines = r->lines();
    EXPECT_GT(lines.size(), 2u);
    // The height was given as 0, so it comes from the content: the single-line height measured
    // above times the number of wrapped lines.
    EXPECT_EQ(static_cast<int>(r->size().y), one_line * static_cast<int>(lines.size()));
    EXPECT_EQ(r->get_parsed_text(), "one two three four five six seven");
    // No line starts or ends with the space it was broken at.
    for (auto& line : lines) {
        // Must be fatal, because front() and back() on an empty line are undefined.
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line.front().text.front(), ' ');
        EXPECT_NE(line.back().text.back(), ' ');
    }
}

}  // namespace
}  // namespace fw
