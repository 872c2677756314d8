#pragma once
// The interface kit over a scratch profile, for the run interface tests: a
// quiet log, events, settings, theme, translations, the kit, a scene tree and
// an interface context. Fixtures derive from it, so everything they add of
// their own (catalogue, run state, services) is built after it and goes
// first.

#include <filesystem>
#include <string>
#include <utility>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/ui_context.hpp"
#include "support/test_folder.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw::test {

// A run's progression that grants nothing and records nothing.
class NoProgression : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override { return StatBlock::create(); }
    void record_run(const Var&) override {}
};

struct UiKitRig {
    // Packaged files come from the scratch folder, or from `packaged_root`
    // (the source tree, say) when one is given.
    explicit UiKitRig(const std::string& tag, std::filesystem::path packaged_root = {})
        : folder(tag), files(packaged_root.empty() ? folder.root() : std::move(packaged_root), folder.user()) {}
    ~UiKitRig() { set_log_echo(true); }
    UiKitRig(const UiKitRig&) = delete;
    UiKitRig& operator=(const UiKitRig&) = delete;

    // First, so the theme's warnings about its placeholder skin stay quiet.
    struct QuietLog {
        QuietLog() { set_log_echo(false); }
    } quiet;
    TestFolder folder;
    Events events;
    Files files;
    Settings settings{events, files};
    UiTokens tokens{settings};
    TextureCache textures{files, {}};
    UiTheme ui{textures};
    Translations translations;
    UiKit kit{ui, events, tokens, &translations};
    SceneTree tree;
    UiContext ctx{&translations, {640, 360}};
};

}  // namespace fw::test
