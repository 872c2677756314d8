// RunArtPreview: a contact sheet of the run's art. Every hero direction
// sheet, enemy and boss sheet, generated strip, pickup and effect sheet is
// drawn into one picture, so missing or broken art shows at a glance. Sheets
// that are missing are skipped without a gap. Prints "PREVIEW <width>x<height>"
// and exits with 0; a picture that cannot be written is reported on the log.
//
//   fernwhisk --tool=RunArtPreview [-- out=PATH]
//
// Without out= the picture refreshes docs/art/runart_preview.png of the
// project folder; a relative PATH is taken from the current folder. Tests pass
// a path in their build folder, so running them leaves the checkout alone.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "art/art_lib.hpp"
#include "art/run_art.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/sdl/image_io.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr int MARGIN = 4;
constexpr int SPACING = 2;
constexpr int GAP = 6;
constexpr int ROW_GAP = 6;
constexpr Color BACKGROUND{0.17, 0.2, 0.17};

// Lays cells out in rows across the picture.
class ContactSheet {
public:
    ContactSheet() : _img(Image::create(WIDTH, HEIGHT, BACKGROUND)) {}

    void cell(const Texture& tex, const Rect2& src, int s) {
        if (_x + s > WIDTH - MARGIN) new_row();
        _grow_to(_y + s);
        const Image region = tex.image().get_region({static_cast<int>(src.position.x), static_cast<int>(src.position.y),
                                                     static_cast<int>(src.size.x), static_cast<int>(src.size.y)});
        if (!region.is_empty()) {
            const Image scaled = region.resized(s, s, Interpolation::NEAREST);
            _img.blend_rect(scaled, scaled.rect(), _x, _y);
        }
        _x += s + SPACING;
        _row_h = std::max(_row_h, s);
    }
    void gap() { _x += GAP; }
    void new_row() {
        if (_row_h == 0) return;
        _y += _row_h + ROW_GAP;
        _x = MARGIN;
        _row_h = 0;
    }
    Image finish() {
        new_row();
        _img.crop(WIDTH, _y);
        return std::move(_img);
    }

private:
    // Rows past the first 600 px are kept: the picture grows under them.
    void _grow_to(int bottom) {
        if (bottom <= _img.height()) return;
        Image bigger = Image::create(WIDTH, std::max(bottom, _img.height() + HEIGHT / 2), BACKGROUND);
        bigger.blit_rect(_img, _img.rect(), 0, 0);
        _img = std::move(bigger);
    }

    Image _img;
    int _x = MARGIN;
    int _y = MARGIN;
    int _row_h = 0;
};

void strip_cells(ContactSheet& sheet, const TextureRef& strip) {
    const double h = strip->height();
    for (int f = 0; f < 4; ++f) sheet.cell(*strip, Rect2{f * h, 0.0, h, h}, 32);
    sheet.gap();
}

}  // namespace

int tool_runart_preview(App& app, const ToolArgs& args) {
    TextureCache textures(app.files(), [](std::string_view bytes) { return load_png_bytes(bytes); });
    ArtLib art(app.files(), textures);
    RunArt run_art(art);
    ContactSheet sheet;

    for (const char* hero : {"bee", "bunny", "fox", "frog", "hedgehog", "mouse", "owl", "snail"}) {
        const TextureRef dirs = run_art.hero_sheet_id(hero);
        if (!dirs) continue;
        for (Vec2 facing : {Vec2{0, 1}, Vec2{0, -1}, Vec2{-1, 0}, Vec2{1, 0}})
            sheet.cell(*dirs, RunArt::hero_rect(*dirs, facing, true, 0.0), 32);
        sheet.gap();
    }
    sheet.new_row();

    std::vector<std::string> enemies = RunArt::enemy_keys();
    enemies.push_back("grumble");
    for (const std::string& key : enemies)
        if (const TextureRef s = run_art.enemy_sheet("enemy_" + key))
            sheet.cell(*s, RunArt::enemy_rect(*s, true, 0.13), 32);
    sheet.new_row();

    for (const std::string& key : RunArt::boss_keys())
        if (const TextureRef s = run_art.enemy_sheet("boss_" + key))
            sheet.cell(*s, RunArt::enemy_rect(*s, true, 0.13), 64);
    sheet.new_row();

    double hue = 0.0;
    for (const char* shape : {"orb", "spore", "dart", "thorn", "leaf", "petal", "star", "bubble", "cog", "acorn",
                              "shard", "flame", "fang", "sparkle", "seed", "chest"}) {
        strip_cells(sheet, run_art.strip(shape, Color::from_hsv(hue, 0.55, 0.95), 16));
        hue = std::fmod(hue + 0.13, 1.0);
    }
    sheet.new_row();

    for (double amount : {1.0, 8.0, 40.0}) strip_cells(sheet, run_art.pickup("xp", amount, Color::WHITE));
    for (const char* kind : {"seed", "gold", "heal", "magnet"})
        strip_cells(sheet, run_art.pickup(kind, 1.0, Color::WHITE));
    sheet.new_row();

    for (const FxSheetInfo& info : RunArt::fx_sheets()) {
        const TextureRef fx = run_art.fx(info.key);
        if (!fx) continue;
        const double fw = static_cast<double>(fx->width()) / info.frames;
        for (int f : {0, info.frames / 3, 2 * info.frames / 3})
            sheet.cell(*fx, Rect2{f * fw, 0.0, fw, static_cast<double>(fx->height())}, 32);
        sheet.gap();
    }
    sheet.new_row();

    const Image picture = sheet.finish();
    std::error_code ec;
    const std::string out = args.text("out");
    const fs::path path = out.empty() ? app.files().root() / "docs/art/runart_preview.png" : fs::absolute(out, ec);
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (!save_png(picture, path)) log_error(format("RunArtPreview: cannot write %s", path.string().c_str()));
    std::printf("PREVIEW %dx%d\n", picture.width(), picture.height());
    std::fflush(stdout);
    return 0;
}

}  // namespace fw
