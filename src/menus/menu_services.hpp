#pragma once
// MenuServices: what the menu screens between runs (home, world map, stage
// select, hero select and tree) are handed by the App. The in-run interface
// services are required; every other pointer may be null in a test or a
// tool, and each screen leaves out what it cannot reach.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/run_ui_services.hpp"

namespace fw {

class Cosmetics;
class Heroes;
class HubDecor;
class Kit;
class Notifications;
class Save;
class TextureCache;

struct MenuServices {
    explicit MenuServices(RunUiServices& ui_) : ui(ui_) {}

    RunUiServices& ui;
    // The profile the screens write through (stage select's "last_map").
    Save* save = nullptr;
    Heroes* heroes = nullptr;
    Cosmetics* cosmetics = nullptr;
    // The hub widget kit: themed widgets, fireflies, windows, routing.
    Kit* hub = nullptr;
    // Packaged images by path (backdrop layers, critter sheets, map art).
    TextureCache* textures = nullptr;
    // Whether the router has a screen for a name; empty: every name has one.
    std::function<bool(std::string_view screen)> screen_exists;
    // The placed decor the garden draws; made over the cosmetics when empty.
    std::shared_ptr<HubDecor> hub_decor;
    // The garden market's links to services made later than these screens:
    // the live event (empty or false: no event on) and the mailbox.
    std::function<bool()> event_active;
    std::function<void(const std::string& back)> open_event;
    std::function<int64_t()> unread_mail;
    std::function<void(const std::string& back)> open_inbox;
    // The market stall; empty: the gem shop stands in for it.
    std::function<void()> open_stall;
    // Local reminders (the garden's harvest); null: none are scheduled.
    Notifications* notifications = nullptr;

    bool has_screen(std::string_view screen) const { return !screen_exists || screen_exists(screen); }
};

}  // namespace fw
