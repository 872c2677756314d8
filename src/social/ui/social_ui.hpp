#pragma once
// SocialUi: what the friends, leaderboards and daily challenge screens are
// handed by the App, besides the interface services every screen has.

#include <functional>
#include <string>

#include "engine/data/var.hpp"
#include "safety/ui/safety_ui.hpp"

namespace fw {

class Control;
class Cosmetics;
class UiKit;
class VBoxContainer;
class FriendsBackend;
class Online;
class Safety;
struct RunUiServices;

struct SocialUi {
    SocialUi(RunUiServices& ui_, Online& online_, Safety& safety_) : ui(ui_), online(online_), safety(safety_) {}

    RunUiServices& ui;
    Online& online;
    Safety& safety;
    // Avatars and frames; none draws no avatar.
    Cosmetics* cosmetics = nullptr;
    // The social service's codes, friends and invites; the friends screens
    // need it and are not registered without it.
    FriendsBackend* friends = nullptr;
    // Makes `control` open the profile card of that player when tapped; empty:
    // names are not links.
    std::function<void(Control& control, const std::string& user_id, const std::string& name, const Var& extra)>
        link_profile;
    // Puts a text on the system clipboard; true when it took it. Empty: no
    // clipboard (a headless run).
    std::function<bool(const std::string&)> set_clipboard;

    SafetyUiEnv safety_env() const { return {safety, ui}; }
    void link(Control& control, const std::string& user_id, const std::string& name, const Var& extra) const {
        if (link_profile && !user_id.empty()) link_profile(control, user_id, name, extra);
    }
};

// A list named `name` in a scroll box (named `scroll_name`) added to
// `parent`; the list takes the box's width.
VBoxContainer* add_scrolled_list(const UiKit& kit, Control& parent, std::string name, int sep = 4,
                                 std::string scroll_name = "Scroll");

}  // namespace fw
