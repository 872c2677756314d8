/*
 * Edits text as code points with a caret index, turns key, text and pointer events into edits, and
 * draws the visible part. _gui_input handles what both kinds share and leaves the rest to the
 * kind's _key, _accepts and _caret_at. Typed edits end in _changed, which redraws and emits. Each
 * kind keeps its scroll position between calls, shared by drawing and hit testing, so that a press
 * lands on the character seen there.
 */
#include "engine/ui/line_edit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/text_cache.hpp"
#include "engine/render/utf8.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

namespace {

// Measures the run as one string instead of adding up single characters. A count of zero or less
// gives 0; otherwise first must not lie past the end of cps, since substr throws there.
double width_of(const Font& font, int size, const std::u32string& cps, int first, int n) {
    if (n <= 0) return 0.0;
    TextStyle st;
    st.size = size;
    return measure_width(
        font, encode_utf8(std::u32string_view(cps).substr(static_cast<size_t>(first), static_cast<size_t>(n))), st);
}

// The ascent comes from a fixed sample, not from s, so the baseline stays put whatever letters are
// typed: top 10 and ascent 12 give 22.
void draw_line(Control& c, DrawList& list, const Font& font, int fs, Vec2 top_left, const std::string& s,
               const Color& color) {
    if (s.empty()) return;
    TextDrawStyle st;
    st.size = fs;
    st.color = color;
    TextMetrics m = font.measure("Ag", fs);
    draw_text(list, c.context()->text_cache(), font, {top_left.x, top_left.y + m.ascent}, s, st);
}

}  // namespace

// --- TextField ----------------------------------------------------------------------------

TextField::TextField(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::ALL);
    set_mouse_filter(MouseFilter::STOP);
}

std::string TextField::text() const {
    return encode_utf8(_cps);
}

// Filters before cutting, so dropped characters do not use up the maximum length. It updates the
// field itself instead of calling _changed, which would emit.
void TextField::set_text(std::string_view text) {
    std::u32string cps;
    for (char32_t cp : decode_utf8(text)) {
        if (_accepts(cp)) cps.push_back(cp);
    }
    if (_max_length > 0 && static_cast<int>(cps.size()) > _max_length) cps.resize(static_cast<size_t>(_max_length));
    _cps = std::move(cps);
    _caret = length();
    queue_redraw();
    update_minimum_size();
}

void TextField::set_placeholder_text(std::string text) {
    _placeholder = std::move(text);
    queue_redraw();
}

// A negative n counts as no limit. The caret is pulled in before _changed emits, so handlers see a
// valid index: 8 characters, caret 7 and n 5 leave the caret at 5.
void TextField::set_max_length(int n) {
    _max_length = std::max(0, n);
    if (_max_length > 0 && length() > _max_length) {
        _cps.resize(static_cast<size_t>(_max_length));
        _caret = std::min(_caret, length());
        _changed();
    }
}

void TextField::set_editable(bool on) {
    _editable = on;
    queue_redraw();
}

void TextField::set_caret_column(int c) {
    _caret = std::clamp(c, 0, length());
    queue_redraw();
}

// The signal comes last because a handler may destroy the field; nothing here touches the object
// afterwards.
void TextField::_changed() {
    queue_redraw();
    update_minimum_size();
    text_changed.emit(text());
}

// Characters the kind refuses vanish silently; only those cut for length are reported. With a
// maximum of 10, 8 present and "abcd" typed, room is 2: "ab" goes in and "cd" is rejected.
void TextField::insert_text_at_caret(std::string_view utf8) {
    std::u32string in;
    for (char32_t cp : decode_utf8(utf8)) {
        if (_accepts(cp)) in.push_back(cp);
    }
    std::u32string rejected;
    if (_max_length > 0) {
        int room = std::max(0, _max_length - length());
        if (static_cast<int>(in.size()) > room) {
            rejected = in.substr(static_cast<size_t>(room));
            in.resize(static_cast<size_t>(room));
        }
    }
    // Taken before _changed, whose handlers may destroy the field, and asked before the second
    // signal.
    WeakRef<TextField> self(this);
    if (!in.empty()) {
        _cps.insert(static_cast<size_t>(_caret), in);
        _caret += static_cast<int>(in.size());
        _changed();
    }
    if (!rejected.empty() && self.alive()) text_change_rejected.emit(encode_utf8(rejected));
}

void TextField::delete_char_before_caret() {
    if (_caret <= 0) return;
    _cps.erase(static_cast<size_t>(_caret - 1), 1);
    --_caret;
    _changed();
}

void TextField::delete_char_at_caret() {
    if (_caret >= length()) return;
    _cps.erase(static_cast<size_t>(_caret), 1);
    _changed();
}

void TextField::clear() {
    if (_cps.empty()) return;
    _cps.clear();
    _caret = 0;
    _changed();
}

bool TextField::_passes(const KeyInput& key) const {
    return key.keycode == Key::TAB || key.keycode == Key::ESCAPE;
}

// Pointer events come before the focus test, so a press places the caret even in a field without
// the focus. Key releases are taken as well as presses, because the event is marked handled before
// the pressed test.
void TextField::_gui_input(InputEvent& event) {
    if (auto* mb = event.get<MouseButtonInput>()) {
        if (mb->button == MouseButton::LEFT && mb->pressed) set_caret_column(_caret_at(mb->position));
        event.set_handled();
        return;
    }
    if (auto* t = event.get<TouchInput>()) {
        if (t->pressed) set_caret_column(_caret_at(t->position));
        event.set_handled();
        return;
    }
    if (!has_focus()) return;
    if (auto* t = event.get<TextInput>()) {
        if (_editable) insert_text_at_caret(t->text);
        event.set_handled();
        return;
    }
    auto* k = event.get<KeyInput>();
    if (!k || _passes(*k)) return;
    event.set_handled();
    if (!k->pressed) return;
    // These keys return here, so _key does not see them. The caret also moves in a read-only
    // field; only the deletions ask for _editable.
    switch (k->keycode) {
        case Key::LEFT:
            set_caret_column(_caret - 1);
            return;
        case Key::RIGHT:
            set_caret_column(_caret + 1);
            return;
        case Key::BACKSPACE:
            if (_editable) delete_char_before_caret();
            return;
        case Key::DELETE:
            if (_editable) delete_char_at_caret();
            return;
        default:
            break;
    }
    // Keys the kind does not use stay here too: letters arrive again as text.
    _key(*k);
}

void TextField::_focus_changed(bool /*focused*/) {
    queue_redraw();
}

// Read-only wins over focus, and a box the theme lacks falls through to the next choice, ending
// with normal.
void TextField::_draw_frame(DrawList& list) const {
    StyleBoxRef box;
    if (!_editable && has_theme_item(ThemeKind::STYLEBOX, "read_only"))
        box = get_theme_stylebox("read_only");
    else if (has_focus() && has_theme_item(ThemeKind::STYLEBOX, "focus"))
        box = get_theme_stylebox("focus");
    else
        box = get_theme_stylebox("normal");
    if (box) box->draw(list, {{}, size()});
}

// Uses the normal box whichever one _draw_frame picked, so text and caret do not shift when the
// focus changes.
Rect2 TextField::_text_area() const {
    Rect2 all{{}, size()};
    if (StyleBoxRef box = get_theme_stylebox("normal")) return box->content_rect(all);
    return all;
}

Color TextField::_text_color() const {
    if (!_editable && has_theme_item(ThemeKind::COLOR, "font_uneditable_color"))
        return get_theme_color("font_uneditable_color");
    return has_theme_item(ThemeKind::COLOR, "font_color") ? get_theme_color("font_color") : Color::WHITE;
}

Color TextField::_placeholder_color() const {
    if (has_theme_item(ThemeKind::COLOR, "font_placeholder_color")) return get_theme_color("font_placeholder_color");
    // Starts from the current text colour, which may be the uneditable one; an alpha of 0.5
    // becomes 0.3.
    Color c = _text_color();
    c.a *= 0.6;
    return c;
}

int TextField::_line_height() const {
    TextMetrics m = get_theme_font("font")->measure("Ag", get_theme_font_size("font_size"));
    return m.ascent + m.descent;
}

double TextField::_char_width_min() const {
    int n = has_theme_item(ThemeKind::CONSTANT, "minimum_character_width")
                ? get_theme_constant("minimum_character_width")
                : 4;
    TextStyle st;
    st.size = get_theme_font_size("font_size");
    return n * measure_width(*get_theme_font("font"), "M", st);
}

// --- LineEdit ----------------------------------------------------------------------------

LineEdit::LineEdit(std::string text, std::string name) : TextField(std::move(name)) {
    // Called here and not in the TextField constructor, because set_text needs _accepts, which is
    // pure virtual until this class is under construction.
    set_text(text);
}

void LineEdit::set_secret(bool on) {
    _secret = on;
    queue_redraw();
}

// Keeps the first code point alone, with "*" for an empty string, so that shown() has a character
// to repeat.
void LineEdit::set_secret_character(std::string c) {
    std::u32string cps = decode_utf8(c);
    _secret_char = cps.empty() ? std::string("*") : encode_utf8(cps.substr(0, 1));
    queue_redraw();
}

// One secret character stands for each code point, so caret and scroll indices hold for this
// string and for _cps alike.
std::u32string LineEdit::shown() const {
    if (!_secret) return _cps;
    return std::u32string(_cps.size(), decode_utf8(_secret_char).front());
}

std::string LineEdit::display_text() const {
    return encode_utf8(shown());
}

// Line breaks and tabs lie below 32, so "ab\ncd" is stored as "abcd".
bool LineEdit::_accepts(char32_t cp) const {
    return cp >= 32 && cp != 127;
}

bool LineEdit::_passes(const KeyInput& key) const {
    return TextField::_passes(key) || key.keycode == Key::UP || key.keycode == Key::DOWN;
}

bool LineEdit::_key(const KeyInput& key) {
    switch (key.keycode) {
        case Key::HOME:
            set_caret_column(0);
            return true;
        case Key::END:
            set_caret_column(length());
            return true;
        case Key::ENTER:
        case Key::KP_ENTER: {
            std::string t = text();
            text_submitted.emit(t);
            return true;
        }
        default:
            return false;
    }
}

double LineEdit::prefix_width(const std::u32string& s, int first, int n) const {
    return width_of(*get_theme_font("font"), get_theme_font_size("font_size"), s, first, n);
}

// Settles _scroll from caret and width and stores it for the next call, although the method is
// const. With characters 10 wide, width 50, 12 characters and the caret at 9, the start moves from
// 0 to 4 and the range is 4 to 9. Cut to 6 characters with the caret at the end, the start goes
// back to 1.
std::pair<int, int> LineEdit::visible_range() const {
    std::u32string s = shown();
    int n = static_cast<int>(s.size());
    double w = _text_area().size.x;
    _scroll = std::clamp(_scroll, 0, n);
    if (_caret < _scroll) _scroll = _caret;
    // Move the start right until the caret fits.
    while (_scroll < _caret && prefix_width(s, _scroll, _caret - _scroll) > w) ++_scroll;
    // Use room left at the end to show more of the start.
    while (_scroll > 0 && prefix_width(s, _scroll - 1, n - _scroll + 1) <= w) --_scroll;
    int last = _scroll;
    while (last < n && prefix_width(s, _scroll, last + 1 - _scroll) <= w) ++last;
    return {_scroll, std::max(last, std::min(n, _caret))};
}

// Picks the nearest gap between drawn characters. With characters 10 wide, x 14 is 14, 4 and 6
// away from the first three gaps, so the second wins. The strict comparison leaves a tie with the
// left one.
int LineEdit::_caret_at(Vec2 local) const {
    auto [first, last] = visible_range();
    std::u32string s = shown();
    double x = local.x - _text_area().position.x;
    int best = first;
    double best_d = std::abs(x);
    for (int i = first + 1; i <= last; ++i) {
        double d = std::abs(prefix_width(s, first, i - first) - x);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

Vec2 LineEdit::_get_minimum_size() const {
    Vec2 m{_char_width_min(), static_cast<double>(_line_height())};
    if (StyleBoxRef box = get_theme_stylebox("normal")) m += box->minimum_size();
    return m;
}

void LineEdit::_draw(DrawList& list) {
    _draw_frame(list);
    Rect2 area = _text_area();
    FontRef font = get_theme_font("font");
    int fs = get_theme_font_size("font_size");
    // Floored to keep a whole offset: a height of 31 with a line of 20 gives 5, not 5.5.
    double y = area.position.y + std::floor((area.size.y - _line_height()) * 0.5);
    double caret_x = area.position.x;
    if (_cps.empty()) {
        std::string ph = atr(placeholder_text());
        if (!ph.empty()) {
            std::u32string p = decode_utf8(ph);
            int fit = 0;
            while (fit < static_cast<int>(p.size()) && width_of(*font, fs, p, 0, fit + 1) <= area.size.x) ++fit;
            draw_line(*this, list, *font, fs, {area.position.x, y}, encode_utf8(p.substr(0, static_cast<size_t>(fit))),
                      _placeholder_color());
        }
    } else {
        auto [first, last] = visible_range();
        std::u32string s = shown();
        std::string part =
            encode_utf8(std::u32string_view(s).substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
        draw_line(*this, list, *font, fs, {area.position.x, y}, part, _text_color());
        // Measured from first, where the drawn part begins; with an empty text the caret stays at
        // the left edge, before the placeholder.
        caret_x += width_of(*font, fs, s, first, _caret - first);
    }
    if (has_focus() && editable()) {
        Color cc = has_theme_item(ThemeKind::COLOR, "caret_color") ? get_theme_color("caret_color") : _text_color();
        int cw = has_theme_item(ThemeKind::CONSTANT, "caret_width") ? get_theme_constant("caret_width") : 1;
        list.rect(
            {{std::round(caret_x), y}, {static_cast<double>(std::max(1, cw)), static_cast<double>(_line_height())}},
            cc);
    }
}

// --- TextEdit ----------------------------------------------------------------------------

TextEdit::TextEdit(std::string text, std::string name) : TextField(std::move(name)) {
    set_text(text);
}

// A carriage return is dropped while the line feed stays, so "a\r\nb" is stored as "a\nb".
bool TextEdit::_accepts(char32_t cp) const {
    return cp == U'\n' || (cp >= 32 && cp != 127);
}

void TextEdit::set_visible_lines_min(int n) {
    _min_lines = std::max(1, n);
    update_minimum_size();
}

// Scans the text on each call, so no stored list can go stale after an edit. "ab\ncd" gives 0 and
// 3; "ab\n" does too, its last line being empty. An empty text gives 0, so there is always a first
// line.
std::vector<int> TextEdit::line_starts() const {
    std::vector<int> starts{0};
    for (int i = 0; i < length(); ++i) {
        if (_cps[static_cast<size_t>(i)] == U'\n') starts.push_back(i + 1);
    }
    return starts;
}

int TextEdit::line_end(const std::vector<int>& starts, int line) const {
    return line + 1 < static_cast<int>(starts.size()) ? starts[static_cast<size_t>(line) + 1] - 1 : length();
}

int TextEdit::line_count() const {
    return static_cast<int>(line_starts().size());
}

int TextEdit::caret_line() const {
    auto starts = line_starts();
    auto it = std::upper_bound(starts.begin(), starts.end(), _caret);
    return static_cast<int>(it - starts.begin()) - 1;
}

int TextEdit::caret_column_in_line() const {
    return _caret - line_starts()[static_cast<size_t>(caret_line())];
}

// Returns an index into the whole text, not a column, ready for set_caret_column. An empty line
// gives start.
int TextEdit::column_at_x(int start, int end, double x) const {
    FontRef font = get_theme_font("font");
    int fs = get_theme_font_size("font_size");
    int best = start;
    double best_d = std::abs(x);
    for (int i = start + 1; i <= end; ++i) {
        double d = std::abs(width_of(*font, fs, _cps, start, i - start) - x);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

bool TextEdit::_key(const KeyInput& key) {
    auto starts = line_starts();
    int line = caret_line();
    // Carries the caret's x over, not its column, as characters differ in width. The x is measured
    // anew on each move, so after a short line the caret goes on from there.
    auto move_line = [&](int to) {
        if (to < 0 || to >= static_cast<int>(starts.size())) return;
        FontRef font = get_theme_font("font");
        double x = width_of(*font, get_theme_font_size("font_size"), _cps, starts[static_cast<size_t>(line)],
                            _caret - starts[static_cast<size_t>(line)]);
        set_caret_column(column_at_x(starts[static_cast<size_t>(to)], line_end(starts, to), x));
    };
    switch (key.keycode) {
        case Key::UP:
            move_line(line - 1);
            return true;
        case Key::DOWN:
            move_line(line + 1);
            return true;
        case Key::HOME:
            set_caret_column(starts[static_cast<size_t>(line)]);
            return true;
        case Key::END:
            set_caret_column(line_end(starts, line));
            return true;
        case Key::ENTER:
        case Key::KP_ENTER:
            // Takes the typing path, so the maximum length and both signals apply to line breaks
            // too.
            if (editable()) insert_text_at_caret("\n");
            return true;
        default:
            return false;
    }
}

int TextEdit::_caret_at(Vec2 local) const {
    auto starts = line_starts();
    Rect2 area = _text_area();
    int lh = _line_height() + get_theme_constant("line_spacing");
    int line = _first_line + static_cast<int>(std::floor((local.y - area.position.y) / std::max(1, lh)));
    line = std::clamp(line, 0, static_cast<int>(starts.size()) - 1);
    return column_at_x(starts[static_cast<size_t>(line)], line_end(starts, line), local.x - area.position.x);
}

Vec2 TextEdit::_get_minimum_size() const {
    int lh = _line_height();
    int sp = get_theme_constant("line_spacing");
    // Spacing counts between lines only: 3 lines of 16 with spacing 4 need 48 + 8 = 56.
    Vec2 m{_char_width_min(), static_cast<double>(_min_lines * lh + (_min_lines - 1) * sp)};
    if (StyleBoxRef box = get_theme_stylebox("normal")) m += box->minimum_size();
    return m;
}

void TextEdit::_draw(DrawList& list) {
    _draw_frame(list);
    Rect2 area = _text_area();
    FontRef font = get_theme_font("font");
    int fs = get_theme_font_size("font_size");
    int lh = _line_height();
    int step = lh + get_theme_constant("line_spacing");
    // The last row needs no spacing below it, so one is added to the height: 56 with spacing 4 and
    // step 20 gives 60 / 20 = 3 rows, where 56 / 20 would give 2.
    int rows = std::max(1, static_cast<int>((area.size.y + get_theme_constant("line_spacing")) / std::max(1, step)));
    if (_cps.empty()) {
        std::string ph = atr(placeholder_text());
        draw_line(*this, list, *font, fs, area.position, ph, _placeholder_color());
    }
    auto starts = line_starts();
    int cl = caret_line();
    _first_line = std::clamp(_first_line, std::max(0, cl - rows + 1), cl);
    for (int r = 0; r < rows; ++r) {
        int line = _first_line + r;
        if (line >= static_cast<int>(starts.size())) break;
        int s = starts[static_cast<size_t>(line)];
        int e = line_end(starts, line);
        // Only the characters that fit the width.
        int fit = s;
        while (fit < e && width_of(*font, fs, _cps, s, fit + 1 - s) <= area.size.x) ++fit;
        std::string part =
            encode_utf8(std::u32string_view(_cps).substr(static_cast<size_t>(s), static_cast<size_t>(fit - s)));
        draw_line(*this, list, *font, fs, {area.position.x, area.position.y + r * step}, part, _text_color());
    }
    if (has_focus() && editable()) {
        int s = starts[static_cast<size_t>(cl)];
        // Lines are drawn from their first character, so a caret beyond the width is held at the
        // right edge.
        double x = area.position.x + std::min(area.size.x, width_of(*font, fs, _cps, s, _caret - s));
        Color cc = has_theme_item(ThemeKind::COLOR, "caret_color") ? get_theme_color("caret_color") : _text_color();
        list.rect({{std::round(x), area.position.y + (cl - _first_line) * step}, {1.0, static_cast<double>(lh)}}, cc);
    }
}

}  // namespace fw
