#pragma once
// Text fields: LineEdit (one line, submitted with Enter) and TextEdit
// (several lines, Enter breaks the line).
//
// Typing arrives as text events (InputEvent::text, SDL_TEXTINPUT) while the
// field has the focus and is editable; key events only edit and move:
// Backspace, Delete, Left, Right, Home, End (and Up, Down in a TextEdit).
// While focused, a field keeps every key to itself (so a button shortcut
// does not fire while the player types) except Up and Down of a LineEdit,
// Tab and Escape, which go on to focus navigation and the screen.
// Control characters in typed text are dropped (a LineEdit also drops line
// breaks). The maximum length counts code points; typing beyond it keeps
// what fits and reports the rest (text_change_rejected).
//
// A press with the pointer puts the caret at the nearest character. Text
// wider than the field scrolls so the caret stays in view: only the
// characters that fit are drawn, so nothing spills over the frame.
//
// Theme items [LineEdit] / [TextEdit]: styleboxes normal, focus (drawn
// instead of normal while focused), read_only; colours font_color,
// font_placeholder_color (font_color at 60 % when unset),
// font_uneditable_color, caret_color (font_color when unset); constants
// minimum_character_width (the width of that many "M"s, 4 when unset),
// caret_width (1 when unset), line_spacing (TextEdit); font, font_size.

#include <string>
#include <string_view>

#include "engine/signal/signal.hpp"
#include "engine/ui/control.hpp"

namespace fw {

// What both fields share: text as code points, caret, placeholder, length.
class TextField : public Control {
public:
    explicit TextField(std::string name);

    std::string text() const;
    // Cut to the maximum length; the caret moves to the end. Emits nothing.
    void set_text(std::string_view text);
    const std::string& placeholder_text() const { return _placeholder; }
    void set_placeholder_text(std::string text);
    // In code points; 0 for no limit. Shortens a longer text at once.
    int max_length() const { return _max_length; }
    void set_max_length(int n);
    bool editable() const { return _editable; }
    void set_editable(bool on);
    // Caret as a code point index, 0 .. length.
    int caret_column() const { return _caret; }
    void set_caret_column(int c);
    int length() const { return static_cast<int>(_cps.size()); }

    // Inserts at the caret as if typed (drops what the field cannot hold);
    // emits text_changed when something went in.
    void insert_text_at_caret(std::string_view utf8);
    void delete_char_before_caret();
    void delete_char_at_caret();
    void clear();

    Signal<const std::string&> text_changed;
    // The part of typed text that did not fit under the maximum length.
    Signal<const std::string&> text_change_rejected;

protected:
    void _gui_input(InputEvent& event) override;
    void _focus_changed(bool focused) override;
    void _draw_frame(DrawList& list) const;
    Rect2 _text_area() const;
    Color _text_color() const;
    Color _placeholder_color() const;
    int _line_height() const;
    double _char_width_min() const;
    // Typing rules of the kind: whether a code point may go in.
    virtual bool _accepts(char32_t cp) const = 0;
    // Keys of the kind (Enter, Up, Down); true when taken.
    virtual bool _key(const KeyInput& key) = 0;
    // The caret for a press at a local point.
    virtual int _caret_at(Vec2 local) const = 0;
    // Keys that go on unhandled even while the field has the focus.
    virtual bool _passes(const KeyInput& key) const;
    void _changed();

    std::u32string _cps;
    int _caret = 0;

private:
    std::string _placeholder;
    int _max_length = 0;
    bool _editable = true;
};

class LineEdit : public TextField {
public:
    explicit LineEdit(std::string text = {}, std::string name = "LineEdit");

    // Shown in place of each character (the text itself is kept).
    bool secret() const { return _secret; }
    void set_secret(bool on);
    const std::string& secret_character() const { return _secret_char; }
    void set_secret_character(std::string c);
    // The text as drawn: the secret characters when secret.
    std::string display_text() const;
    // The code points [first, last) drawn for the current width and caret.
    std::pair<int, int> visible_range() const;

    Signal<const std::string&> text_submitted;

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"LineEdit"}; }
    void _draw(DrawList& list) override;
    bool _accepts(char32_t cp) const override;
    bool _key(const KeyInput& key) override;
    int _caret_at(Vec2 local) const override;
    bool _passes(const KeyInput& key) const override;

private:
    std::u32string shown() const;
    double prefix_width(const std::u32string& s, int first, int n) const;

    bool _secret = false;
    std::string _secret_char = "*";
    mutable int _scroll = 0;  // first code point drawn
};

class TextEdit : public TextField {
public:
    explicit TextEdit(std::string text = {}, std::string name = "TextEdit");

    int line_count() const;
    // The caret's line and column (code points into that line).
    int caret_line() const;
    int caret_column_in_line() const;
    // Lines shown at least (the minimum height), 1 or more.
    int visible_lines_min() const { return _min_lines; }
    void set_visible_lines_min(int n);

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"TextEdit"}; }
    void _draw(DrawList& list) override;
    bool _accepts(char32_t cp) const override;
    bool _key(const KeyInput& key) override;
    int _caret_at(Vec2 local) const override;

private:
    // Start index of each line in _cps.
    std::vector<int> line_starts() const;
    int line_end(const std::vector<int>& starts, int line) const;
    int column_at_x(int line_start, int line_end, double x) const;

    int _min_lines = 3;
    mutable int _first_line = 0;
};

}  // namespace fw
