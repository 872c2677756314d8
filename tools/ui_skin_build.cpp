// ui_skin_build: paints the nine-slice textures of both interface skins and
// writes them as PNGs.
//
//   fernwhisk --tool=ui_skin_build -- [out=FOLDER] [preview=FILE.png]
//
// out= defaults to the packaged root; the classic skin goes to
// out/assets/theme/, the design-system skin to out/assets/ui/. preview= also
// writes a sheet of every texture stretched to typical widget sizes, drawn
// at twice the size. Prints "UI_SKIN wrote N textures to FOLDER"; exit
// status 1 when a file cannot be written.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/sdl/image_io.hpp"
#include "tools/tool.hpp"
#include "tools/ui_skin_paint.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

namespace fs = std::filesystem;
using namespace fw::skin;

namespace {

using Tk = UiTokens;

// One painted texture waiting to be written. The margin is not stored in the PNG: save_png gets
// just the image, and here the margin steers the preview, where 0 means the image is drawn at its
// own size. It has to cover the outline, band and corner art, because blit_nine copies the border
// as it is and repeats what lies between.
struct SkinTexture {
    std::string path;  // relative to the packaged root
    int margin;        // nine-slice border; 0 for icons
    Image image;
    int preview_w;
    int preview_h;
};

Color hex(uint32_t v, double a = 1.0) {
    return rgb_hex(v, a);
}

// The four tones of one button kind, from which each state derives its slab. `name` becomes part
// of the file name, so renaming an entry changes the path of its PNGs.
struct ButtonColours {
    const char* name;
    Color body, light, shade, outline;
};

// Appends the classic buttons, the brown panel and its inlay. The order of appending is also the
// order on the preview sheet. A 40 px button with a margin of 12 leaves 40 - 24 = 16 px in the
// middle to repeat.
void add_classic(std::vector<SkinTexture>& out) {
    const std::string t(UiTheme::T);
    const ButtonColours buttons[] = {
        {"blue", hex(0x4f8fe0), hex(0x8cc4ff), hex(0x2f5aa8), hex(0x16203a)},
        {"green", hex(0x5cbf5a), hex(0x9be88a), hex(0x2f7f3e), hex(0x14301a)},
        {"red", hex(0xe0524f), hex(0xff8f86), hex(0xa02c3a), hex(0x3a1216)},
        {"yellow", hex(0xf2c04a), hex(0xffe488), hex(0xc08420), hex(0x3e2a0c)},
        {"grey", hex(0x8e8a9c), hex(0xbcb8c8), hex(0x5e5a6c), hex(0x24222c)},
    };
    for (const ButtonColours& b : buttons) {
        Slab up{b.outline, b.body, b.light, b.shade, 4, 2, 3, 0};
        out.push_back({t + b.name + ".png", 12, paint_slab(40, 40, up), 120, 40});
        // Pressed: sunk by 4 px, the lip squashed and the highlight gone.
        Slab down{b.outline, b.body.darkened(0.08), b.body, b.shade, 1, 1, 3, 4, false, false};
        // The pressed image keeps the size and margin of the raised one, so swapping the two moves
        // no border; the 4 px that the slab sinks are rows left unpainted at the top.
        out.push_back({t + b.name + "_pressed.png", 12, paint_slab(40, 40, down), 120, 40});
    }
    Frame wood{hex(0x2a160c), hex(0x9a5f36), hex(0xc98a52), hex(0x6a3c20), hex(0x3a2214), hex(0x6e4530), 7, 3};
    wood.grain = true;
    // paint_frame draws rivets when this colour has some alpha, so setting it is the switch.
    wood.rivet = hex(0xe0b060);
    out.push_back({t + "brown.png", 12, paint_frame(48, 48, wood), 200, 120});
    // The inlay is recessed: shadow on the top and left, light on the bottom and right.
    Frame inlay{hex(0x4a2e18), hex(0xa07448), hex(0x7a5232), hex(0xdcb880), Color::TRANSPARENT, hex(0xb08656), 2, 2};
    out.push_back({t + "tan_inlay.png", 10, paint_frame(40, 40, inlay), 160, 80});
}

// Appends three states for each kind, then one disabled look shared by the kinds and the focus
// brackets: 5 * 3 + 2 = 17 textures.
void add_ds_buttons(std::vector<SkinTexture>& out) {
    const std::string ui(UiTheme::UI);
    const Color outline = Tk::BASE_DEEP;
    // The ghost kind has its translucency in the colours themselves: its normal body is painted at
    // alpha 0.35.
    const ButtonColours kinds[] = {
        {"primary", Tk::ACCENT, hex(0xfff0b0), Tk::ACCENT_SHADE, outline},
        {"secondary", Tk::SURFACE_HI, hex(0x6a5fb0), Tk::SURFACE, outline},
        {"ghost", Tk::BASE_DEEP.with_alpha(0.35), Tk::INK.with_alpha(0.18), Tk::BASE_DEEP.with_alpha(0.6),
         Tk::SURFACE_HI},
        {"danger", Tk::DANGER, hex(0xffb0a8), Tk::DANGER_SHADE, outline},
        {"success", Tk::SUCCESS, hex(0xc4f5b4), Tk::SUCCESS_SHADE, outline},
    };
    for (const ButtonColours& k : kinds) {
        const std::string base = ui + "btn_" + k.name;
        Slab normal{k.outline, k.body, k.light, k.shade, 3, 2, 2, 0};
        out.push_back({base + ".png", 8, paint_slab(32, 32, normal), 120, 44});
        // Starts as a copy, so outline, lip and notch stay put and just the body and highlight get
        // brighter.
        Slab hover = normal;
        hover.body = k.body.lightened(0.15);
        hover.light = k.light.lightened(0.2);
        out.push_back({base + "_hover.png", 8, paint_slab(32, 32, hover), 120, 44});
        // The plain body colour takes the highlight's place above a darkened body, so the top edge
        // still reads but no longer shines.
        Slab pressed{k.outline, k.body.darkened(0.1), k.body, k.shade, 1, 1, 2, 2, false, false};
        out.push_back({base + "_pressed.png", 8, paint_slab(32, 32, pressed), 120, 44});
    }
    Slab disabled{hex(0x2a2540), hex(0x5a5470), hex(0x6e6886), hex(0x3c3750), 3, 2, 2, 0, false, false};
    out.push_back({ui + "btn_disabled.png", 8, paint_slab(32, 32, disabled), 120, 44});
    // The arms are 5 px long and their outline adds 1, which makes the margin of 6: the brackets
    // stay whole in the corners when the middle is repeated, and the centre is left unpainted.
    out.push_back({ui + "na_focus.png", 6, paint_brackets(24, 24, 5, 2, Tk::ACCENT, Tk::BASE_DEEP), 120, 44});
}

void add_ds_panels(std::vector<SkinTexture>& out) {
    const std::string ui(UiTheme::UI);
    const Color o = Tk::BASE_DEEP;
    // Paints a square texture; the last two numbers are its preview size. The colours in the
    // braces below run outline, band, the band's light side, its dark side, inner line, fill.
    auto panel = [&](const char* name, int size, int margin, const Frame& f, int pw, int ph) {
        out.push_back({ui + name + ".png", margin, paint_frame(size, size, f), pw, ph});
    };
    panel("panel", 32, 8, {o, Tk::SURFACE_2, Tk::SURFACE_HI, Tk::BASE, o, Tk::SURFACE, 2, 2}, 200, 120);
    panel("panel_dark", 32, 8, {hex(0x0a0818), Tk::BASE, Tk::SURFACE, Tk::BASE_DEEP, o, hex(0x17122c), 2, 2}, 200, 120);
    panel("card", 32, 8, {o, Tk::SURFACE_HI, hex(0x6a5fb0), Tk::SURFACE, o, Tk::SURFACE_2, 2, 2}, 120, 140);
    // Same size, margin and shape as the plain card, so hovering recolours it without shifting its
    // border.
    panel("card_hover", 32, 8, {o, Tk::ACCENT, hex(0xfff0b0), Tk::ACCENT_SHADE, o, Tk::SURFACE_HI, 2, 2}, 120, 140);
    panel("paper", 32, 8,
          {hex(0x5a3440), Tk::PAPER_SHADE, hex(0xf2c9a6), hex(0xa8704e), hex(0xe3c7c0), Tk::PAPER, 2, 2}, 160, 80);
    // Toasts are tinted by their kind: neutral greys that stay dark under the tint.
    panel("toast", 32, 8,
          {hex(0x141b1b), hex(0x9a96aa), hex(0xdcd8e6), hex(0x6a6680), hex(0x1e1c28), hex(0x34323e), 2, 2}, 200, 48);
    // With 1 px of outline and 1 px of band, the border takes 2 of the 4 px margin. The
    // transparent inner line lets the fill start right after the band.
    panel("row", 24, 4, {o, Tk::SURFACE_2, Tk::SURFACE_HI, Tk::BASE, Color::TRANSPARENT, Tk::SURFACE_2, 1, 1}, 220, 44);
    panel("row_selected", 24, 4,
          {Tk::ACCENT_SHADE, Tk::ACCENT, hex(0xfff0b0), Tk::ACCENT_SHADE, Color::TRANSPARENT, Tk::SURFACE_HI, 1, 1},
          220, 44);
    // Badges tint the pill, so it is near white.
    panel("pill", 16, 4,
          {hex(0x141b1b), hex(0xf0eef6), Color::WHITE, hex(0xc8c3d4), Color::TRANSPARENT, hex(0xf0eef6), 1, 2}, 60, 20);
    panel("chip", 16, 4, {o, Tk::BASE, Tk::SURFACE_2, Tk::BASE_DEEP, Color::TRANSPARENT, Tk::BASE, 1, 2}, 90, 28);
    // One flat colour, so the margin does not change how it looks; being above 0, it makes the
    // preview fill the 120 by 60 area instead of drawing the bare 32 px square.
    out.push_back({ui + "scrim.png", 8, Image::create(32, 32, Tk::SCRIM), 120, 60});

    // Both textures of a rarity derive from its one colour, so an entry added to Tk::RARITY gets
    // them with no change here. The id goes into the file names and must be unique, or a later PNG
    // overwrites an earlier one.
    for (const RarityColor& r : Tk::RARITY) {
        const std::string id(r.id);
        Frame f{o, r.color, r.color.lightened(0.4), r.color.darkened(0.35), o, hex(0x241c48), 3, 2};
        // The corner diamonds are centred 3 px in and reach column 6, inside the margin of 10, so
        // they are not repeated along the sides.
        f.ornament = r.color.lightened(0.2);
        out.push_back({ui + "frame_" + id + ".png", 10, paint_frame(40, 40, f), 100, 120});
        Frame a{o, r.color, r.color.lightened(0.4), r.color.darkened(0.35), Color::TRANSPARENT, Tk::BASE_DEEP, 2, 3};
        out.push_back({ui + "avatar_" + id + ".png", 6, paint_frame(24, 24, a), 48, 48});
    }
    Frame avatar{o, Tk::PAPER_SHADE, hex(0xf2c9a6), hex(0xa8704e), o, Tk::BASE, 3, 3};
    avatar.rivet = Tk::ACCENT;
    out.push_back({ui + "na_avatar_frame.png", 10, paint_frame(40, 40, avatar), 64, 64});
}

void add_ds_controls(std::vector<SkinTexture>& out) {
    const std::string ui(UiTheme::UI);
    const Color o = Tk::BASE_DEEP;
    auto tab = [&](const char* name, const Color& body, const Color& light, const Color& shade) {
        Slab s{o, body, light, shade, 2, 2, 3, 0, true, false};
        out.push_back({ui + name + ".png", 8, paint_slab(32, 32, s), 100, 44});
    };
    tab("na_tab_selected", Tk::ACCENT, hex(0xfff0b0), Tk::ACCENT_SHADE);
    tab("na_tab_unselected", Tk::SURFACE_2, Tk::SURFACE_HI, Tk::SURFACE);
    tab("na_tab_hover", Tk::MINT, hex(0xe0f7ee), hex(0x7fb8a4));
    tab("na_tab_disabled", Tk::BASE, Tk::SURFACE, Tk::BASE_DEEP);

    auto icon = [&](const char* name, Image img) {
        // Read before the move: the braces below are evaluated left to right, so asking `img` for
        // its size after std::move would query a moved-from image.
        const int w = img.width(), h = img.height();
        out.push_back({ui + name + ".png", 0, std::move(img), w, h});
    };
    // The four toggles share one size, and the disabled pair still shows its state by the side the
    // knob is on.
    icon("na_toggle_on", paint_toggle(44, 24, true, Tk::SUCCESS, Tk::PAPER, o));
    icon("na_toggle_off", paint_toggle(44, 24, false, Tk::SURFACE_2, Tk::INK_DIM, o));
    icon("na_toggle_on_disabled", paint_toggle(44, 24, true, hex(0x5a5470), hex(0x8a8698), hex(0x2a2540)));
    icon("na_toggle_off_disabled", paint_toggle(44, 24, false, hex(0x3c3750), hex(0x6e6886), hex(0x2a2540)));
    icon("na_check_on", paint_check(24, true, Tk::ACCENT, Tk::INK_DARK, o));
    icon("na_check_off", paint_check(24, false, Tk::SURFACE_2, Tk::INK_DARK, o));
    icon("na_grabber", paint_grabber(20, 28, Tk::PAPER, Tk::ACCENT, o));
    icon("na_grabber_hover", paint_grabber(20, 28, Color::WHITE, hex(0xfff0b0), o));
    icon("na_grabber_disabled", paint_grabber(20, 28, hex(0x8a8698), hex(0x5a5470), hex(0x2a2540)));
    icon("icon_gem", paint_gem(20));
    icon("icon_gold", paint_coin(20));

    // The track is recessed; the fill is near white because bars tint it.
    Frame track{o, hex(0x0b0818), Tk::BASE_DEEP, Tk::SURFACE_2, Color::TRANSPARENT, hex(0x0b0818), 1, 1};
    out.push_back({ui + "bar_bg.png", 4, paint_frame(24, 12, track), 160, 16});
    Slab fill{hex(0x9a96a8), hex(0xf4f2f8), Color::WHITE, hex(0xb8b4c4), 2, 1, 1, 0, false, false};
    // Same size and margin as the track. The margin of 4 leaves 12 - 8 = 4 rows in the middle,
    // which repeat when the bar is drawn higher.
    out.push_back({ui + "bar_fill.png", 4, paint_slab(24, 12, fill), 110, 16});
}

// Lays the textures out in rows from left to right, each row as high as its tallest preview, then
// draws them in a second pass.
Image preview_sheet(const std::vector<SkinTexture>& textures) {
    const int width = 720, pad = 8;
    int x = pad, y = pad, row_h = 0;
    struct Place {
        const SkinTexture* tex;
        int x, y;
    };
    // Positions are collected first because the sheet's height is known only after the last row.
    // The pointers stay valid since `textures` is not changed meanwhile.
    std::vector<Place> places;
    for (const SkinTexture& t : textures) {
        // Starts a new row when the preview and its padding would pass the right edge. Previews
        // 120 px wide sit at x = 8, 136, 264, 392 and 520; a sixth would need 648 + 120 + 8 = 776
        // > 720 and wraps.
        if (x + t.preview_w + pad > width) {
            x = pad;
            y += row_h + pad;
            row_h = 0;
        }
        places.push_back({&t, x, y});
        x += t.preview_w + pad;
        row_h = std::max(row_h, t.preview_h);
    }
    // `y` moves on only at a wrap, so the height of the last row is still to be added.
    Image sheet = Image::create(width, y + row_h + pad, Tk::BASE);
    for (const Place& p : places) {
        if (p.tex->margin > 0)
            blit_nine(sheet, p.tex->image, p.tex->margin, p.x, p.y, p.tex->preview_w, p.tex->preview_h);
        else
            sheet.blend_rect(p.tex->image, p.tex->image.rect(), p.x, p.y);
    }
    return sheet.resized(sheet.width() * 2, sheet.height() * 2, Interpolation::NEAREST);
}

}  // namespace

// Paints the whole set in memory first, then writes it.
int tool_ui_skin_build(App& app, const ToolArgs& args) {
    const fs::path out = args.has("out") ? fs::path(args.text("out")) : app.files().root();
    std::vector<SkinTexture> textures;
    add_classic(textures);
    add_ds_buttons(textures);
    add_ds_panels(textures);
    add_ds_controls(textures);

    int failures = 0;
    for (const SkinTexture& t : textures) {
        const fs::path file = out / t.path;
        // The error is not looked at: if the folder could not be made, saving the file below fails
        // and is counted there.
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        // A failure does not stop the loop, so one run names each file that could not be written.
        if (!save_png(t.image, file)) {
            std::printf("UI_SKIN cannot write %s\n", file.string().c_str());
            ++failures;
        }
    }
    // Drawn from the images in memory, not from the files just written. The path is used as given
    // and not joined to `out`.
    if (args.has("preview")) {
        const std::string preview = args.text("preview");
        if (!save_png(preview_sheet(textures), preview)) {
            std::printf("UI_SKIN cannot write %s\n", preview.c_str());
            ++failures;
        } else {
            std::printf("UI_SKIN preview %s\n", preview.c_str());
        }
    }
    std::printf("UI_SKIN wrote %d textures to %s\n", static_cast<int>(textures.size()) - failures,
                out.string().c_str());
    return failures == 0 ? 0 : 1;
}

}  // namespace fw
