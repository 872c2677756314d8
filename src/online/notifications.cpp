/*
 * Passes reminders to the platform plugin, if start() found one, with the default set scheduled
 * and cancelled as a group.
 */
#include "online/notifications.hpp"

#include <algorithm>
#include <string>

#include "engine/text/translations.hpp"

namespace fw {

Notifications::Notifications(const Translations* translations) : _translations(translations) {}

void Notifications::start(const FindPlugin& find_plugin) {
    _plugin = find_plugin ? find_plugin() : nullptr;
}

void Notifications::schedule(int id, std::string_view title, std::string_view body, int64_t delay_s) {
    if (!_plugin) return;
    _plugin->schedule(title, body, std::max<int64_t>(0, delay_s), id);
}

void Notifications::schedule_defaults() {
    if (!_plugin) return;
    for (const Reminder& r : DEFAULT_REMINDERS) {
        // Local strings keep the texts alive during the call, since only views are passed on; a
        // plugin that needs them later must copy them.
        const std::string title = _translations ? _translations->tr(r.title_key) : std::string(r.title_key);
        const std::string body = _translations ? _translations->tr(r.body_key) : std::string(r.body_key);
        schedule(r.id, title, body, r.delay_s);
    }
}

void Notifications::cancel_defaults() {
    if (!_plugin) return;
    for (const Reminder& r : DEFAULT_REMINDERS) _plugin->cancel(r.id);
}

}  // namespace fw
