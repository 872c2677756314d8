#pragma once
// AvatarPicker (screen "avatars"): chooses the equipped avatar and profile
// frame. A badge preview with the owned count, tabs "Avatars" and "Frames",
// and a grid of six columns, owned items first: an owned item can be
// equipped, one not owned is dimmed with the text on how it is obtained.
// Back goes to the profile card when it came from there ("back" "profile"),
// else to the account screen.

#include <string>

#include "ui/ui_screen.hpp"

namespace fw {

class GridContainer;
class Label;
class VBoxContainer;
struct AccountScreenServices;

class AvatarPicker : public UIScreen {
public:
    // Found by the screen name alone, so any screen can open it.
    static constexpr const char* SCENE_PATH = "scenes/ui/avatars";
    static constexpr const char* SCREEN = "avatars";

    explicit AvatarPicker(AccountScreenServices& services);

    // "avatar" or "frame".
    const std::string& kind() const { return _kind; }
    void show_kind(const std::string& kind);
    GridContainer* grid() const { return _grid; }
    Label* count_label() const { return _count; }
    void go_back() override;

protected:
    void _setup() override;
    void _build() override;

private:
    void _render();

    AccountScreenServices& _s;
    std::string _kind = "avatar";
    bool _from_profile = false;
    VBoxContainer* _preview = nullptr;
    Label* _count = nullptr;
    GridContainer* _grid = nullptr;
};

}  // namespace fw
