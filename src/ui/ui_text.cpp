/*
 * Turns records, ids and display facts into the short strings, colours and margins the interface
 * shows. The free functions need no translation table, so reward_text builds its words from the
 * type and id alone. In UiText, def_name and def_desc hand their keys to tr_or, which decides
 * whether a translation exists. Missing values lead to a default or an empty result.
 */
#include "ui/ui_text.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "contracts/defs.hpp"
#include "engine/log/log.hpp"
#include "engine/text/translations.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

namespace {

// The whole part of a reward amount; anything unreadable is the default 1.
int64_t whole_amount(const Var& v) {
    if (!v.is_number()) return 1;
    double d = v.as_real(1.0);
    if (std::isnan(d)) return 1;
    return saturating_trunc(d);
}

}  // namespace

std::string reward_text(const Var& reward) {
    const std::string type = reward.get("type").as_string("gold");
    const int64_t amount = whole_amount(reward.get("amount"));
    const std::string count = format("%lld", static_cast<long long>(amount));
    if (type == "gold" || type == "gems" || type == "seeds") return count + " " + type;
    if (type == "bp_xp") return count + " BP XP";
    const Var& id = reward.get("id");
    // A non-empty string id names the reward, otherwise its type does. With id "golden_bell" and
    // amount 3 the result is "Golden Bell x3"; an amount of 1 or less adds no count.
    std::string name = capitalized_words(id.is_string() && !id.as_string().empty() ? id.as_string() : type);
    if (amount > 1) name += " x" + count;
    return name;
}

Color color_of(std::string_view hex, const Color& fallback) {
    return Color::from_hex(hex, fallback);
}

std::string capitalized_first(std::string_view id) {
    std::string out(id);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

bool is_web(std::string_view platform) {
    return platform == "Web";
}

SafeMargins safe_margins(const DisplayFacts& display, double viewport_visible_width) {
    const std::string& p = display.platform;
    if (display.window_size.x <= 0.0 || display.screen_size.x <= 0.0 || p == "Windows" || p == "macOS" ||
        p == "Linux" || p == "Web")
        return {};
    // A 2400 px window shown in a 1200 px viewport gives s = 0.5, so a safe area starting at x =
    // 100 yields a left margin of 50.
    const double s = viewport_visible_width / display.window_size.x;
    if (!std::isfinite(s)) return {};
    const Rect2& safe = display.safe_area;
    return {
        std::max(safe.position.x, 0.0) * s,
        std::max(safe.position.y, 0.0) * s,
        std::max(display.window_size.x - safe.end().x, 0.0) * s,
        std::max(display.window_size.y - safe.end().y, 0.0) * s,
    };
}

std::string UiText::tr_or(std::string_view key, std::string_view fallback) const {
    if (key.empty()) return std::string(fallback);
    std::string text = _translations.tr(key);
    // A result equal to its key means there is no translation, so a translation spelled exactly
    // like its key also gives the fallback.
    return text == key ? std::string(fallback) : text;
}

std::string UiText::def_name(const Def* d, std::string_view fallback) const {
    if (!d) return std::string(fallback);
    if (fallback.empty()) return tr_or(d->name_key, capitalized_words(d->id));
    return tr_or(d->name_key, fallback);
}

std::string UiText::def_desc(const Def* d, std::string_view fallback) const {
    if (!d) return {};
    return tr_or(d->desc_key, fallback);
}

}  // namespace fw
