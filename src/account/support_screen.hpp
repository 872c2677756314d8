#pragma once
// SupportScreen (screen "support"): tabs "FAQ" (the packaged "faq.json"),
// "Contact us" (a form that files a support ticket with the device record)
// and "My tickets" (the player's tickets and the team's replies).

#include <string>

#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class HBoxContainer;
class LineEdit;
class TextEdit;
class VBoxContainer;
struct AccountScreenServices;

class SupportScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "src/account/support_screen";
    static constexpr const char* SCREEN = "support";
    // Ticket categories in display order: id and caption.
    static constexpr const char* CATEGORIES[4][2] = {
        {"bug", "Bug"}, {"account", "Account"}, {"feedback", "Feedback"}, {"other", "Other"}};

    explicit SupportScreen(AccountScreenServices& services);

    int tab() const { return _tab; }
    void show_tab(int tab);
    const std::string& category() const { return _category; }
    VBoxContainer* area() const { return _area; }
    LineEdit* subject_field() const { return _subject; }
    TextEdit* message_field() const { return _message; }
    LineEdit* email_field() const { return _email; }
    bool sending() const { return _sending; }
    // The form's "Send": ignored while a ticket is on its way.
    void send();
    Task<void> load_tickets();
    // A ticket's first line: "#id  year-month-day  [STATUS]", "open" when
    // it has no status.
    static std::string ticket_head(const Var& ticket);

protected:
    void _setup() override;
    void _build() override;

private:
    void _render();
    void _faq();
    void _contact();
    Task<void> _send(std::string category, std::string subject, std::string message, std::string email);

    AccountScreenServices& _s;
    int _tab = 0;
    int _start_tab = 0;
    std::string _category = "bug";
    bool _sending = false;
    HBoxContainer* _tabs = nullptr;
    VBoxContainer* _area = nullptr;
    LineEdit* _subject = nullptr;
    TextEdit* _message = nullptr;
    LineEdit* _email = nullptr;
    // What the form holds while the category row redraws it.
    std::string _draft_subject, _draft_message, _draft_email;
};

}  // namespace fw
