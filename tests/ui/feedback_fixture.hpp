#pragma once
// A tree with a shared interface context, a translation table and a clock
// the test moves, for the feedback layers (toasts and dialogs), over the
// interface kit rig with the source tree's packaged files.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "ui/confirm_dialog.hpp"
#include "ui/ui_kit_rig.hpp"

namespace fw::test {

// The skin's frames fall back to generated placeholders (no image decoder),
// which is all the layout needs.
struct FeedbackFixture : ::testing::Test, UiKitRig {
    FeedbackFixture() : UiKitRig("fw_feedback", FW_SOURCE_ROOT) {
        translations.add_table("en", Var::dict({{"UI_CLOSE", "Close"},
                                                {"UI_RETRY", "Retry"},
                                                {"UI_CONFIRM", "Confirm"},
                                                {"UI_CANCEL", "Cancel"},
                                                {"UI_SELL", "Sell"},
                                                {"ERR_CODE", "Code:"},
                                                {"ERR_TITLE", "Oops"},
                                                {"ERR_GENERIC", "Something went wrong."},
                                                {"ERR_LOGIN_TITLE", "Sign-in failed"},
                                                {"ERR_LOGIN_OFFLINE", "Playing offline"},
                                                {"UI_RETRY_OK", "Connected again"}}));
        translations.set_locale("en");
        env.kit = &kit;
        env.translations = &translations;
        env.context = &ctx;
    }

    void set_reduced_motion(bool on) { settings.set_value("reduced_motion", on); }

    // One frame of `seconds` real time; the millisecond clock moves along.
    void frame(double seconds = 0.05) {
        now_ms += static_cast<int64_t>(seconds * 1000.0 + 0.5);
        tree.frame(seconds, seconds);
    }
    void frames(double seconds, double step = 0.05) {
        for (double t = 0.0; t < seconds - 1e-9; t += step) frame(step);
    }
    bool send(InputEvent e) { return ctx.route(e); }
    Button* focused_button() const { return dynamic_cast<Button*>(ctx.focus_owner()); }

    DialogEnv env;
    int64_t now_ms = 1000;
};

// The texts of every label and button under `node`, depth first.
inline std::string label_texts(const Node* node) {
    std::string out;
    if (auto* l = dynamic_cast<const Label*>(node)) out += l->text() + ";";
    if (auto* b = dynamic_cast<const Button*>(node)) out += b->text() + ";";
    for (size_t i = 0; i < node->get_child_count(); ++i) out += label_texts(node->get_child(i));
    return out;
}

}  // namespace fw::test
