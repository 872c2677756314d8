/*
 * Tests a yes/no dialog through its two ways in: ask(), which gives a task that ends in the
 * answer, and open(), which hands out the dialog object itself. The dialog sits on a canvas layer
 * of its own under the tree's root, and that layer comes and goes at the end of a frame, so the
 * tests step the tree with frame() before they look for it or expect it gone. An answer, by
 * button, key or pad, takes effect at once.
 */
#include "ui/confirm_dialog.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/canvas_item.hpp"
#include "feedback_fixture.hpp"

namespace fw {
namespace {

class ConfirmDialogTest : public test::FeedbackFixture {
protected:
    // The confirm layers now under the tree's root.
    std::vector<CanvasLayer*> layers() const {
        std::vector<CanvasLayer*> out;
        for (size_t i = 0; i < tree.root()->get_child_count(); ++i) {
            // The cast gives null for children that are no canvas layer, and the layer number
            // sorts out layers that belong to something else.
            auto* l = dynamic_cast<CanvasLayer*>(tree.root()->get_child(i));
            if (l && l->layer() == ConfirmDialog::LAYER) out.push_back(l);
        }
        return out;
    }
};

TEST_F(ConfirmDialogTest, AskAnswersByButtonOrCancelKeyAndTheDialogLeavesWithItsLayer) {
    struct Case {
        const char* what;
        std::function<void(ConfirmDialogTest&)> answer;
        bool expected;
    } cases[] = {
        {"OK button",
         [](ConfirmDialogTest& t) {
             // Cancel has the focus at index 0, so its sibling at index 1 is OK.
             auto* ok = dynamic_cast<Button*>(t.focused_button()->get_parent()->get_child(1));
             ASSERT_NE(ok, nullptr);
             ok->activate();
         },
         true},
        {"Cancel button", [](ConfirmDialogTest& t) { t.focused_button()->activate(); }, false},
        {"Escape", [](ConfirmDialogTest& t) { t.send(InputEvent::key(Key::ESCAPE)); }, false},
        {"pad cancel", [](ConfirmDialogTest& t) { t.send(InputEvent::joy_button(JoyButton::B)); }, false},
        // Cancel holds the focus, so a stray confirm key press answers no.
        {"confirm key",
         [](ConfirmDialogTest& t) {
             t.send(InputEvent::key(Key::ENTER, true));
             t.send(InputEvent::key(Key::ENTER, false));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task<bool> asked = ConfirmDialog::ask(*tree.root(), env, "UI_SELL", "UI_SELL_MSG");
        EXPECT_TRUE(layers().empty());  // the layer joins at the end of the frame
        frame();
        ASSERT_EQ(layers().size(), 1u);
        ASSERT_NE(focused_button(), nullptr);
        EXPECT_EQ(focused_button()->name(), "Cancel");
        EXPECT_TRUE(asked.pending());
        c.answer(*this);
        // The task ends within the answering call itself; the layer needs one more frame to leave.
        ASSERT_TRUE(asked.done());
        EXPECT_EQ(*asked.result(), c.expected);
        frame();
        EXPECT_TRUE(layers().empty());
    }
}

TEST_F(ConfirmDialogTest, OpenBuildsAtOnceAndTheDialogKeepsItsObjectAlive) {
    auto dialog = ConfirmDialog::open(*tree.root(), env, "UI_SELL", "Really sell?", "UI_SELL", "UI_CANCEL", true);
    Control* root = dialog->root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "ConfirmDialog");
    // Title and buttons are translated, UI_SELL to Sell, while text that is no key, such as the
    // message here, shows as given.
    EXPECT_EQ(test::label_texts(root), "Sell;Really sell?;Cancel;Sell;");
    EXPECT_EQ(dialog->cancel_button()->theme_type_variation(), "GhostButton");
    EXPECT_EQ(dialog->ok_button()->theme_type_variation(), "DangerButton");
    EXPECT_EQ(dialog->cancel_button()->get_index(), 0);
    EXPECT_EQ(dialog->ok_button()->get_index(), 1);

    // With the last arguments left out, OK reads Confirm and has the plain primary style.
    auto plain = ConfirmDialog::open(*tree.root(), env, "UI_SELL", "msg");
    EXPECT_EQ(plain->ok_button()->theme_type_variation(), "PrimaryButton");
    EXPECT_EQ(test::label_texts(plain->root()), "Sell;msg;Cancel;Confirm;");

    // Nobody keeps the objects now; the dialogs on screen do.
    WeakRef<ConfirmDialog> kept(dialog.get());
    // Both go before the layers have joined, so even a dialog still waiting to show must be kept
    // alive.
    dialog.reset();
    plain.reset();
    frame();
    ASSERT_EQ(layers().size(), 2u);  // each on its own layer
    ASSERT_TRUE(kept.alive());
    bool answer = false;
    kept->answered.connect([&](bool yes) { answer = yes; });
    kept->ok_button()->activate();
    EXPECT_TRUE(answer);
    frame();
    EXPECT_FALSE(kept.alive());
    EXPECT_EQ(layers().size(), 1u);
}

TEST_F(ConfirmDialogTest, ADialogAnsweredBeforeItShowsNeverJoinsAndOneRemovedUnansweredEndsTheWait) {
    auto quick = ConfirmDialog::open(*tree.root(), env, "UI_SELL", "msg");
    quick->cancel_button()->activate();  // answered in the frame it opened
    frame();
    EXPECT_TRUE(layers().empty());

    Task<bool> asked = ConfirmDialog::ask(*tree.root(), env, "UI_SELL", "msg");
    frame();
    ASSERT_EQ(layers().size(), 1u);
    // Frees the layer with no answer given; the waiting task must end as cancelled rather than
    // stay pending.
    layers()[0]->queue_free();
    frame();
    EXPECT_TRUE(asked.cancelled());
}

}  // namespace
}  // namespace fw
