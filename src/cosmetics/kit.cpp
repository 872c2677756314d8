/*
 * Builds the node trees of the cosmetic menus and the garden scenery, and sends the player on to
 * other screens. A modal is attached to its parent first and hands back its body, which the caller
 * then fills; the wardrobe fills it with tabs and a list of item rows. A row's button asks
 * Cosmetics to equip or buy, then runs a callback, through which the wardrobe rebuilds its rows.
 * The button handlers and the list keep references to the kit and its services, so both must
 * outlive the widgets.
 */
#include "cosmetics/kit.hpp"

#include "contracts/events.hpp"
#include "cosmetics/cosmetics.hpp"
#include "cosmetics/paper_doll.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/tile_map.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace {

namespace cat = cosmetic_catalog;

// The dim layer of a modal: found again by close().
class ModalLayer : public ColorRect {
public:
    // The class itself is the marker: close() recognises the layer by its type, not by the node
    // name given here.
    ModalLayer() : ColorRect(Color(0.0, 0.0, 0.0, 0.55), Kit::DIM_LAYER) {}
};

// Mouse input is ignored so that the picture does not take clicks from the widget it sits in. A
// null texture leaves an empty square of the same size.
std::unique_ptr<TextureRect> picture(TextureRef t, double px) {
    auto pic = std::make_unique<TextureRect>(std::move(t), "Icon");
    pic->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    pic->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    pic->set_filter(TextureRect::Filter::NEAREST);
    pic->set_custom_minimum_size({px, px});
    pic->set_mouse_filter(MouseFilter::IGNORE);
    return pic;
}

}  // namespace

// --- Widgets -----------------------------------------------------------------

void Kit::apply_theme(Control& widget) const {
    if (_s.ui) widget.set_theme(_s.ui->theme());
}

std::unique_ptr<Label> Kit::label(std::string text, int size, const Color& color, HAlign align) const {
    auto l = std::make_unique<Label>(std::move(text), "Label");
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", color);
    // The dark outline keeps light text readable over any background, so callers choose only the
    // fill colour.
    l->add_theme_color_override("font_outline_color", Color::from_hex("1b1633"));
    l->add_theme_constant_override("outline_size", 4);
    l->set_horizontal_alignment(align);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

std::unique_ptr<Button> Kit::button(std::string text, std::function<void()> action, std::string style,
                                    Vec2 min_size) const {
    auto b = std::make_unique<Button>(std::move(text));
    b->set_theme_type_variation(std::move(style));
    b->set_custom_minimum_size(min_size);
    b->set_focus_mode(FocusMode::NONE);
    // Callers may pass an empty action and connect to pressed later, as item_row and wardrobe do
    // when the handler needs a pointer to a widget that has to exist first.
    if (action) b->pressed.connect(b.get(), std::move(action));
    return b;
}

std::unique_ptr<PanelContainer> Kit::panel(double alpha) const {
    auto p = std::make_unique<PanelContainer>("Panel");
    auto box = std::make_shared<StyleBoxFlat>();
    box->set_bg_color({0.11, 0.09, 0.20, alpha});
    box->set_border_color(Color::from_hex("5b4a8a"));
    box->set_border_width_all(2);
    box->set_corner_radius_all(4);
    box->set_content_margin_all(6);
    p->add_theme_stylebox_override("panel", box);
    return p;
}

// The tree is put together from unique pointers, and raw pointers are taken before each move. The
// parent ends up owning everything, so the returned body is valid only until the modal is closed
// or the parent goes away.
VBoxContainer* Kit::modal(Node& parent, const std::string& title) const {
    auto dim = std::make_unique<ModalLayer>();
    dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // Swallows clicks to what lies behind.
    dim->set_mouse_filter(MouseFilter::STOP);
    apply_theme(*dim);

    auto frame = panel(0.96);
    frame->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // Offsets count from the full-screen anchors, so right and bottom are negative to move
    // inwards. On a 640 by 360 parent the panel measures 500 by 308.
    frame->set_offset(Side::LEFT, 70);
    frame->set_offset(Side::RIGHT, -70);
    frame->set_offset(Side::TOP, 26);
    frame->set_offset(Side::BOTTOM, -26);

    auto column = std::make_unique<VBoxContainer>("Column");
    auto header = std::make_unique<HBoxContainer>("Header");
    header->add_child(label(title, 22, GOLD));
    // Takes up the free width between title and button, which pushes the X to the right edge.
    auto gap = std::make_unique<Control>("Spacer");
    gap->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    gap->set_mouse_filter(MouseFilter::IGNORE);
    header->add_child(std::move(gap));
    ModalLayer* raw_dim = dim.get();
    header->add_child(button("X",
                             [raw_dim] {
                                 // The button being pressed is inside this layer, so the layer is
                                 // hidden at once but only queued for deletion; freeing it here
                                 // would destroy the running handler.
                                 raw_dim->hide();
                                 raw_dim->queue_free();
                             },
                             "RedButton", {34, 30}));
    column->add_child(std::move(header));

    auto scroll = std::make_unique<ScrollContainer>("Scroll");
    // With sideways scrolling off, the body has to fit the panel's width and only its height can
    // overflow.
    scroll->set_horizontal(false);
    scroll->set_size_flags_vertical(SIZE_EXPAND_FILL);
    scroll->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto body = std::make_unique<VBoxContainer>("Body");
    body->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    VBoxContainer* raw_body = scroll->add_child(std::move(body));
    column->add_child(std::move(scroll));
    frame->add_child(std::move(column));
    dim->add_child(std::move(frame));
    parent.add_child(std::move(dim));
    return raw_body;
}

// Walks up from the body and closes the nearest enclosing layer only, so with nested modals the
// outer one stays open. A null body does nothing.
void Kit::close(Node* body) {
    for (Node* n = body; n; n = n->get_parent()) {
        if (auto* layer = dynamic_cast<ModalLayer*>(n)) {
            layer->hide();
            layer->queue_free();
            return;
        }
    }
}

// Children are dropped at once, not queued, so this must not run from a handler that belongs to
// one of them. Taking the last child each time leaves the positions of the others unchanged.
void Kit::clear(Node& container) {
    while (container.get_child_count() > 0)
        container.remove_child(container.get_child(container.get_child_count() - 1));
}

std::string Kit::tr_name(std::string_view key) const {
    return _s.translations ? _s.translations->tr(key) : std::string(key);
}

// --- Cosmetic views ----------------------------------------------------------

std::unique_ptr<Control> Kit::icon(std::string_view id) const {
    Cosmetics& cos = _s.cosmetics;
    const CosmeticItem& it = cos.def(id);
    if (it.kind == "decor") {
        // Decor is represented by the first tile of its last row: tiles {{5, 6}, {17, 18}} show
        // 17. Without tiles the index is -1, for which tile_tex returns null and the icon stays
        // blank.
        const int tile = it.tiles.empty() || it.tiles.back().empty() ? -1 : it.tiles.back().front();
        return picture(cos.tile_tex(tile), 28);
    }
    if (it.kind == "avatar") return cos.avatar_icon(it.id, "", 28);
    if (it.kind == "frame") {
        auto swatch = std::make_unique<PanelContainer>("Icon");
        swatch->add_theme_stylebox_override("panel", cos.frame_style(it.id));
        swatch->set_custom_minimum_size({28, 28});
        swatch->set_mouse_filter(MouseFilter::IGNORE);
        return swatch;
    }
    if (TextureRef gear = PaperDoll::cos_tex(it.id)) return picture(gear, 28);
    // Last resort for items with no picture: a shape mask tinted by the item's first colour, or
    // gold when it lists none. An item without its own shape gets a heart if it is a title, else a
    // star.
    const std::string shape = !it.shape.empty() ? it.shape : it.kind == "title" ? "heart" : "star";
    auto pic = picture(Cosmetics::shape_tex(shape), 28);
    pic->set_self_modulate(Color::from_hex(it.colors.empty() ? "ffd86b" : it.colors.front()));
    return pic;
}

// Ownership and equip state are read once, while the row is built. The row does not update itself
// afterwards, so on_change has to rebuild it for the button to show the new state.
std::unique_ptr<Control> Kit::item_row(std::string_view id, std::function<void()> on_change) const {
    Cosmetics& cos = _s.cosmetics;
    Events& events = _s.events;
    const CosmeticItem& it = cos.def(id);
    auto row = std::make_unique<HBoxContainer>("ItemRow");
    row->add_child(icon(id));

    auto text = std::make_unique<VBoxContainer>("Text");
    text->add_theme_constant_override("separation", -2);
    text->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    text->add_child(label(it.name, 16));
    const bool owned = cos.owns(id);
    const std::string source = cos.source_text(id);
    if (!source.empty()) text->add_child(label((owned ? "Owned - " : "") + source, 11, DIM));
    row->add_child(std::move(text));

    // The handlers run long after this call, when the text behind the id view may be gone, so they
    // capture these copies.
    const std::string item_id = it.id;
    const std::string kind = it.kind;
    std::unique_ptr<Button> action;
    // Decor is tested before the equipped check because it is placed in the garden, not worn;
    // owning it leaves nothing to press here.
    if (owned && kind == "decor") {
        action = button("Owned", {}, "GreyButton", {96, 30});
        action->set_disabled(true);
    } else if (owned && cos.equipped(kind) == item_id) {
        action = button("Equipped", {}, "GreyButton", {96, 30});
        action->set_disabled(true);
    } else if (owned) {
        action = button("Equip", {}, "GreenButton", {96, 30});
        Button* b = action.get();
        b->pressed.connect(b, [&cos, &events, item_id, kind, on_change, b] {
            // Equipping comes first because the preview below passes no id to death_pop. The
            // callback comes last: it may replace this row, and the button's position is still
            // needed before that.
            cos.equip(kind, item_id);
            // A preview of the newly equipped pop over the row.
            if (kind == "death_fx") cos.death_pop(b->global_rect().center(), 1.5);
            events.sfx_request.emit("ui_confirm", Vec2{});
            if (on_change) on_change();
        });
    } else if (it.src == CosmeticSource::GEMS) {
        action = button(std::to_string(it.gems) + " Gems",
                        [&cos, &events, item_id, on_change] {
                            // The callback runs after a refused purchase too, so the list is
                            // refreshed in either case.
                            if (cos.buy_gems(item_id))
                                events.sfx_request.emit("purchase", Vec2{});
                            else
                                events.toast.emit("Not enough gems");
                            if (on_change) on_change();
                        },
                        "YellowButton", {96, 30});
    } else {
        // Items from sources other than gems cannot be bought here; the source text beside the
        // name tells how to get them.
        action = button("Locked", {}, "GreyButton", {96, 30});
        action->set_disabled(true);
    }
    action->set_name("Action");
    row->add_child(std::move(action));
    return row;
}

// The order is the tab order, and the first entry is the tab shown when the wardrobe opens.
const std::vector<std::string>& Kit::wardrobe_kinds() {
    static const std::vector<std::string> k = {"trail", "death_fx", "frame", "title", "decor", "hat", "back", "pet"};
    return k;
}

std::string Kit::kind_name(std::string_view kind) {
    static const std::map<std::string_view, const char*> names = {
        {"trail", "Trails"}, {"death_fx", "Pops"}, {"frame", "Frames"}, {"title", "Titles"},
        {"decor", "Decor"},  {"hat", "Hats"},      {"back", "Backs"},   {"pet", "Pets"},
    };
    auto it = names.find(kind);
    // A kind without an entry is shown under its raw key, so "avatar" stays "avatar".
    return it == names.end() ? std::string(kind) : it->second;
}

namespace {

// The wardrobe's item list: the tab it shows and how it refills itself.
class WardrobeList : public VBoxContainer {
public:
    WardrobeList(const Kit& kit, const Cosmetics& cos, std::string kind_)
        : VBoxContainer("List"), kind(std::move(kind_)), _kit(kit), _cos(cos) {}

    std::string kind;

    // Reads the kind at the moment it runs. A refill that was deferred by a row therefore shows
    // whichever tab is selected by then.
    void fill() {
        Kit::clear(*this);
        for (const std::string& id : _cos.list(kind)) {
            // The refill frees the row whose button is being pressed, so it
            // waits until that press has returned.
            add_child(_kit.item_row(id, [this] { call_deferred([this] { fill(); }); }));
        }
    }

private:
    const Kit& _kit;
    const Cosmetics& _cos;
};

}  // namespace

VBoxContainer* Kit::wardrobe(Node& parent, std::vector<std::string> kinds) const {
    VBoxContainer* body = modal(parent, "Wardrobe");
    // An empty list leaves a modal with only its title; the return also protects the front() call
    // below.
    if (kinds.empty()) return body;
    // The tabs wrap onto a second line on a narrow screen.
    auto tabs = std::make_unique<HFlowContainer>("Tabs");
    tabs->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto list_box = std::make_unique<WardrobeList>(*this, _s.cosmetics, kinds.front());
    list_box->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    WardrobeList* list = list_box.get();
    for (const std::string& k : kinds) {
        Button* tab = tabs->add_child(button(kind_name(k), {}, "", {70, 28}));
        // The list can be refilled directly here: the pressed tab lies outside the list, so
        // clearing the rows does not destroy it.
        tab->pressed.connect(list, [list, k] {
            list->kind = k;
            list->fill();
        });
    }
    body->add_child(std::move(tabs));
    body->add_child(std::move(list_box));
    list->fill();
    return body;
}

void Kit::add_drop_card(Control* parent) {
    _s.cosmetics.add_drop_card(parent);
}

// --- Scenery -----------------------------------------------------------------

std::map<std::pair<int, int>, int> Kit::ground_tiles(const PixelRect& cells, uint64_t seed,
                                                     const std::map<std::pair<int, int>, bool>& paths) {
    // Repeating tile 0 sets the odds: four in six for it, one in six each for tiles 1 and 2.
    static constexpr int GRASS[6] = {0, 0, 0, 0, 1, 2};
    std::map<std::pair<int, int>, int> out;
    Rng rng(seed);
    for (int x = cells.x; x < cells.x + cells.w; ++x)
        for (int y = cells.y; y < cells.y + cells.h; ++y) {
            // Skipping the draw means that adding a path shifts the draws of all later cells. In a
            // 2 by 2 area the order is (0,0), (0,1), (1,0), (1,1); with a path at (0,1), the
            // second draw goes to (1,0).
            if (paths.count({x, y})) {
                out[{x, y}] = 25;
                continue;
            }
            out[{x, y}] = GRASS[rng.next_u32() % 6];
        }
    return out;
}

std::unique_ptr<TileMap> Kit::ground(const PixelRect& cells, uint64_t seed,
                                     const std::map<std::pair<int, int>, bool>& paths) const {
    auto map = std::make_unique<TileMap>("Ground");
    // Without the town sheet the caller still gets a valid node, just one with no atlas and no
    // cells.
    if (!_s.cosmetics.town()) return map;
    map->set_atlas(TileAtlas(_s.cosmetics.town(), 16));
    // An index becomes a column and a row of the 12-wide sheet, so path tile 25 is column 1, row
    // 2.
    for (const auto& [cell, tile] : ground_tiles(cells, seed, paths))
        map->set_cell(cell.first, cell.second, {tile % 12, tile / 12});
    return map;
}

std::unique_ptr<Particles2D> Kit::fireflies(const Rect2& area) {
    auto p = std::make_unique<Particles2D>("Fireflies");
    p->set_amount(24);
    p->set_lifetime(4.0);
    // Running one full lifetime ahead makes the swarm look established on the first frame instead
    // of starting empty.
    p->set_preprocess(4.0);
    p->set_position(area.center());
    p->set_emission_shape(Particles2D::EmissionShape::BOX);
    // Extents reach out from the centre to both sides, hence the half size: an area of 200 by 100
    // gives 100 by 50.
    p->set_emission_extents(area.size * 0.5);
    p->set_spread(M_PI);
    p->set_initial_speed(2.0, 8.0);
    // Negative y points up the screen, so the particles drift slowly upwards.
    p->set_gravity({0.0, -4.0});
    p->set_texture(Cosmetics::shape_tex("dot"));
    p->set_color(Color::from_hex("e8ff8a"));
    // The ramp goes from clear to full and back to clear, so particles fade in and out instead of
    // blinking on and off.
    p->set_color_ramp(Gradient({{0.0, Color(1, 1, 1, 0)}, {0.5, Color::WHITE}, {1.0, Color(1, 1, 1, 0)}}));
    return p;
}

// --- Routing -----------------------------------------------------------------

void Kit::route(const std::string& screen, const std::vector<std::string>& candidates,
                const std::function<void()>& fallback, const std::string& back) const {
    // Order is preference: the first path that exists is used and the rest are not looked at.
    // Without a scene registry no path counts as existing and the fallback runs, if there is one.
    for (const std::string& path : candidates) {
        if (_s.scenes && _s.scenes->scene_exists(path)) {
            _s.events.navigate.emit(screen, Var::dict({{"scene", path}, {"back", back}}));
            return;
        }
    }
    if (fallback) fallback();
}

bool Kit::screen_exists(std::string_view screen) const {
    // Answers false when either service is absent, since without both there is no way to tell.
    if (!_s.candidates || !_s.scenes) return false;
    for (const std::string& path : _s.candidates(screen))
        if (_s.scenes->scene_exists(path)) return true;
    return false;
}

}  // namespace fw
