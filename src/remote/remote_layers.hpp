#pragma once
// The two layers of Remote: the maintenance banner along the top edge (90),
// which lets touches pass, and the forced-update screen (120), above every
// other layer, which blocks the game until the app is updated.

#include <functional>
#include <string>

#include "engine/scene/canvas_item.hpp"

namespace fw {

class Button;
class Files;
class Label;
class UiKit;

class MaintenanceBanner : public CanvasLayer {
public:
    static constexpr int LAYER = 90;
    // The width the notice wraps at.
    static constexpr double WIDTH = 600.0;
    explicit MaintenanceBanner(const UiKit& kit);
    void set_text(const std::string& text);
    const std::string& text() const { return _text; }

private:
    Label* _label = nullptr;
    std::string _text;
};

class ForceUpdate : public CanvasLayer {
public:
    static constexpr int LAYER = 120;
    // Its own pause: another layer closing never lets the game run beneath it.
    static constexpr const char* PAUSE = "force_update";
    static constexpr const char* LAYOUT_FILE = "data/layouts/force_update.json";

    // `open` opens the address the Update button asks for.
    ForceUpdate(const UiKit& kit, const Files& files, std::function<void(const std::string&)> open);
    ~ForceUpdate() override;

    // Set before it is shown: the checked address Update opens.
    void set_target_url(std::string url) { _target = std::move(url); }
    // "v%s (%d)".
    void set_version(const std::string& version, int64_t code);
    Button* update_button() const { return _update; }
    Label* version_label() const { return _ver; }
    const std::string& target_url() const { return _target; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void _build(const UiKit& kit, const Files& files);

    std::function<void(const std::string&)> _open;
    Button* _update = nullptr;
    Label* _ver = nullptr;
    std::string _target;
};

}  // namespace fw
