#pragma once
// AgeGate: asks the player's year of birth once, keeps it on the device
// ("age.cfg", section "age", key "birth_year") and tells the game whether the
// player counts as a child. No year counts as a child, so advertising, offers
// and push messages stay child-safe until one is entered. The year never
// leaves the device.
//
// A stored year that makes no sense (after this year, or 120 or more years
// back) counts as no year, and the prompt returns: a clock set wrong or a
// hand-edited file must not make a child an adult.

#include <functional>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Files;
class Node;
class UiKit;
class AgePrompt;

class AgeGate : public Object {
public:
    static constexpr const char* RECORD_FILE = "age.cfg";
    static constexpr const char* SECTION = "age";
    static constexpr const char* KEY = "birth_year";
    static constexpr int CHILD_AGE = 13;
    // A year this many years back or more is refused.
    static constexpr int MAX_AGE = 120;

    struct Options {
        // The device's local calendar year; the system's when empty.
        std::function<int()> current_year;
        // Tells advertising the child status (Ads::apply_age).
        std::function<void(bool child)> apply_age;
        // The prompt shows only with a display and while the game's main
        // scene (the screen router's host) runs; never headless or in tools.
        bool headless = true;
        std::function<bool()> main_scene_running;
        Node* host = nullptr;
        const UiKit* kit = nullptr;
    };

    AgeGate(const Files& files, Options options);
    ~AgeGate() override;
    AgeGate(const AgeGate&) = delete;
    AgeGate& operator=(const AgeGate&) = delete;

    // Reads the record. The caller shows the prompt at the end of the
    // start-up frame (show_prompt_if_needed).
    void start();
    // Where the prompt goes and what builds it, once both exist.
    void set_ui(Node* host, const UiKit* kit) {
        _options.host = host;
        _options.kit = kit;
    }
    // Shows the prompt when no year is known and a prompt may show; true
    // when it is (now) shown.
    bool show_prompt_if_needed();

    bool known() const { return _birth_year > 0; }
    int birth_year() const { return _birth_year; }
    // This calendar year minus the birth year, or -1 when unknown.
    int age() const;
    bool is_child() const;
    // Stores the year (in memory, and on the device when it can be written),
    // tells advertising and announces age_set. False for a year the prompt
    // would refuse.
    bool set_birth_year(int year);

    // Whether a year lies in (this year - 120, this year].
    static bool valid_year(int year, int current_year);
    // The prompt's rule for its field: a whole number that valid_year takes.
    static bool accepts_text(std::string_view text, int current_year);
    int current_year() const;

    AgePrompt* prompt() const;

    // After a year was stored, with the resulting child status.
    Signal<bool> age_set;

private:
    const Files& _files;
    Options _options;
    int _birth_year = 0;
    WeakRef<AgePrompt> _prompt;
};

}  // namespace fw
