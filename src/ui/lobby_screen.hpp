#pragma once
// LobbyScreen (screen "lobby"): where players meet for a co-op run. The left
// column searches (quick match), makes a room or joins one by its code; the
// right column shows the room's code and roster and, for its host, Start.
// The room itself is the gateway's (Online); the screen only shows it and
// refreshes on the gateway's room events.
//
// Start happens once per room entry: the host draws an odd seed and
// announces it, every other member starts on the host's start message, and
// each stores the run configuration as "run_cfg" and navigates to "run",
// whose scene starts the run from the arguments.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class GridContainer;
class Label;
class LineEdit;
class ResourceLoader;
class ScrollContainer;
class VBoxContainer;
struct RunUiServices;

class LobbyScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/lobby";
    static constexpr int CODE_MAX = 8;
    // The room's emote bar, a grid of at most this many columns: fewer when
    // the room column is too narrow for them.
    static constexpr int EMOTE_COLUMNS = 8;
    static constexpr int64_t ROOM_PLAYERS = 4;
    // The gap between the ways-in column and the room column.
    static constexpr int COLUMN_GAP = 24;

    explicit LobbyScreen(RunUiServices& services);

    // The actions of the buttons.
    void quick_match();
    void create_room();
    void join_room();
    void leave_room();
    void start();

    // The controls (borrows, present once built).
    Label* status_label() const { return _status; }
    LineEdit* code_field() const { return _code; }
    Label* room_label() const { return _room; }
    VBoxContainer* roster() const { return _roster; }
    Button* start_button() const { return _start; }
    // The emote bar's grid (null without a bar).
    GridContainer* emote_grid() const { return _emote_grid; }
    // The scrolling part of the room column (code, roster, emote bar).
    ScrollContainer* room_body() const { return _room_body; }
    // The status line's translation key.
    const std::string& status_key() const { return _status_key; }

    // The host's seed: a random 32-bit value with its lowest bit set.
    static int64_t draw_seed();

protected:
    void _setup() override;
    void _build() override;

private:
    Task<void> _quick();
    Task<void> _create();
    Task<void> _join(std::string code);
    void _set_status(std::string key);
    void refresh();
    void _fit_emote_grid();
    void _on_net_event(int64_t op, const Var& data, int64_t from);
    void _begin_run(int64_t seed);
    std::string tr(const std::string& key) const;

    RunUiServices& _s;
    std::string _status_key = "LOBBY_TAGLINE";
    // The room entry whose Start has been used ("" once left).
    std::string _started_in;
    Label* _status = nullptr;
    LineEdit* _code = nullptr;
    Label* _room = nullptr;
    VBoxContainer* _roster = nullptr;
    Button* _start = nullptr;
    GridContainer* _emote_grid = nullptr;
    ScrollContainer* _room_body = nullptr;
};

void register_lobby_scene(ResourceLoader& scenes, RunUiServices& services);

}  // namespace fw
