#pragma once
// The scan of the translation check (I18nVerify): walks the visible
// interface elements under a node and reports texts left as raw translation
// keys and characters that no font of the element's fallback chain can draw.
//
// A character is tested once per pass, in the first element that shows it;
// forget() starts a new pass.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace fw {

class Node;

class I18nScan {
public:
    static constexpr char32_t ELLIPSIS = 0x2026;
    static constexpr size_t SHOWN_CHARS = 40;

    // `report` hears each failure text as it is found.
    explicit I18nScan(std::function<void(const std::string&)> report) : _report(std::move(report)) {}

    // Forgets the characters seen.
    void forget() { _seen.clear(); }
    // Scans `node` and everything under it for `locale` at `place`.
    void scan(const Node& node, std::string_view locale, std::string_view place);
    int fails() const { return _fails; }

    // Letters, digits and underscores, not starting with a digit, no lower
    // case, and at least one underscore: "UI_PLAY", not "Play" or "HP".
    static bool looks_like_key(std::string_view s);

private:
    void _text(const Node& node, const std::string& text, std::string_view locale, std::string_view place);
    void _fail(const std::string& text);

    std::function<void(const std::string&)> _report;
    std::unordered_set<char32_t> _seen;
    int _fails = 0;
};

}  // namespace fw
