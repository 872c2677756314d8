#include "art/terrain_art.hpp"

#include <algorithm>
#include <cmath>

#include "art/art_lib.hpp"
#include "engine/log/log.hpp"

namespace fw {

namespace {

constexpr int TILE = 16;

// Sum of the three channel differences, 0 to 3; alpha is left out.
double colour_distance(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

double wrap01(double h) {
    h -= std::floor(h);
    // A tiny negative hue can round to exactly 1.0 after the subtraction, so that case goes back
    // to 0.
    return h >= 1.0 ? 0.0 : h;
}

}  // namespace

TerrainArt::TerrainArt(ImageLoader load) : _load(std::move(load)) {}

// The returned function holds art by reference, so art must outlive every TerrainArt that uses it.
ImageLoader TerrainArt::loader_of(ArtLib& art) {
    return [&art](std::string_view path) -> std::optional<Image> {
        const TextureRef t = art.load_texture(path);
        if (!t || t->image().is_empty()) return std::nullopt;
        return t->image();
    };
}

std::optional<Image> TerrainArt::_read(std::string_view path) {
    // Counted before the loader runs, so failed reads count too.
    ++_reads;
    if (!_load) return std::nullopt;
    return _load(path);
}

Image TerrainArt::recolour(const Image& band, const std::array<double, 3>& hsv) {
    Image out = band;
    // This pixel lies in the middle of the top fill and stands for all of it. The band must be
    // larger than 40 x 24.
    const Color fill = band.get_pixel(40, 24);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const Color c = band.get_pixel(x, y);
            if (c.a < 0.01) continue;
            if (colour_distance(c, fill) < 0.03) {
                out.set_pixel(x, y, Color::TRANSPARENT);
                continue;
            }
            // hsv[0] is added to the hue, which wraps (0.9 + 0.2 gives 0.1); the other two are
            // factors, clamped after use.
            const double h = wrap01(c.h() + hsv[0]);
            const double s = std::clamp(c.s() * hsv[1], 0.0, 1.0);
            const double v = std::clamp(c.v() * hsv[2], 0.0, 1.0);
            out.set_pixel(x, y, Color::from_hsv(h, s, v, c.a));
        }
    return out;
}

// Stretches the tile's own brightness range over a ramp from dark through face to a lightened lip.
// With lo 0.2 and hi 0.6, a luminance of 0.3 gives l = 0.25, halfway from dark to face.
Image TerrainArt::shade_stair(const Image& tile, const Color& face, const Color& lip, const Color& dark) {
    double lo = 1e9, hi = -1e9;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const Color c = tile.get_pixel(x, y);
            if (c.a <= 0.01) continue;
            lo = std::min(lo, c.luminance());
            hi = std::max(hi, c.luminance());
        }
    Image out = tile;
    // Still in the starting order only when no pixel was visible.
    if (lo > hi) return out;
    const Color top = lip.lightened(0.3);
    // The minimum avoids a division by zero on a tile of one brightness, which then turns wholly
    // dark.
    const double span = std::max(hi - lo, 0.01);
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const Color c = tile.get_pixel(x, y);
            if (c.a <= 0.01) continue;
            const double l = (c.luminance() - lo) / span;
            out.set_pixel(x, y, l < 0.5 ? dark.lerp(face, 2.0 * l) : face.lerp(top, 2.0 * l - 1.0));
        }
    return out;
}

Image TerrainArt::widen_stair(const Image& tile16) {
    Image out = Image::create(2 * TILE, TILE);
    for (int x = 0; x < 2 * TILE; ++x) {
        // The outer eight columns on each side keep their place; the 16 between repeat source
        // columns 4..11 twice, so x = 8 and x = 16 both read column 4.
        const int from = x < 8 ? x : (x >= 24 ? x - 16 : 4 + x % 8);
        out.blit_rect(tile16, {from, 0, 1, TILE}, x, 0);
    }
    return out;
}

Image TerrainArt::flat_band() {
    // The 9-slice in flat colours: top fill in the middle (made transparent
    // by the recolour step's rule), a lip along the top edge, the face row
    // with lip, face and dark bands.
    Image img = Image::create(BAND_W, BAND_H);
    // Must stay more than 0.03 from the lip, face and dark colours, or recolour would clear those
    // as well.
    const Color fill{0.5, 0.7, 0.4};
    img.fill_rect({TILE, 0, 3 * TILE, 2 * TILE}, fill);
    img.fill_rect({TILE, 0, 3 * TILE, 2}, ReliefArt::LIP);
    img.fill_rect({TILE, 0, 2, 3 * TILE}, ReliefArt::LIP);
    img.fill_rect({4 * TILE - 2, 0, 2, 3 * TILE}, ReliefArt::DARK);
    img.fill_rect({TILE, 2 * TILE, 3 * TILE, 8}, ReliefArt::LIP);
    img.fill_rect({TILE, 2 * TILE + 8, 3 * TILE, 6}, ReliefArt::FACE);
    img.fill_rect({TILE, 2 * TILE + 14, 3 * TILE, 2}, ReliefArt::DARK);
    return img;
}

// Four steps of four rows: white, two greys, black. shade_stair maps them to its lightened lip,
// about the face colour, and dark.
Image TerrainArt::flat_stair() {
    Image tile = Image::create(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        const int k = y % 4;
        tile.fill_rect({0, y, TILE, 1}, k == 0 ? Color::WHITE : (k == 3 ? Color::BLACK : Color{0.5, 0.5, 0.5}));
    }
    return tile;
}

const ReliefArt& TerrainArt::relief(const std::string& biome_id, const BiomeProfile& prof) {
    if (auto it = _relief.find(biome_id); it != _relief.end()) return it->second;
    ReliefArt art;
    const std::optional<Image> img = _read(RELIEF);
    // Bands are stacked downward: set 2 starts at y = 160 and needs an image at least 240 high.
    const int y0 = prof.set * BAND_H;
    Image band;
    if (img && prof.set >= 0 && img->width() >= BAND_W && img->height() >= y0 + BAND_H) {
        band = recolour(img->get_region({0, y0, BAND_W, BAND_H}), prof.hsv);
        // Sampled after the recolouring, from the face row at y 32..47, so the stair matches the
        // band. On the flat path the defaults of ReliefArt remain.
        art.c_face = band.get_pixel(40, 42);
        art.c_lip = band.get_pixel(40, 35);
        art.c_dark = band.get_pixel(40, 46);
    } else {
        if (!_warned_relief)
            log_warning(
                format("ElevationView: %s is missing or has no band %d; plateaus are drawn flat", RELIEF, prof.set));
        _warned_relief = true;
        // A zero shift and factors of 1 keep the colours, so this call is there to clear the fill.
        band = recolour(flat_band(), {0.0, 1.0, 1.0});
    }
    art.atlas = Texture::from_image(std::move(band));

    const std::optional<Image> detail = _read(RELIEF_DETAIL);
    Image stair;
    if (detail && detail->width() >= 80 + TILE && detail->height() >= 48 + TILE) {
        stair = detail->get_region({80, 48, TILE, TILE});
    } else {
        if (!_warned_detail)
            log_warning(format("ElevationView: %s is missing or too small; stairs are drawn flat", RELIEF_DETAIL));
        _warned_detail = true;
        stair = flat_stair();
    }
    art.stair = Texture::from_image(widen_stair(shade_stair(stair, art.c_face, art.c_lip, art.c_dark)));
    return _relief.emplace(biome_id, std::move(art)).first->second;
}

// Mask bits are 1 north, 2 east, 4 south, 8 west. Each tile is put together from four 8-px
// quarters, and each quarter looks only at its own two sides: a set bit takes the middle of the
// block, a clear one its edge. For m = 3 the north-east quarter comes from the centre tile and the
// south-west one from the corner tile.
void TerrainArt::autotile_row(const Image& src, int x, int y, Image& dst, int row) {
    constexpr int Q = TILE / 2;
    for (int m = 0; m < 16; ++m)
        for (int qy = 0; qy < 2; ++qy)
            for (int qx = 0; qx < 2; ++qx) {
                int col = 0, r = 0;
                if (qx == 1)
                    col = (m & 2) ? 1 : 2;  // east
                else
                    col = (m & 8) ? 1 : 0;  // west
                if (qy == 1)
                    r = (m & 4) ? 1 : 2;  // south
                else
                    r = (m & 1) ? 1 : 0;  // north
                dst.blit_rect(src, {x + col * TILE + qx * Q, y + r * TILE + qy * Q, Q, Q}, m * TILE + qx * Q,
                              row * TILE + qy * Q);
            }
}

const MeadowArt* TerrainArt::meadow() {
    if (_meadow_tried) return _meadow ? &*_meadow : nullptr;
    // Set before the reads, so a failed attempt is remembered and not repeated.
    _meadow_tried = true;
    const std::optional<Image> floor = _read(std::string(MEADOW_DIR) + "floor.png");
    const std::optional<Image> water = _read(std::string(MEADOW_DIR) + "water.png");
    MeadowArt art;
    bool ok = floor && water;
    for (size_t i = 0; i < SHEETS.size() && ok; ++i) {
        const std::optional<Image> sheet = _read(SHEETS[i]);
        if (!sheet) {
            ok = false;
            break;
        }
        art.sheets[i] = Texture::from_file_image(*sheet, SHEETS[i]);
    }
    if (!ok) {
        log_warning("MeadowDress: the meadow images are incomplete; the meadow keeps its plain ground");
        return nullptr;
    }
    Image atlas = Image::create(MeadowArt::ATLAS_COLS * TILE, MeadowArt::ATLAS_ROWS * TILE);
    autotile_row(*floor, 0, 112, atlas, 0);
    autotile_row(*water, 0, 96, atlas, 1);
    static constexpr int SINGLE[9][2] = {{0, 192},  {16, 192}, {32, 192}, {48, 192}, {64, 192},
                                         {32, 176}, {48, 176}, {0, 176},  {16, 176}};
    for (int i = 0; i < 9; ++i) atlas.blit_rect(*floor, {SINGLE[i][0], SINGLE[i][1], TILE, TILE}, i * TILE, 2 * TILE);
    // Takes the first sheet's pixels from its texture, which saves a second read.
    const Image& nature = art.sheets[0]->image();
    for (int i = 0; i < 8; ++i) atlas.blit_rect(nature, {i * TILE, 176, TILE, TILE}, i * TILE, 3 * TILE);

    Image grass = Image::create(64, 64);
    for (int i = 0; i < 16; ++i) {
        // Mostly tile 0, with others at multiples of three: i = 3, 6, 9, 12 give columns 3, 1, 4,
        // 2. This has to run before the atlas is moved into its texture.
        const int col = i % 3 != 0 ? 0 : i % 5;
        grass.blit_rect(atlas, {col * TILE, 2 * TILE, TILE, TILE}, (i % 4) * TILE, (i / 4) * TILE);
    }
    Image shadow = Image::create(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Scaled so that 1 is the rim; alpha falls evenly from 0.42 at the centre to 0 there.
            const double d = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0) / 16.0;
            if (d < 1.0) shadow.set_pixel(x, y, Color{0.04, 0.07, 0.02, 0.42 * (1.0 - d)});
        }
    art.atlas = Texture::from_image(std::move(atlas));
    art.grass = Texture::from_image(std::move(grass));
    art.shadow = Texture::from_image(std::move(shadow));
    _meadow = std::move(art);
    return &*_meadow;
}

TextureRef TerrainArt::texture(const std::string& path) {
    if (auto it = _textures.find(path); it != _textures.end()) return it->second;
    std::optional<Image> img = _read(path);
    TextureRef t = img ? Texture::from_file_image(std::move(*img), path) : nullptr;
    // A null is stored too, so a missing path is read only once.
    _textures.emplace(path, t);
    return t;
}

}  // namespace fw
