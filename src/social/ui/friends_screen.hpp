#pragma once
// The friends screens (screen "friends").
//
// FriendsScreen: the player's friend code with Copy and Share, a field that
// adds a friend by code or by user name, the co-op invites received (each
// with Join) and the friend list: requests received (Accept), requests sent,
// and friends with their online mark and Invite; every row has the report
// button and its name opens the profile card. The list is drawn again on
// every friends change and every invite received; an answer for an older
// drawing is dropped.
//
// BasicFriendsScreen (by the "scene" argument "scenes/ui/friends_basic"): the
// code, a friend request by name and a plain list with Invite.

#include <cstdint>
#include <string>

#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class LineEdit;
class ResourceLoader;
class VBoxContainer;
struct SocialUi;

class FriendsScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/friends";
    static constexpr const char* SHARE_TEXT = "Play Fernwhisk with me! My friend code: %s";

    explicit FriendsScreen(SocialUi& social);

    Label* code_label() const { return _code; }
    LineEdit* add_field() const { return _field; }
    VBoxContainer* list() const { return _list; }
    // The code as the label shows it: the text after its ": ".
    std::string shown_code() const;

    void copy_code();
    void share_code();
    Task<void> add();
    Task<void> refresh();
    Task<void> join(std::string code);
    Task<void> invite(std::string user_id);
    Task<void> accept(std::string name);

    // Whether a typed text is tried as a friend code first: six characters
    // that upper-casing leaves as they are.
    static bool looks_like_code(std::string_view text);

protected:
    void _setup() override;
    void _build() override;

private:
    Task<void> _load_code();
    void draw_invites();
    void draw_friends(const Var& friends);

    SocialUi& _s;
    uint64_t _generation = 0;
    Label* _code = nullptr;
    LineEdit* _field = nullptr;
    VBoxContainer* _list = nullptr;
};

class BasicFriendsScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/friends_basic";

    explicit BasicFriendsScreen(SocialUi& social);

    Label* code_label() const { return _code; }
    LineEdit* add_field() const { return _field; }
    VBoxContainer* list() const { return _list; }

    Task<void> add();
    Task<void> refresh();
    Task<void> invite(std::string user_id);

protected:
    void _setup() override;
    void _build() override;

private:
    Task<void> _load_code();

    SocialUi& _s;
    Label* _code = nullptr;
    LineEdit* _field = nullptr;
    VBoxContainer* _list = nullptr;
};

void register_friends_scenes(ResourceLoader& scenes, SocialUi& social);

}  // namespace fw
