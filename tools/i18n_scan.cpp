/*
 * Walks a node tree depth first, gathers the texts each visible control shows, and puts each
 * non-empty one through the control's own translation. The result is checked for an untranslated
 * key and for characters the control's font lacks. Both checks end in one failure counter, which
 * runs on across passes, while the set of characters already tested lasts until the caller clears
 * it.
 */
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/render/font.hpp"
#include "engine/render/utf8.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/rich_text_label.hpp"
#include "tools/i18n_verify.hpp"

namespace fw {

namespace {

// The texts an element shows: its own text or placeholder, and its tooltip.
std::vector<std::string> texts_of(const Control& c) {
    std::vector<std::string> out;
    if (const auto* l = dynamic_cast<const Label*>(&c)) out.push_back(l->text());
    if (const auto* b = dynamic_cast<const Button*>(&c)) out.push_back(b->text());
    if (const auto* r = dynamic_cast<const RichTextLabel*>(&c)) out.push_back(r->text());
    if (const auto* f = dynamic_cast<const TextField*>(&c)) out.push_back(f->placeholder_text());
    out.push_back(c.tooltip_text());
    return out;
}

// The first n code points of s.
std::string first_chars(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < s.size() && count < n; ++count) {
        // Steps over one lead byte, then its continuation bytes (10xxxxxx), so the cut never
        // splits a character: for C3 A9 41 and n = 1, i ends at 2.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0u) == 0x80u) ++i;
    }
    return std::string(s.substr(0, i));
}

}  // namespace

bool I18nScan::looks_like_key(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    bool underscore = false;
    for (char ch : s) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '_') {
            underscore = true;
        } else if (!std::isupper(u) && !std::isdigit(u)) {
            return false;
        }
    }
    return underscore;
}

void I18nScan::_fail(const std::string& text) {
    ++_fails;
    if (_report) _report(text);
}

void I18nScan::scan(const Node& node, std::string_view locale, std::string_view place) {
    // A hidden item ends the walk for its whole subtree; nodes that are not canvas items are still
    // descended into.
    if (const auto* item = dynamic_cast<const CanvasItem*>(&node); item && !item->is_visible_in_tree()) return;
    if (const auto* c = dynamic_cast<const Control*>(&node)) {
        for (const std::string& t : texts_of(*c))
            if (!t.empty()) _text(node, t, locale, place);
    }
    for (size_t i = 0; i < node.get_child_count(); ++i) scan(*node.get_child(i), locale, place);
}

void I18nScan::_text(const Node& node, const std::string& text, std::string_view locale, std::string_view place) {
    // The cast relies on scan() passing only nodes it has already found to be a Control.
    const auto& c = static_cast<const Control&>(node);
    const std::string shown = c.atr(text);
    const std::string where = std::string(locale) + "/" + std::string(place);
    // Looking like a key is not enough: "UI_PLAY" fails only if translation returns it unchanged.
    if (looks_like_key(text) && shown == text) _fail(where + " raw key " + text);

    FontRef font = c.get_theme_font("font");
    static const Font BUILT_IN;
    const Font& f = font ? *font : BUILT_IN;
    for (char32_t cp : decode_utf8(shown)) {
        if (cp <= 32 || cp == ELLIPSIS || _seen.count(cp)) continue;
        _seen.insert(cp);
        if (f.has_glyph(cp)) continue;
        // Holds "U+", up to eight hex digits and the terminator, 11 bytes at most; 0xE9 prints as
        // U+00E9.
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
        _fail(where + " missing glyph " + code + " in " + first_chars(shown, SHOWN_CHARS));
    }
}

}  // namespace fw
