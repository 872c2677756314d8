/*
 * Turns text with bracket tags into runs of one look, breaks them into lines of placed pieces and
 * draws those. parse makes the runs; layout splits them into words and spaces, wraps them and
 * keeps the result under a key made from its inputs. Drawing, the minimum size and lines() all go
 * through layout, so they agree on the same lines. Tags that cannot be understood stay in the text
 * as written.
 */
#include "engine/ui/rich_text_label.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/render/text_cache.hpp"
#include "engine/render/utf8.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

namespace {

// The whole string must be a number: "12px", an empty string and a value too large for int all
// give nothing. Negative numbers pass, so callers check the range.
std::optional<int> parse_int(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<Color> parse_color(std::string_view s) {
    static const std::pair<const char*, Color> NAMES[] = {
        {"white", Color::WHITE},           {"black", Color::BLACK},     {"red", Color(1, 0, 0, 1)},
        {"green", Color(0, 1, 0, 1)},      {"blue", Color(0, 0, 1, 1)}, {"yellow", Color(1, 1, 0, 1)},
        {"gray", Color(0.5, 0.5, 0.5, 1)},
    };
    for (auto& [n, c] : NAMES) {
        if (s == n) return c;
    }
    return Color::parse_hex(s);
}

struct Open {
    std::string name;
    // The look in force before the tag opened, put back when it closes.
    RichTextLabel::Span saved;
};

}  // namespace

std::vector<RichTextLabel::Span> RichTextLabel::parse(std::string_view text, const Color& base) {
    std::vector<Span> out;
    std::vector<Open> stack;
    Span cur;
    cur.color = base;
    std::string buf;
    // Ends the current run. When its look equals that of the last span, the text is appended there
    // instead: "a[b][/b]b" gives one span "ab". The probe borrows the last span's text so that the
    // comparison sees only the look.
    auto flush = [&] {
        if (buf.empty()) return;
        Span s = cur;
        s.text = std::move(buf);
        buf.clear();
        if (!out.empty()) {
            Span& last = out.back();
            Span probe = s;
            probe.text = last.text;
            if (probe == last) {
                last.text += s.text;
                return;
            }
        }
        out.push_back(std::move(s));
    };
    // Returns false for a tag it does not know or whose value is bad, before changing any state,
    // so the caller can print it literally.
    auto tag = [&](std::string_view t) -> bool {
        if (t == "lb") {
            // Goes straight to the buffer and is not scanned again, so "[lb]b]" shows "[b]" and
            // does not turn bold on.
            buf += '[';
            return true;
        }
        if (t == "rb") {
            buf += ']';
            return true;
        }
        if (!t.empty() && t.front() == '/') {
            std::string_view name = t.substr(1);
            // Closes the innermost tag of that name and all tags opened inside it. In
            // "[b][color=red]x[/b]y" the y is back in the base look, and a later "[/color]" finds
            // nothing to close and is shown as text.
            for (size_t k = stack.size(); k-- > 0;) {
                if (stack[k].name == name) {
                    flush();
                    cur = stack[k].saved;
                    stack.resize(k);
                    return true;
                }
            }
            return false;
        }
        size_t eq = t.find('=');
        std::string_view name = t.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view() : t.substr(eq + 1);
        Span next = cur;
        if (name == "b" && eq == std::string_view::npos) {
            next.bold = true;
        } else if (name == "center" && eq == std::string_view::npos) {
            next.align = HAlign::CENTER;
        } else if (name == "right" && eq == std::string_view::npos) {
            next.align = HAlign::RIGHT;
        } else if (name == "color") {
            auto c = parse_color(value);
            if (!c) return false;
            next.color = *c;
        } else if (name == "font_size") {
            auto v = parse_int(value);
            if (!v || *v <= 0) return false;
            next.font_size = *v;
        } else if (name == "outline_size") {
            auto v = parse_int(value);
            if (!v || *v < 0) return false;
            next.outline_size = *v;
        } else {
            return false;
        }
        // The buffered text belongs to the old look, so it must be flushed before cur changes.
        flush();
        stack.push_back({std::string(name), cur});
        cur = next;
        return true;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            buf += text[i++];
            continue;
        }
        // A bracket counts as a tag only if it closes before another opens. In "[a [b]x[/b]" the
        // first one is plain text and the x is bold. After a failure only the bracket itself is
        // consumed, and scanning goes on behind it.
        size_t j = text.find(']', i + 1);
        size_t nested = text.find('[', i + 1);
        if (j == std::string_view::npos || (nested != std::string_view::npos && nested < j) ||
            !tag(text.substr(i + 1, j - i - 1))) {
            buf += '[';
            ++i;
            continue;
        }
        i = j + 1;
    }
    // Writes out the text after the last tag; a tag left open simply holds to the end.
    flush();
    return out;
}

RichTextLabel::RichTextLabel(std::string text, std::string name) : Control(std::move(name)), _text(std::move(text)) {
    set_mouse_filter(MouseFilter::IGNORE);
}

void RichTextLabel::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    queue_redraw();
    update_minimum_size();
}

void RichTextLabel::set_bbcode_enabled(bool on) {
    _bbcode = on;
    queue_redraw();
    update_minimum_size();
}

void RichTextLabel::set_fit_content(bool on) {
    _fit = on;
    update_minimum_size();
}

// Translates before parsing, so tags inside a translation work. The colour passed is irrelevant,
// as only the text is kept.
std::string RichTextLabel::get_parsed_text() const {
    std::string shown = atr(_text);
    if (!_bbcode) return shown;
    std::string out;
    for (const Span& s : parse(shown, Color::WHITE)) out += s.text;
    return out;
}

Rect2 RichTextLabel::area() const {
    Rect2 all{{}, size()};
    if (StyleBoxRef box = get_theme_stylebox("normal")) return box->content_rect(all);
    return all;
}

// Without a bold font this gives the normal one, and span_width and _draw imitate the weight.
FontRef RichTextLabel::font_for(bool bold) const {
    if (bold && has_theme_item(ThemeKind::FONT, "bold_font")) return get_theme_font("bold_font");
    return get_theme_font("normal_font");
}

int RichTextLabel::size_for(const Span& s) const {
    return s.font_size > 0 ? s.font_size : get_theme_font_size("normal_font_size");
}

double RichTextLabel::span_width(const Span& s, std::string_view text) const {
    TextStyle st;
    st.size = size_for(s);
    double w = measure_width(*font_for(s.bold), text, st);
    // Faux bold is one pixel wider.
    if (s.bold && !has_theme_item(ThemeKind::FONT, "bold_font") && w > 0) w += 1;
    return w;
}

// Rebuilds when the key differs from the last one, so setters need not clear the cache. The
// returned reference shows the new lines after a rebuild, so do not hold pieces of it across a
// change.
const std::vector<RichTextLabel::Line>& RichTextLabel::layout() const {
    Color base = has_theme_item(ThemeKind::COLOR, "default_color") ? get_theme_color("default_color") : Color::WHITE;
    std::string shown = atr(_text);
    double width = area().size.x;
    FontRef nf = get_theme_font("normal_font");
    int nsize = get_theme_font_size("normal_font_size");
    std::string key = std::to_string(reinterpret_cast<uintptr_t>(nf.get())) + '|' + std::to_string(nsize) + '|' +
                      std::to_string(width) + '|' + base.to_hex() + '|' + (_bbcode ? "1" : "0") + shown;
    if (key == _key) return _lines;
    _key = std::move(key);

    std::vector<Span> spans;
    if (_bbcode) {
        spans = parse(shown, base);
    } else {
        Span s;
        s.color = base;
        s.text = shown;
        spans.push_back(s);
    }

    // Starts with one line so that lines.back() is valid throughout; an empty text still yields
    // one line.
    std::vector<Line> lines(1);
    auto line_metrics = [&](Line& l, const Span& s) {
        TextMetrics m = font_for(s.bold)->measure("Ag", size_for(s));
        l.ascent = std::max(l.ascent, m.ascent);
        l.height = std::max(l.height, m.ascent + m.descent);
    };
    // The first piece decides the alignment, so a [center] that opens in the middle of a line does
    // not move that line.
    auto place = [&](const Span& style, std::string_view text, double w) {
        Line& l = lines.back();
        if (l.pieces.empty()) l.align = style.align;
        Piece p;
        p.span = style;
        p.span.text = std::string(text);
        p.x = l.width;
        p.width = w;
        l.width += w;
        line_metrics(l, style);
        l.pieces.push_back(std::move(p));
    };
    // Relies on each space being a piece of its own, so neighbouring pieces may be merged only
    // after this. Spaces left at the end would push centred and right-aligned lines to the left.
    auto trim_trailing_space = [&](Line& l) {
        while (!l.pieces.empty() && l.pieces.back().span.text == " ") {
            l.width -= l.pieces.back().width;
            l.pieces.pop_back();
        }
    };
    auto new_line = [&](const Span& style) {
        trim_trailing_space(lines.back());
        // A line without pieces takes its height from the style at the break, so blank lines keep
        // their room.
        if (lines.back().height == 0) line_metrics(lines.back(), style);
        lines.emplace_back();
    };
    for (const Span& s : spans) {
        size_t i = 0;
        const std::string& t = s.text;
        while (i < t.size()) {
            if (t[i] == '\n') {
                new_line(s);
                ++i;
                continue;
            }
            if (t[i] == ' ') {
                // Spaces at the start of a line are dropped, also after a line break in the text.
                if (!lines.back().pieces.empty()) place(s, " ", span_width(s, " "));
                ++i;
                continue;
            }
            size_t j = t.find_first_of(" \n", i);
            if (j == std::string::npos) j = t.size();
            std::string_view word(t.data() + i, j - i);
            i = j;
            double w = span_width(s, word);
            Line& l = lines.back();
            double used = l.width;
            for (auto it = l.pieces.rbegin(); it != l.pieces.rend() && it->span.text == " "; ++it) used -= it->width;
            // A word glued to the previous run (no space between) stays with it when it can.
            if (used + w > width && used > 0 && width > 0) {
                new_line(s);
            }
            // A width of zero or less turns breaking off. Otherwise each part grows until one more
            // character would pass the width: 8 characters 10 wide in a width of 35 give 3, 3 and
            // 2. A part holds at least one character, so even a width below one character ends the
            // loop.
            if (w > width && width > 0) {
                // Longer than a line: break between characters.
                std::u32string cps = decode_utf8(word);
                std::u32string part;
                for (char32_t cp : cps) {
                    std::u32string next = part + cp;
                    if (!part.empty() && lines.back().width + span_width(s, encode_utf8(next)) > width) {
                        place(s, encode_utf8(part), span_width(s, encode_utf8(part)));
                        new_line(s);
                        part = std::u32string(1, cp);
                    } else {
                        part = std::move(next);
                    }
                }
                if (!part.empty()) place(s, encode_utf8(part), span_width(s, encode_utf8(part)));
                continue;
            }
            place(s, word, w);
        }
    }
    trim_trailing_space(lines.back());
    for (Line& l : lines) {
        // Applies to an empty last line, as in a text that ends with a line break; it gets the
        // theme's normal metrics.
        if (l.height == 0) {
            Span s;
            line_metrics(l, s);
        }
        // Neighbouring pieces of one look draw as one run.
        std::vector<Piece> merged;
        for (Piece& p : l.pieces) {
            if (!merged.empty()) {
                // Both texts are cleared so that only the look is compared. Widths are added, not
                // measured again, which keeps the line's width as laid out.
                Span a = merged.back().span, b = p.span;
                a.text.clear();
                b.text.clear();
                if (a == b) {
                    merged.back().span.text += p.span.text;
                    merged.back().width += p.width;
                    continue;
                }
            }
            merged.push_back(std::move(p));
        }
        l.pieces = std::move(merged);
    }
    _lines = std::move(lines);
    return _lines;
}

std::vector<std::vector<RichTextLabel::Span>> RichTextLabel::lines() const {
    std::vector<std::vector<Span>> out;
    for (const Line& l : layout()) {
        std::vector<Span> row;
        for (const Piece& p : l.pieces) row.push_back(p.span);
        out.push_back(std::move(row));
    }
    return out;
}

// The text adds height only, for lines wrapped at the current width: 3 lines of 20 with separation
// 4 need 60 + 8 = 68.
Vec2 RichTextLabel::_get_minimum_size() const {
    Vec2 m;
    if (_fit) {
        const auto& ls = layout();
        int sep = get_theme_constant("line_separation");
        for (const Line& l : ls) m.y += l.height;
        m.y += sep * std::max(0, static_cast<int>(ls.size()) - 1);
    }
    if (StyleBoxRef box = get_theme_stylebox("normal")) m += box->minimum_size();
    return m;
}

void RichTextLabel::_draw(DrawList& list) {
    if (StyleBoxRef box = get_theme_stylebox("normal")) box->draw(list, {{}, size()});
    Rect2 a = area();
    int sep = get_theme_constant("line_separation");
    int theme_outline = get_theme_constant("outline_size");
    Color outline_color = get_theme_color("font_outline_color");
    bool real_bold = has_theme_item(ThemeKind::FONT, "bold_font");
    TextCache& cache = context()->text_cache();
    double y = a.position.y;
    for (const Line& l : layout()) {
        double x = a.position.x;
        if (l.align == HAlign::CENTER) x += std::floor((a.size.x - l.width) * 0.5);
        if (l.align == HAlign::RIGHT) x += a.size.x - l.width;
        for (const Piece& p : l.pieces) {
            TextDrawStyle st;
            st.size = size_for(p.span);
            st.color = p.span.color;
            // A negative size means the theme's; 0 from a tag is a real value and switches the
            // outline off for that run.
            st.outline_size = p.span.outline_size >= 0 ? p.span.outline_size : theme_outline;
            st.outline_color = outline_color;
            FontRef f = font_for(p.span.bold);
            // All pieces share the line's largest ascent, so different sizes stand on one
            // baseline.
            Vec2 pen{x + p.x, y + l.ascent};
            draw_text(list, cache, *f, pen, p.span.text, st);
            // Imitates bold by drawing again one pixel to the right, the pixel that span_width
            // adds.
            if (p.span.bold && !real_bold) draw_text(list, cache, *f, pen + Vec2{1, 0}, p.span.text, st);
        }
        y += l.height + sep;
    }
}

}  // namespace fw
