#pragma once
// A tree with a shared interface context, a translation table and a clock
// the test moves, for the feedback layers (toasts and dialogs).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "ui/confirm_dialog.hpp"
#include "ui/ui_kit.hpp"

namespace fw::test {

// The skin's frames fall back to generated placeholders (no image decoder),
// which is all the layout needs.
struct FeedbackFixture : ::testing::Test {
    FeedbackFixture() {
        set_log_echo(false);
        translations.add_table("en", Var::dict({{"UI_CLOSE", "Close"},
                                                {"UI_RETRY", "Retry"},
                                                {"UI_CONFIRM", "Confirm"},
                                                {"UI_CANCEL", "Cancel"},
                                                {"UI_SELL", "Sell"},
                                                {"ERR_CODE", "Code:"},
                                                {"ERR_TITLE", "Oops"},
                                                {"ERR_GENERIC", "Something went wrong."},
                                                {"ERR_LOGIN_TITLE", "Sign-in failed"},
                                                {"UI_RETRY_OK", "Connected again"}}));
        translations.set_locale("en");
        env.kit = &kit;
        env.translations = &translations;
        env.context = &ctx;
    }
    ~FeedbackFixture() override { std::filesystem::remove_all(user_dir); }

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

    std::filesystem::path user_dir = std::filesystem::temp_directory_path() / "fw_feedback_test";
    Events events;
    Files files{FW_SOURCE_ROOT, user_dir};
    Settings settings{events, files};
    UiTokens tokens{settings};
    TextureCache textures{files, {}};
    UiTheme ui{textures};
    Translations translations;
    UiKit kit{ui, events, tokens, &translations};
    SceneTree tree;
    UiContext ctx{&translations, {640, 360}};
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
