#pragma once
// InboxScreen (screen "mailbox"): the player's mail. A top row with a status
// text, "Claim all" and "Refresh", and a scrolled list of mail panels; each
// shows its title (a dot and the accent colour while unread), the time left
// when it expires, the sender, the body, its attachments and one button:
// "Claim" while it has unclaimed attachments, else "Delete". Drawing an
// unread mail marks it read. Back goes to the "back" argument ("title", the
// home screen, without one).

#include <string>

#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class Mailbox;
class Online;
class ResourceLoader;
class UiKit;
class VBoxContainer;
struct RunUiServices;

class InboxScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/mailbox";

    InboxScreen(RunUiServices& services, Mailbox& mailbox);

    Label* status_label() const { return _status; }
    VBoxContainer* list() const { return _list; }
    Button* claim_all_button() const { return _claim_all; }
    // Redraws the list from the service's mail.
    void draw_list();
    Task<void> reload();

protected:
    void _setup() override;
    void _build() override;

private:
    Task<void> _claim_all_pressed();
    Task<void> _claim(std::string id);
    Task<void> _delete(std::string id);

    RunUiServices& _s;
    Mailbox& _mailbox;
    Label* _status = nullptr;
    Button* _claim_all = nullptr;
    VBoxContainer* _list = nullptr;
};

void register_inbox_scene(ResourceLoader& scenes, RunUiServices& services, Mailbox& mailbox);

}  // namespace fw
