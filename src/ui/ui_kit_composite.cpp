// The factories that assemble several widgets: cards, notices, dialogs,
// list rows and store tiles.

#include <cmath>

#include "engine/scene/tween.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

using Tk = UiTokens;

// The texture's own size is ignored, so the square minimum of `side` alone sets the space the icon
// asks for. The shrink flags keep a larger container cell from stretching it, and the picture
// keeps its proportions inside the square.
std::unique_ptr<TextureRect> icon_rect(TextureRef tex, double side) {
    auto pic = std::make_unique<TextureRect>(std::move(tex), "Icon");
    pic->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    pic->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    pic->set_custom_minimum_size({side, side});
    pic->set_size_flags_horizontal(SIZE_SHRINK_CENTER);
    pic->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    return pic;
}

double alpha_of(const CanvasItem& item) {
    return item.modulate().a;
}
// Replaces only the alpha of the modulate, so a tint already set on the item survives a fade.
void set_alpha(CanvasItem& item, double a) {
    item.set_modulate(item.modulate().with_alpha(a));
}

}  // namespace

// Every part of the stack is optional: an empty rarity drops the badge and turns the title to
// plain INK, and a null icon or an empty string adds no child. The caller owns the returned card
// until it is given a parent.
std::unique_ptr<PanelContainer> UiKit::rarity_card(std::string_view rarity, std::string title, std::string body,
                                                   TextureRef icon) const {
    auto c = card(rarity);
    c->set_name("RarityCard");
    auto stack = vbox(Tk::SPACE_1);
    const Color tone = rarity.empty() ? Tk::INK : Tk::rarity(rarity);
    if (!rarity.empty()) {
        const std::string name = capitalized_first(rarity);
        // For "epic" this looks up the key "rarity_epic" and shows "Epic" when there is no
        // translation.
        stack->add_child(badge(tr_or("rarity_" + std::string(rarity), name), Tk::rarity(rarity)));
    }
    if (icon) stack->add_child(icon_rect(std::move(icon), 32.0));
    if (!title.empty()) stack->add_child(heading(std::move(title), Tk::TYPE_LABEL, tone));
    if (!body.empty()) stack->add_child(wrap(std::move(body), Tk::TYPE_BODY));
    c->add_child(std::move(stack));
    return c;
}

// The host owns the toast and the toast removes itself, so the returned pointer is good only until
// the tween's last step. It is null when the host did not take the child.
PanelContainer* UiKit::toast(Node& host, std::string text, std::string_view kind) const {
    auto p = panel("ToastPanel");
    p->set_name("Toast");
    p->set_mouse_filter(MouseFilter::IGNORE);
    // Half way to white: a channel of 0.2 becomes 0.6, which keeps the hue of the kind but pales
    // it.
    const Color tint = toast_color(kind).lerp(Color::WHITE, 0.5);
    p->add_theme_stylebox_override("panel", tinted("toast", 8, 12, tint));
    auto l = label(std::move(text), Tk::TYPE_BODY, Tk::INK, HAlign::CENTER);
    l->set_mouse_filter(MouseFilter::IGNORE);
    p->add_child(std::move(l));
    // Bottom centre, lifted off the edge; it grows sideways both ways and upwards.
    p->set_anchors_preset(LayoutPreset::CENTER_BOTTOM);
    // Left equals right and top equals bottom, so the offsets describe a single point above the
    // edge. The content's minimum size then gives the panel its extent, in the grow directions set
    // below.
    p->set_offset(Side::LEFT, 0.0);
    p->set_offset(Side::RIGHT, 0.0);
    p->set_offset(Side::TOP, -TOAST_MARGIN);
    p->set_offset(Side::BOTTOM, -TOAST_MARGIN);
    p->set_grow_horizontal(GrowDirection::BOTH);
    p->set_grow_vertical(GrowDirection::BEGIN);
    PanelContainer* raw = host.add_child(std::move(p));
    if (!raw) return nullptr;
    // The callback may run after this method has returned, so it holds the address of the kit's
    // tokens. The kit must therefore outlive the wait for the tree.
    const UiTokens* tokens = &_tokens;
    when_in_tree(*raw, [raw, tokens] {
        std::shared_ptr<Tween> t = raw->create_tween();
        // Lets the toast run out in real time even while the game is paused or slowed.
        t->set_pause_mode(TweenPauseMode::PROCESS).set_ignore_time_scale(true);
        // The hold is for reading, so it stays under reduced motion too.
        t->tween_interval(Tk::MOTION_TOAST);
        // Read when the toast enters the tree. A duration of zero leaves the fade out, and the
        // toast goes straight from the hold to its removal.
        const double fade = tokens->dur(Tk::MOTION_SLOW);
        if (fade > 0.0)
            t->tween_property<double>([raw](const double& a) { set_alpha(*raw, a); }, alpha_of(*raw), 0.0, fade);
        t->tween_callback([raw] { raw->queue_free(); });
    });
    return raw;
}

// Takes over the body and the buttons and hands the finished dialog to the host. The returned
// pointer is null if the host did not take it, and must not be used once a button has closed the
// dialog.
Control* UiKit::modal(Node& host, std::string title, std::unique_ptr<Control> body,
                      std::vector<std::unique_ptr<Button>> buttons) const {
    auto root = std::make_unique<Control>("Modal");
    root->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // The root alone stops the mouse for the area around the frame; the scrim and the centring
    // container ignore it, being there for looks and layout.
    root->set_mouse_filter(MouseFilter::STOP);

    auto scrim = std::make_unique<ColorRect>(Tk::SCRIM, "Scrim");
    scrim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    scrim->set_mouse_filter(MouseFilter::IGNORE);
    root->add_child(std::move(scrim));

    auto center = std::make_unique<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto frame = ds_panel();
    // Only the width has a floor; the height follows the content.
    frame->set_custom_minimum_size({MODAL_MIN_WIDTH, 0.0});
    auto stack = vbox(Tk::SPACE_3);
    stack->add_child(heading(std::move(title), Tk::TYPE_TITLE, Tk::ACCENT));
    if (body) stack->add_child(std::move(body));
    // Taken before the root is moved into the host. The move passes on ownership and leaves the
    // object where it is, so the buttons' callbacks can use this pointer.
    Control* raw_root = root.get();
    if (!buttons.empty()) {
        auto row = hbox(Tk::SPACE_2);
        row->set_name("Buttons");
        row->set_alignment(BoxAlignment::END);
        for (std::unique_ptr<Button>& b : buttons) {
            // Null entries are skipped, so a caller may leave a slot empty for a button that does
            // not apply.
            if (!b) continue;
            // Connected after the button's own callback, so that runs first.
            b->pressed.connect(b.get(), [raw_root] {
                // The removal is only queued, so hiding takes the dialog off the screen at once.
                raw_root->hide();
                raw_root->queue_free();
            });
            row->add_child(std::move(b));
        }
        stack->add_child(std::move(row));
    }
    frame->add_child(std::move(stack));
    PanelContainer* raw_frame = center->add_child(std::move(frame));
    root->add_child(std::move(center));

    Control* placed = host.add_child(std::move(root));
    if (!placed) return nullptr;
    if (!_tokens.reduced()) {
        // Must come before the callback is registered: if the frame is in the tree already and the
        // callback runs at once, its value must not be overwritten by this zero.
        set_alpha(*raw_frame, 0.0);
        const UiTokens* tokens = &_tokens;
        when_in_tree(*raw_frame, [raw_frame, tokens] {
            // Motion may have been switched off since the dialog was made.
            if (tokens->reduced()) {
                // The frame is already transparent at this point; returning without this would
                // leave an invisible dialog over the screen.
                set_alpha(*raw_frame, 1.0);
                return;
            }
            std::shared_ptr<Tween> t = raw_frame->create_tween();
            t->set_pause_mode(TweenPauseMode::PROCESS).set_ignore_time_scale(true);
            t->tween_property<double>([raw_frame](const double& a) { set_alpha(*raw_frame, a); }, 0.0, 1.0,
                                      Tk::MOTION_BASE);
        });
    }
    return placed;
}

// Lays out icon, texts and `right` from left to right. Without a callback no hit button is made
// and `row->hit` is left as the row's constructor set it, so callers must check it before use.
std::unique_ptr<ListRow> UiKit::list_row(std::string title, std::string subtitle, std::unique_ptr<Control> right,
                                         std::function<void()> cb, bool selected, TextureRef icon) const {
    auto row = std::make_unique<ListRow>();
    row->set_theme_type_variation(selected ? "RowSelected" : "RowPanel");
    row->set_custom_minimum_size({0.0, static_cast<double>(Tk::TOUCH_MIN)});
    auto line = hbox(Tk::SPACE_2);
    line->set_mouse_filter(MouseFilter::IGNORE);
    if (icon) line->add_child(icon_rect(std::move(icon), 32.0));
    auto texts = vbox(0);
    // The texts take the spare width, which pushes `right` to the far edge of the row.
    texts->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    texts->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    auto t = label(std::move(title), Tk::TYPE_BODY, Tk::INK);
    t->set_name("Title");
    texts->add_child(std::move(t));
    if (!subtitle.empty()) {
        auto s = label(std::move(subtitle), Tk::TYPE_BODY, Tk::INK_DIM);
        s->set_name("Subtitle");
        texts->add_child(std::move(s));
    }
    line->add_child(std::move(texts));
    if (right) {
        right->set_size_flags_vertical(SIZE_SHRINK_CENTER);
        line->add_child(std::move(right));
    }
    row->add_child(std::move(line));
    if (cb) {
        auto hit = std::make_unique<Button>("", "Hit");
        hit->set_flat(true);
        // The hit button is kept out of keyboard focus; it only gives the row a press to react to.
        hit->set_focus_mode(FocusMode::NONE);
        hit->pressed.connect(hit.get(), [cb = std::move(cb)] { cb(); });
        row->hit = row->add_child(std::move(hit));
    }
    return row;
}

std::unique_ptr<PanelContainer> UiKit::store_tile(std::string title, TextureRef icon, double price,
                                                  std::string_view currency, std::string_view rarity,
                                                  std::function<void()> cb, std::string tag) const {
    auto c = card(rarity);
    c->set_name("StoreTile");
    c->set_custom_minimum_size(STORE_TILE_MIN);
    auto stack = vbox(Tk::SPACE_1);
    stack->set_alignment(BoxAlignment::CENTER);

    // The row is added even without a tag. Its spacer comes first, so a badge ends up at the right
    // edge.
    auto top = hbox(Tk::SPACE_1);
    top->set_name("Top");
    top->add_child(spacer());
    if (!tag.empty()) top->add_child(badge(std::move(tag), Tk::PETAL));
    stack->add_child(std::move(top));

    if (icon) stack->add_child(icon_rect(std::move(icon), 48.0));
    auto name = wrap(std::move(title), Tk::TYPE_BODY, Tk::rarity(rarity), HAlign::CENTER);
    name->set_name("Title");
    stack->add_child(std::move(name));

    // Only the exact string "gem" picks the gem icon; any other currency, an empty one included,
    // shows gold. The button carries the callback, so the rest of the tile does not trigger a
    // purchase.
    auto buy =
        btn(fmt_num(price), std::move(cb), "primary", _ui.ui_texture(currency == "gem" ? "icon_gem" : "icon_gold"));
    buy->set_name("Buy");
    stack->add_child(std::move(buy));
    c->add_child(std::move(stack));
    return c;
}

}  // namespace fw
