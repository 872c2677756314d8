/*
 * Builds the emote control and runs its two timers. A press goes through the cooldown to the
 * social service; the feed line is filled by the clan and room emote events, not by the press
 * itself. The frame step counts the cooldown down and ages the feed line until it has faded, with
 * a negative age meaning that there is no line.
 */
#include "social/ui/emote_bar.hpp"

#include <algorithm>

#include "contracts/events.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "social/social.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"
#include "ui/ui_theme.hpp"

namespace fw {

EmoteBar::EmoteBar(Events& events, Social& social, const UiKit& kit, const Translations* translations,
                   Settings settings)
    : VBoxContainer("EmoteBar"),
      _events(events),
      _social(social),
      _kit(kit),
      _translations(translations),
      _settings(settings) {
    _feed = add_child(kit.label({}, 16, UiTheme::GOLD));
    _toggle = add_child(kit.btn(
        "Emote", [this] { toggle(); }, "secondary"));
    // At least one column, so a setting of 0 or less still asks for a one-column grid.
    _grid = add_child(kit.grid(std::max(1, _settings.columns), 4));
    for (const char* id : Social::EMOTES) {
        const std::string emote = id;
        auto b = kit.btn(
            text(emote), [this, emote] { press(emote); }, "secondary");
        b->set_name("emote_" + emote);
        _grid->add_child(std::move(b));
    }
    _grid->set_visible(!_settings.collapsed);
}

void EmoteBar::_ready() {
    set_process(true);
    _events.clan_emote_received.connect(this, [this](const std::string&, const std::string& name,
                                                     const std::string& emote) { show_feed(name, emote); });
    _events.room_emote_received.connect(
        this, [this](int64_t, const std::string& name, const std::string& emote) { show_feed(name, emote); });
}

std::string EmoteBar::text(std::string_view id) {
    for (const auto& [key, shown] : TEXT)
        if (id == key) return shown;
    return std::string(id);
}

void EmoteBar::toggle() {
    _grid->set_visible(!_grid->visible());
}

bool EmoteBar::grid_shown() const {
    return _grid->visible();
}

// Starts the cooldown before the answer is known, so a send that fails also holds the next press
// for 1.5 s.
void EmoteBar::press(const std::string& id) {
    if (_cooldown > 0.0) return;
    _cooldown = COOLDOWN;
    if (_settings.collapsed) _grid->set_visible(false);
    bind(*this, send(id)).detach();
}

Task<void> EmoteBar::send(std::string id) {
    const bool sent = co_await _social.send_emote(id);
    if (!sent) _events.toast.emit(tr_or("SOC_EMOTE_JOIN", "Join a clan or a room to send emotes"));
}

// Starts the line's age again at 0 and its opacity at full, since an earlier line may be half
// faded.
void EmoteBar::show_feed(const std::string& name, const std::string& emote) {
    const std::string who = name.empty() ? tr_or("SOC_YOU", "You") : name;
    _feed->set_text(who + ": " + text(emote));
    _feed->set_modulate(Color(1, 1, 1, 1));
    _feed_age = 0.0;
}

std::string EmoteBar::feed_text() const {
    return _feed_age < 0.0 ? std::string() : _feed->text();
}

// Full for the first 2.5 s, then linear to 0 over 0.6 s: at age 2.8 it is 1 - 0.3 / 0.6 = 0.5, and
// from 3.1 on it is 0.
double EmoteBar::feed_alpha() const {
    if (_feed_age < 0.0) return 0.0;
    if (_feed_age <= FEED_HOLD) return 1.0;
    return std::max(0.0, 1.0 - (_feed_age - FEED_HOLD) / FEED_FADE);
}

void EmoteBar::_process(double dt) {
    if (_cooldown > 0.0) _cooldown = std::max(0.0, _cooldown - dt);
    if (_feed_age < 0.0) return;
    _feed_age += dt;
    const double alpha = feed_alpha();
    _feed->set_modulate(Color(1, 1, 1, alpha));
    if (alpha <= 0.0) {
        _feed->set_text({});
        _feed_age = -1.0;
    }
}

std::string EmoteBar::tr_or(std::string_view key, std::string_view fallback) const {
    return _translations ? UiText(*_translations).tr_or(key, fallback) : std::string(fallback);
}

}  // namespace fw
