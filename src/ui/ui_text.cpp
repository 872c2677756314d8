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

bool is_lower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}
bool is_upper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool is_alpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The whole part of a reward amount; anything unreadable is the default 1.
int64_t whole_amount(const Var& v) {
    if (!v.is_number()) return 1;
    double d = v.as_real(1.0);
    if (std::isnan(d)) return 1;
    return saturating_trunc(d);
}

}  // namespace

std::string capitalized_words(std::string_view text) {
    std::string out;
    std::string word;
    auto flush = [&] {
        if (word.empty()) return;
        if (!out.empty()) out += ' ';
        for (size_t i = 0; i < word.size(); ++i) {
            auto c = static_cast<unsigned char>(word[i]);
            out += static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
        }
        word.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '_' || c == ' ') {
            flush();
            continue;
        }
        if (!word.empty()) {
            char prev = word.back();
            if ((is_lower(prev) && is_upper(c)) || (is_alpha(prev) && is_digit(c))) flush();
        }
        word += c;
    }
    flush();
    return out;
}

std::string fmt_num(double n) {
    if (std::isnan(n)) n = 0.0;
    n = std::clamp(n, -FMT_NUM_MAX, FMT_NUM_MAX);
    const auto v = static_cast<int64_t>(std::trunc(n));
    if (v >= 1'000'000) return format("%.1fM", static_cast<double>(v) / 1'000'000.0);
    if (v >= 10'000) return format("%.1fk", static_cast<double>(v) / 1000.0);
    return format("%lld", static_cast<long long>(v));
}

std::string fmt_time(double seconds) {
    if (std::isnan(seconds) || seconds < 0.0) seconds = 0.0;
    const int t = static_cast<int>(std::min(std::trunc(seconds), static_cast<double>(FMT_TIME_MAX)));
    return format("%d:%02d", t / 60, t % 60);
}

std::string fill_numbers(std::string_view pattern, std::initializer_list<int64_t> values) {
    std::string out;
    const int64_t* next = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const char conv = pattern[i + 1];
        if (conv == '%') {
            out += '%';
            ++i;
        } else if (conv == 'd' || conv == 'i' || conv == 's') {
            if (next != values.end()) out += std::to_string(*next++);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string reward_text(const Var& reward) {
    const std::string type = reward.get("type").as_string("gold");
    const int64_t amount = whole_amount(reward.get("amount"));
    const std::string count = format("%lld", static_cast<long long>(amount));
    if (type == "gold" || type == "gems" || type == "seeds") return count + " " + type;
    if (type == "bp_xp") return count + " BP XP";
    const Var& id = reward.get("id");
    std::string name = capitalized_words(id.is_string() && !id.as_string().empty() ? id.as_string() : type);
    if (amount > 1) name += " x" + count;
    return name;
}

Color color_of(std::string_view hex, const Color& fallback) {
    return Color::from_hex(hex, fallback);
}

Color rarity_color(std::string_view id) {
    return UiTokens::rarity(id);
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
