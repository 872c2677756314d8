#pragma once
// Label: text in a rectangle, with alignment, wrapping, trimming and a line
// limit. The text is shown translated when auto-translate is on and the
// context has a table (so a translation key can be the text).
//
// Wrapping: WORD breaks at spaces and lets a word longer than the width
// overflow; WORD_SMART also breaks such a word between characters;
// ARBITRARY breaks anywhere. Line breaks in the text always start a line.
// Trimming (without wrapping, or on the last visible line when a line limit
// hides text): TRIM_CHAR cuts at the width, TRIM_ELLIPSIS cuts and ends with
// an ellipsis. Trimming or clipping labels need no width of their own.
//
// Theme items [Label]: font, font_size; colours font_color,
// font_outline_color, font_shadow_color; constants outline_size,
// shadow_offset_x, shadow_offset_y, line_spacing; stylebox normal.

#include <string>
#include <vector>

#include "engine/render/text_cache.hpp"
#include "engine/ui/control.hpp"

namespace fw {

enum class HAlign : uint8_t { LEFT, CENTER, RIGHT };
enum class VAlign : uint8_t { TOP, CENTER, BOTTOM };
enum class AutowrapMode : uint8_t { OFF, ARBITRARY, WORD, WORD_SMART };
enum class OverrunBehavior : uint8_t { NO_TRIMMING, TRIM_CHAR, TRIM_ELLIPSIS };

class Label : public Control {
public:
    explicit Label(std::string text = {}, std::string name = "Label");

    const std::string& text() const { return _text; }
    void set_text(std::string text);
    // The text as shown: translated, upper-cased when asked.
    std::string display_text() const;

    HAlign horizontal_alignment() const { return _halign; }
    void set_horizontal_alignment(HAlign a);
    VAlign vertical_alignment() const { return _valign; }
    void set_vertical_alignment(VAlign a);
    AutowrapMode autowrap_mode() const { return _wrap; }
    void set_autowrap_mode(AutowrapMode m);
    OverrunBehavior text_overrun_behavior() const { return _overrun; }
    void set_text_overrun_behavior(OverrunBehavior b);
    // Lines shown at most; -1 for all.
    int max_lines_visible() const { return _max_lines; }
    void set_max_lines_visible(int lines);
    bool clip_text() const { return _clip; }
    void set_clip_text(bool on);
    bool uppercase() const { return _upper; }
    void set_uppercase(bool on);

    // --- Measurements for the current size, font and text -------------------------
    // The lines as they are drawn (wrapped, limited, trimmed).
    std::vector<std::string> visible_lines() const;
    // Lines before the limit.
    int line_count() const;
    // Font ascent + descent.
    int line_height() const;

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"Label"}; }
    void _draw(DrawList& list) override;
    void _resized() override;
    void _theme_changed() override;

private:
    struct Layout {
        std::vector<std::string> all;      // wrapped lines
        std::vector<std::string> visible;  // limited and trimmed
        int line_h = 0;
        int spacing = 0;
        double widest = 0;  // widest unwrapped line
    };
    const Layout& layout() const;
    Rect2 text_area() const;
    // display_text, kept until the text, the case or the translations change.
    const std::string& shown_text() const;

    std::string _text;
    HAlign _halign = HAlign::LEFT;
    VAlign _valign = VAlign::TOP;
    AutowrapMode _wrap = AutowrapMode::OFF;
    OverrunBehavior _overrun = OverrunBehavior::NO_TRIMMING;
    int _max_lines = -1;
    bool _clip = false;
    bool _upper = false;

    mutable Layout _layout;
    // What the layout was made for.
    struct LayoutKey {
        const Font* font = nullptr;
        int size = 0;
        int spacing = 0;
        double width = -1.0;
        AutowrapMode wrap = AutowrapMode::OFF;
        OverrunBehavior overrun = OverrunBehavior::NO_TRIMMING;
        int max_lines = -1;
        friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
    };
    mutable LayoutKey _layout_for;
    mutable bool _layout_ok = false;
    mutable std::string _layout_text;
    // shown_text and what it was made from.
    mutable std::string _shown;
    mutable std::string _shown_src;
    mutable bool _shown_ok = false;
    mutable bool _shown_upper = false;
    mutable const Translations* _shown_tr = nullptr;
    mutable uint64_t _shown_tr_version = 0;
};

// Splits text into lines no wider than width (in the font at size). Exposed
// for other text controls that wrap alike.
std::vector<std::string> wrap_text(const Font& font, int size, std::string_view text, double width, AutowrapMode mode);
// The longest start of text that fits in width, with the ellipsis ("…", or
// "..." when the font lacks it) when `ellipsis` is set.
std::string trim_text(const Font& font, int size, std::string_view text, double width, bool ellipsis);

}  // namespace fw
