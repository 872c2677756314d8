#pragma once
// The packaged game as a headless App over a test's own user folder, on a
// 640 x 360 display, made without echoing its start-up log.

#include <filesystem>
#include <memory>

#include "app/app.hpp"
#include "engine/core/vec2.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"

namespace fw::test {

inline std::unique_ptr<App> headless_app(const std::filesystem::path& user) {
    AppOptions o;
    o.headless = true;
    set_log_echo(false);
    auto app = std::make_unique<App>(o, Files(FW_SOURCE_ROOT, user));
    set_log_echo(true);
    app->set_display({}, {}, Vec2(640.0, 360.0));
    return app;
}

}  // namespace fw::test
