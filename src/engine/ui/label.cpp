/*
 * Turns a label's source text into positioned lines and draws them. The text is translated and
 * upper-cased by shown_text, then layout splits or wraps it, limits the line count and trims to
 * the width. Both steps keep their result in the label and rebuild it when an input they compare
 * has changed. Measuring the minimum size, counting lines and drawing all read that one layout, so
 * they agree on the lines. Setters don't touch the caches; they ask for a redraw and a new minimum
 * size.
 */
#include "engine/ui/label.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/render/utf8.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

namespace {

double width_of(const Font& font, int size, std::string_view s) {
    TextStyle st;
    st.size = size;
    return measure_width(font, s, st);
}

// Fonts without the single ellipsis glyph get three full stops instead.
std::string ellipsis_for(const Font& font) {
    return font.has_glyph(U'\u2026') ? "\u2026" : "...";
}

// Splits a word that is wider than width into pieces that fit (at least one
// character each).
std::vector<std::string> break_word(const Font& font, int size, std::string_view word, double width) {
    std::vector<std::string> out;
    // Works on code points, so a cut never falls inside a multi-byte UTF-8 sequence.
    std::u32string cps = decode_utf8(word);
    std::u32string cur;
    for (char32_t cp : cps) {
        std::u32string next = cur + cp;
        // The test for an empty piece lets one character through however narrow the width is, so
        // no empty pieces arise and each character is placed.
        if (!cur.empty() && width_of(font, size, encode_utf8(next)) > width) {
            out.push_back(encode_utf8(cur));
            cur = std::u32string(1, cp);
        } else {
            cur = std::move(next);
        }
    }
    // An empty word still yields one empty piece, so callers can rely on back().
    if (!cur.empty() || out.empty()) out.push_back(encode_utf8(cur));
    return out;
}

// Empty pieces are kept: "a\n\nb" gives "a", "" and "b", and an empty text gives one empty piece.
// Blank lines survive through this.
std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

}  // namespace

// Each paragraph yields at least one line, so the result is never empty. ARBITRARY cuts anywhere
// and keeps spaces; the word modes rejoin words with single spaces.
std::vector<std::string> wrap_text(const Font& font, int size, std::string_view text, double width, AutowrapMode mode) {
    std::vector<std::string> lines;
    for (const std::string& para : split(text, '\n')) {
        if (mode == AutowrapMode::OFF || para.empty()) {
            lines.push_back(para);
            continue;
        }
        if (mode == AutowrapMode::ARBITRARY) {
            for (auto& piece : break_word(font, size, para, width)) lines.push_back(piece);
            continue;
        }
        std::string cur;
        for (const std::string& word : split(para, ' ')) {
            if (word.empty()) continue;  // runs of spaces collapse
            std::string candidate = cur.empty() ? word : cur + " " + word;
            if (width_of(font, size, candidate) <= width) {
                cur = std::move(candidate);
                continue;
            }
            if (!cur.empty()) lines.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it is cleared before it is used
            // again.
            cur.clear();
            // The last piece stays open for the words that follow. At width 10 with characters one
            // unit wide, "abcdefghijklm no" gives "abcdefghij", then "klm no". In other word modes
            // an overlong word keeps a line to itself and runs past the width.
            if (mode == AutowrapMode::WORD_SMART && width_of(font, size, word) > width) {
                auto pieces = break_word(font, size, word, width);
                for (size_t i = 0; i + 1 < pieces.size(); ++i) lines.push_back(pieces[i]);
                cur = pieces.back();
            } else {
                cur = word;
            }
        }
        // Pushed even when empty, so a paragraph made only of spaces still takes up a line.
        lines.push_back(std::move(cur));
    }
    return lines;
}

// Drops characters from the end until the rest plus the ellipsis fits. With glyphs one unit wide,
// a one-glyph ellipsis and width 7, "hello world" shrinks to "hello ", loses the space and ends as
// "hello" plus the ellipsis. When not even the ellipsis fits, the result is empty.
std::string trim_text(const Font& font, int size, std::string_view text, double width, bool ellipsis) {
    if (width_of(font, size, text) <= width) return std::string(text);
    std::string ell = ellipsis ? ellipsis_for(font) : std::string();
    std::u32string cps = decode_utf8(text);
    while (!cps.empty() && width_of(font, size, encode_utf8(cps) + ell) > width) cps.pop_back();
    // Trailing spaces before an ellipsis read as a gap.
    while (ellipsis && !cps.empty() && cps.back() == U' ') cps.pop_back();
    if (cps.empty() && ellipsis && width_of(font, size, ell) > width) return {};
    return encode_utf8(cps) + ell;
}

Label::Label(std::string text, std::string name) : Control(std::move(name)), _text(std::move(text)) {
    // Text is for reading; clicks go through to what is under it.
    set_mouse_filter(MouseFilter::IGNORE);
}

void Label::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    queue_redraw();
    update_minimum_size();
}

std::string Label::display_text() const {
    std::string s = atr(_text);
    if (_upper) {
        // Upper-casing follows translation, so the lookup sees the text as it was set. It goes
        // byte by byte, and the cast to unsigned char is needed because toupper is undefined for
        // negative values other than EOF.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// These setters need not invalidate anything: _wrap and _overrun are part of the LayoutKey, _upper
// is compared in shown_text, and the alignments and _clip are read afresh on use. A new setting
// that changes the lines must join the key too.
#define FW_LABEL_SETTER(fn, member, type) \
    void Label::fn(type v) {              \
        if (member == v) return;          \
        member = v;                       \
        queue_redraw();                   \
        update_minimum_size();            \
    }
FW_LABEL_SETTER(set_horizontal_alignment, _halign, HAlign)
FW_LABEL_SETTER(set_vertical_alignment, _valign, VAlign)
FW_LABEL_SETTER(set_autowrap_mode, _wrap, AutowrapMode)
FW_LABEL_SETTER(set_text_overrun_behavior, _overrun, OverrunBehavior)
FW_LABEL_SETTER(set_clip_text, _clip, bool)
FW_LABEL_SETTER(set_uppercase, _upper, bool)
#undef FW_LABEL_SETTER

void Label::set_max_lines_visible(int lines) {
    // All negative values become -1, meaning no limit, so going from -1 to -5 counts as no change.
    // Zero stays and shows no lines.
    lines = lines < 0 ? -1 : lines;
    if (lines == _max_lines) return;
    _max_lines = lines;
    queue_redraw();
    update_minimum_size();
}

// In the label's own coordinates, inside the stylebox if there is one. Its width is what the text
// wraps and trims to.
Rect2 Label::text_area() const {
    Rect2 all{{}, size()};
    if (StyleBoxRef box = get_theme_stylebox("normal")) return box->content_rect(all);
    return all;
}

const std::string& Label::shown_text() const {
    const Translations* tr = auto_translate() ? context()->translations() : nullptr;
    const uint64_t version = tr ? tr->version() : 0;
    // Both the table's address and its version are compared, so swapping the translations and
    // changing them in place each cause a rebuild. The returned reference points into the label,
    // and its content changes with the next rebuild.
    if (!_shown_ok || _shown_upper != _upper || _shown_tr != tr || _shown_tr_version != version ||
        _shown_src != _text) {
        _shown = display_text();
        _shown_src = _text;
        _shown_upper = _upper;
        _shown_tr = tr;
        _shown_tr_version = version;
        _shown_ok = true;
    }
    return _shown;
}

const Label::Layout& Label::layout() const {
    FontRef font = get_theme_font("font");
    int fs = get_theme_font_size("font_size");
    int spacing = get_theme_constant("line_spacing");
    const std::string& text = shown_text();
    double width = text_area().size.x;
    const LayoutKey key{font.get(), fs, spacing, width, _wrap, _overrun, _max_lines};
    // The text is compared apart from the key. Anything else that affects the lines has to be in
    // the key, or a stale layout is returned.
    if (_layout_ok && key == _layout_for && text == _layout_text) return _layout;
    _layout_for = key;
    _layout_text = text;
    _layout_ok = true;

    // Filled in place: the lists and their lines keep their capacity, so a
    // label whose text changes every frame allocates nothing once warm
    // (wrapping and trimming still build their lines anew).
    Layout& lay = _layout;
    // A fixed sample gives the same line height whatever the text, and _draw measures the same
    // sample for its baseline.
    TextMetrics m = font->measure("Ag", fs);
    lay.line_h = m.ascent + m.descent;
    lay.spacing = spacing;
    lay.widest = 0;
    size_t count = 0;
    // Runs at least once, so an empty text counts as one line. The widest unwrapped line is
    // measured in all modes, though it sets the minimum width only when the label may not shrink.
    for (size_t start = 0;;) {
        const size_t at = text.find('\n', start);
        const std::string_view line = std::string_view(text).substr(start, at == std::string::npos ? at : at - start);
        lay.widest = std::max(lay.widest, width_of(*font, fs, line));
        if (_wrap == AutowrapMode::OFF) {
            if (count == lay.all.size()) lay.all.emplace_back();
            lay.all[count].assign(line);
        }
        ++count;
        if (at == std::string::npos) break;
        start = at + 1;
    }
    if (_wrap == AutowrapMode::OFF) {
        // Drops lines left over from a longer earlier text.
        lay.all.resize(count);
    } else {
        lay.all = wrap_text(*font, fs, text, width, _wrap);
    }

    // A separate copy, since line_count reports the lines before the limit and trimming are
    // applied.
    lay.visible.resize(lay.all.size());
    for (size_t i = 0; i < lay.all.size(); ++i) lay.visible[i].assign(lay.all[i]);
    bool cut = _max_lines >= 0 && static_cast<int>(lay.visible.size()) > _max_lines;
    if (cut) lay.visible.resize(static_cast<size_t>(_max_lines));
    if (_overrun != OverrunBehavior::NO_TRIMMING) {
        bool ell = _overrun == OverrunBehavior::TRIM_ELLIPSIS;
        for (std::string& line : lay.visible) line = trim_text(*font, fs, line, width, ell);
        if (cut && ell && !lay.visible.empty()) {
            // The last line shown says that more follows, even if it fits.
            std::string& last = lay.visible.back();
            std::string mark = ellipsis_for(*font);
            // A line that trimming already ended with the mark is left alone, so the mark isn't
            // doubled.
            if (last.size() < mark.size() || last.compare(last.size() - mark.size(), mark.size(), mark) != 0) {
                std::u32string cps = decode_utf8(last);
                while (!cps.empty() && width_of(*font, fs, encode_utf8(cps) + mark) > width) cps.pop_back();
                while (!cps.empty() && cps.back() == U' ') cps.pop_back();
                last = encode_utf8(cps) + mark;
            }
        }
    }
    return _layout;
}

std::vector<std::string> Label::visible_lines() const {
    return layout().visible;
}

// Counts the lines beyond the visible limit as well.
int Label::line_count() const {
    return static_cast<int>(layout().all.size());
}

int Label::line_height() const {
    return layout().line_h;
}

// With wrapping on, the height depends on the label's current width, because the layout wraps to
// it. Three lines of height 20 with spacing 4 need 3*20 + 2*4 = 68, plus the stylebox.
Vec2 Label::_get_minimum_size() const {
    const Layout& lay = layout();
    int n = std::max<int>(1, static_cast<int>(lay.visible.size()));
    if (_max_lines == 0) n = 0;
    Vec2 m{0.0, static_cast<double>(n * lay.line_h + std::max(0, n - 1) * lay.spacing)};
    // A label that wraps, clips or trims can be narrower than its text, so it asks for no text
    // width.
    bool free_width = _wrap != AutowrapMode::OFF || _clip || _overrun != OverrunBehavior::NO_TRIMMING;
    // Rounded up so that a fractional text width still fits in the size asked for.
    if (!free_width) m.x = std::ceil(lay.widest);
    if (StyleBoxRef box = get_theme_stylebox("normal")) m += box->minimum_size();
    return m;
}

void Label::_resized() {
    // The wrap and the trim follow the width; the layout pass picks the new
    // minimum height up.
    queue_redraw();
}

void Label::_theme_changed() {
    // The key holds the font by address only, so another font at the same address would look
    // unchanged; a theme change therefore forces a rebuild.
    _layout_ok = false;
}

void Label::_draw(DrawList& list) {
    if (StyleBoxRef box = get_theme_stylebox("normal")) box->draw(list, {{}, size()});
    const Layout& lay = layout();
    // Happens with a line limit of zero; the stylebox is already drawn by then.
    if (lay.visible.empty()) return;
    FontRef font = get_theme_font("font");
    Rect2 area = text_area();

    TextDrawStyle st;
    st.size = get_theme_font_size("font_size");
    st.color = has_theme_item(ThemeKind::COLOR, "font_color") ? get_theme_color("font_color") : Color::WHITE;
    st.outline_size = get_theme_constant("outline_size");
    st.outline_color = get_theme_color("font_outline_color");
    // Without a shadow colour in the theme, the shadow fields keep their defaults.
    if (has_theme_item(ThemeKind::COLOR, "font_shadow_color")) {
        st.shadow_color = get_theme_color("font_shadow_color");
        st.shadow_x = get_theme_constant("shadow_offset_x");
        st.shadow_y = get_theme_constant("shadow_offset_y");
    }
    st.align = _halign == HAlign::CENTER  ? TextAlign::CENTER
               : _halign == HAlign::RIGHT ? TextAlign::RIGHT
                                          : TextAlign::LEFT;
    // Horizontal alignment works within this width, so each line is drawn from the area's left
    // edge.
    st.width = area.size.x;

    int n = static_cast<int>(lay.visible.size());
    double total = n * lay.line_h + (n - 1) * lay.spacing;
    double y = area.position.y;
    // Floored to keep the offset whole: height 51 with 68 of text gives -9, so text that is too
    // tall sticks out at both ends.
    if (_valign == VAlign::CENTER) y += std::floor((area.size.y - total) * 0.5);
    if (_valign == VAlign::BOTTOM) y += area.size.y - total;
    TextMetrics m = font->measure("Ag", st.size);
    TextCache& cache = context()->text_cache();
    for (const std::string& line : lay.visible) {
        // The y passed on is the line's top plus the ascent. Empty lines draw nothing but still
        // move y on, which keeps blank lines visible as gaps.
        if (!line.empty()) draw_text(list, cache, *font, {area.position.x, y + m.ascent}, line, st);
        y += lay.line_h + lay.spacing;
    }
}

}  // namespace fw
