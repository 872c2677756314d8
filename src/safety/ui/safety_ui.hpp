#pragma once
// SafetyUI: the report-and-block dialog that every place showing another
// player offers through its "..." button. The dialog has four pages: the menu
// (report kinds, Block or Unblock, Cancel), the reasons of one report kind,
// the result of an action, and the list of blocked players. It is drawn over
// the shown screen as a child of the overlay host (the tree's root when there
// is none), and keeps working while the game is paused.
//
// The entry points are static and take the services they need, so that any
// screen of a higher layer can offer the button without holding the dialog.

#include <memory>
#include <string>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"
#include "engine/ui/control.hpp"

namespace fw {

class Button;
class Label;
class Node;
class Safety;
class VBoxContainer;
struct RunUiServices;

// What the dialog needs; both must outlive every dialog and button made.
struct SafetyUiEnv {
    Safety& safety;
    RunUiServices& ui;
};

class SafetyDialog : public Control {
public:
    enum class Page { MENU, REASONS, RESULT, BLOCKED };

    // `target`: "user_id", "name", "context" and the optional "clan_id",
    // "clan_name" and "emote".
    SafetyDialog(SafetyUiEnv env, Var target);

    Page page() const { return _page; }
    const Var& target() const { return _target; }
    // The shown page's heading and, on the result page, its message.
    std::string heading() const;
    std::string message() const { return _message; }
    // The panel holding the page's rows (buttons are named after what they do).
    VBoxContainer* rows() const { return _rows; }

    void show_menu();
    void show_reasons(std::string kind);
    void show_result(std::string text);
    void show_blocked();
    // The dialog goes (the backdrop, Cancel, OK and Close do this).
    void close();

    Task<void> choose_reason(std::string reason);
    Task<void> toggle_block();
    Task<void> unblock_listed(std::string user_id);

protected:
    void _ready() override;

private:
    void begin_page(std::string heading);
    Button* add_button(std::string text, std::string name, std::function<void()> cb,
                       std::string_view kind = "secondary");
    std::string target_name() const;

    SafetyUiEnv _env;
    Var _target;
    Page _page = Page::MENU;
    std::string _kind;
    std::string _message;
    Label* _heading = nullptr;
    VBoxContainer* _rows = nullptr;
    // Actions in flight: the page's buttons are not pressed twice.
    bool _busy = false;
};

class SafetyUI {
public:
    static constexpr const char* LABEL = "...";
    static constexpr const char* TOOLTIP = "SAFE_REPORT";
    static constexpr const char* BLOCKED_HEADING = "Blocked players";

    // The "..." button for a player; disabled for an empty id and for the
    // player's own; a press opens the dialog on that player.
    static std::unique_ptr<Button> button(SafetyUiEnv env, std::string user_id, std::string name, std::string context,
                                          Var extra = Var::dict());
    // The dialog on a player: "user_id", "name" and "context", with `extra`
    // added without replacing those three. `near` is any node of the tree,
    // for when there is no overlay host. Null when it has nowhere to go.
    static SafetyDialog* open(SafetyUiEnv env, std::string user_id, std::string name, std::string context,
                              Var extra = Var::dict(), Node* near = nullptr);
    // The dialog on the list of blocked players.
    static SafetyDialog* open_blocked(SafetyUiEnv env, Node* near = nullptr);

private:
    static SafetyDialog* place(SafetyUiEnv env, std::unique_ptr<SafetyDialog> dialog, Node* near);
};

}  // namespace fw
