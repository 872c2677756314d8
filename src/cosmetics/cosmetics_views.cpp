// The cosmetics service's pictures and widgets: frame styles, avatars, the
// player badge, town tiles and the run's drop card.

#include "cosmetics/cosmetics.hpp"
#include "cosmetics/paper_doll.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

namespace cat = cosmetic_catalog;

// An unknown id, or one whose item is of another kind, is treated as no item and ends in the plain
// default box. A picture frame needs three things to hold: a texture cache, an existing file and a
// successful load. If one fails, the flat box below takes over, so the result is never null.
std::shared_ptr<StyleBox> Cosmetics::frame_style(std::string_view id) {
    const std::string fid = id.empty() ? equipped("frame") : std::string(id);
    const CosmeticItem* it = cat::find(fid);
    if (it && it->kind != "frame") it = nullptr;
    if (it && !it->img.empty() && _options.textures && _options.textures->exists(it->img)) {
        if (TextureRef t = _options.textures->get(it->img)) {
            auto box = std::make_shared<StyleBoxTexture>();
            box->set_texture(t);
            // The outer 8 pixels on each side are the border slices of the picture; the content
            // margin is one less, so children may overlap the border by a pixel.
            box->set_texture_margin_all(8);
            box->set_content_margin_all(7);
            return box;
        }
    }
    // Also drawn for a frame whose picture could not be loaded. Without an item the border is grey
    // and 1 wide; an item with w = 3 and its own colour gets 3 and that colour.
    auto box = std::make_shared<StyleBoxFlat>();
    box->set_bg_color({0.11, 0.09, 0.20, 0.92});
    box->set_border_color(Color::from_hex(it && !it->c.empty() ? it->c : "8a7a6a"));
    box->set_border_width_all(it && it->w > 0 ? it->w : 1);
    box->set_corner_radius_all(3);
    box->set_content_margin_all(4);
    if (it && !it->glow.empty()) {
        Color g = Color::from_hex(it->glow);
        g.a = 0.6;
        box->set_shadow_color(g);
        box->set_shadow_size(3);
    }
    return box;
}

TextureRef Cosmetics::avatar_tex(std::string_view id, std::string_view hero) {
    if (!_options.textures) return nullptr;
    TextureCache& tc = *_options.textures;
    // The lookup goes in as a callback so that the path can fall back to the hero portrait. That
    // portrait may be missing as well, which is why the chosen path is tested again before
    // loading.
    const std::string path = avatar_path(id, hero, [&tc](std::string_view p) { return tc.exists(p); });
    return tc.exists(path) ? tc.get(path) : nullptr;
}

std::unique_ptr<Control> Cosmetics::avatar_icon(std::string_view id, std::string_view hero, int px) {
    auto pic = std::make_unique<TextureRect>(avatar_tex(id, hero), "Avatar");
    // The minimum size below decides the space taken, not the picture's own size. A null picture
    // therefore still keeps a px by px square, and rows stay aligned.
    pic->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    pic->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    pic->set_filter(TextureRect::Filter::NEAREST);
    pic->set_custom_minimum_size({static_cast<double>(px), static_cast<double>(px)});
    return pic;
}

std::unique_ptr<PanelContainer> Cosmetics::make_badge(const std::string& player_name, std::string_view frame_id,
                                                      std::string_view title_id, std::string_view avatar_id,
                                                      std::string_view hero) {
    auto panel = std::make_unique<PanelContainer>("Badge");
    panel->add_theme_stylebox_override("panel", frame_style(frame_id));
    auto row = std::make_unique<HBoxContainer>("Row");
    row->add_theme_constant_override("separation", 4);
    row->add_child(avatar_icon(avatar_id, hero, 28));
    auto col = std::make_unique<VBoxContainer>("Text");
    col->add_theme_constant_override("separation", 0);
    // The title is tinted with the frame's border colour, so an empty id has to resolve to the
    // equipped frame here just as it does in frame_style.
    const std::string fid = frame_id.empty() ? equipped("frame") : std::string(frame_id);
    const CosmeticItem* frame = cat::find(fid);
    const Color title_color = Color::from_hex(frame && !frame->c.empty() ? frame->c : "cccccc");
    auto name = std::make_unique<Label>(player_name, "Name");
    name->add_theme_font_size_override("font_size", 11);
    auto title = std::make_unique<Label>(title_text(title_id), "Title");
    title->add_theme_font_size_override("font_size", 8);
    title->add_theme_color_override("font_color", title_color);
    col->add_child(std::move(name));
    col->add_child(std::move(title));
    row->add_child(std::move(col));
    panel->add_child(std::move(row));
    return panel;
}

// Cuts a tile out of the sheet once and keeps it by index. Failures are not stored, so they are
// worked out again on the next call. Index 25 gives x = 16, y = 32.
TextureRef Cosmetics::tile_tex(int index) {
    if (auto it = _tiles.find(index); it != _tiles.end()) return it->second;
    if (!_town || index < 0) return nullptr;
    const int cols = _town->width() / 16;
    const int x = (index % 12) * 16, y = (index / 12) * 16;
    // The index arithmetic assumes 12 columns, so a narrower sheet is refused, as is a row that
    // would reach past the bottom edge.
    if (cols < 12 || y + 16 > _town->height()) return nullptr;
    TextureRef t = Texture::from_image(_town->image().get_region({x, y, 16, 16}));
    _tiles.emplace(index, t);
    return t;
}

void Cosmetics::add_drop_card(Control* parent) {
    // A run without drops adds nothing to the parent, not even an empty card.
    if (!parent || _run_drops.empty()) return;
    auto panel = _options.ui ? _options.ui->panel() : std::make_unique<PanelContainer>("Panel");
    panel->set_name("CosmeticDrops");
    auto col = std::make_unique<VBoxContainer>("Rows");
    const Translations* tr = _options.translations;
    col->add_child(std::make_unique<Label>(tr ? tr->tr("COS_DROPS") : std::string("COS_DROPS"), "Header"));
    for (const CosmeticDrop& d : _run_drops) {
        const CosmeticItem& it = def(d.id);
        auto row = std::make_unique<HBoxContainer>("Drop");
        std::unique_ptr<Control> icon;
        // Avatars are tested first, then items with a gear picture. The remaining kinds get a
        // small framed box; frame_style shows a frame's own look there and the default border for
        // other kinds.
        if (it.kind == "avatar") {
            icon = avatar_icon(it.id, "", 24);
        } else if (TextureRef gear = PaperDoll::cos_tex(it.id)) {
            auto pic = std::make_unique<TextureRect>(gear, "Icon");
            pic->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
            pic->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
            pic->set_custom_minimum_size({24, 24});
            icon = std::move(pic);
        } else {
            auto swatch = std::make_unique<PanelContainer>("Icon");
            swatch->add_theme_stylebox_override("panel", frame_style(it.id));
            swatch->set_custom_minimum_size({24, 24});
            icon = std::move(swatch);
        }
        row->add_child(std::move(icon));
        std::string text = it.name;
        if (d.dup) {
            // The translated text is not trusted as a printf format: only its
            // one "%d" is filled.
            std::string dupe = tr ? tr->tr("COS_DUPE") : std::string(" (+%d)");
            const size_t at = dupe.find("%d");
            // With 25 gold, " (+%d)" becomes " (+25)"; a text without the placeholder gets " +25"
            // appended, so the amount is shown either way.
            if (at == std::string::npos)
                dupe += " +" + std::to_string(d.gold);
            else
                dupe.replace(at, 2, std::to_string(d.gold));
            text += dupe;
        }
        auto label = std::make_unique<Label>(text, "Name");
        label->add_theme_font_size_override("font_size", 13);
        label->add_theme_color_override("font_color", Color::from_hex(cat::rarity(d.rarity).color));
        row->add_child(std::move(label));
        col->add_child(std::move(row));
    }
    panel->add_child(std::move(col));
    parent->add_child(std::move(panel));
}

}  // namespace fw
