#pragma once
// TerrainArt: the process-wide art of the raised terrain and of the meadow
// tile world, built from the packaged images once and kept for every later
// run, so a new run on a known biome reads no image again.
//
// - Relief art per biome: the biome's band of the relief image with its top
//   fill made transparent and the rest recoloured in HSV, three colours
//   sampled from it, and a stair texture shaded in those colours. A missing
//   or short relief image gives flat blocks in the default colours (one
//   warning), never a read past the image.
// - Meadow art: the 16 x 4 tile atlas (dirt and water autotiles, grass and
//   flower tiles), the 64 x 64 grass texture, the five scenery sheets and a
//   soft round shadow. None when one of the images is missing; the meadow
//   dressing then stays off and the plain ground shows.
//
// Main thread only.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/elevation_map.hpp"
#include "engine/render/color.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"

namespace fw {

class ArtLib;

// The pixels of a packaged image, none when it is missing or does not decode.
using ImageLoader = std::function<std::optional<Image>(std::string_view path)>;

struct ReliefArt {
    static constexpr Color FACE{0.45, 0.4, 0.5};
    static constexpr Color LIP{0.6, 0.55, 0.62};
    static constexpr Color DARK{0.3, 0.26, 0.35};

    TextureRef atlas;  // 128 x 80, 8 x 5 tiles of 16 px
    TextureRef stair;  // 32 x 16, steps across, drawn unrotated on a bottom ramp
    Color c_face = FACE;
    Color c_lip = LIP;
    Color c_dark = DARK;
};

struct MeadowArt {
    static constexpr int ATLAS_COLS = 16;
    static constexpr int ATLAS_ROWS = 4;

    TextureRef atlas;  // 256 x 64
    TextureRef grass;  // 64 x 64
    std::array<TextureRef, 5> sheets;
    TextureRef shadow;  // 32 x 32
};

class TerrainArt {
public:
    static constexpr const char* RELIEF = "assets/tiles/elevation/relief.png";
    static constexpr const char* RELIEF_DETAIL = "assets/tiles/elevation/relief_detail.png";
    static constexpr int BAND_W = 128;
    static constexpr int BAND_H = 80;
    static constexpr const char* MEADOW_DIR = "assets/tiles/meadow_rich/";
    static constexpr std::array<const char*, 5> SHEETS{
        "assets/tiles/meadow_rich/nature.png", "assets/tiles/meadow_rich/village.png",
        "assets/tiles/meadow_rich/camp.png", "assets/props/mushroom_a.png", "assets/props/mushroom_b.png"};

    explicit TerrainArt(ImageLoader load);
    // Packaged images through the art library's texture cache.
    static ImageLoader loader_of(ArtLib& art);

    // The art of a biome, built on its first request.
    const ReliefArt& relief(const std::string& biome_id, const BiomeProfile& prof);
    bool has_relief(const std::string& biome_id) const { return _relief.count(biome_id) != 0; }
    // Null when any meadow image is missing (asked once per process).
    const MeadowArt* meadow();
    // A packaged image as a texture, cached by path; null when missing.
    TextureRef texture(const std::string& path);
    // Images read so far (tests check that cached art reads nothing).
    int image_reads() const { return _reads; }

    // The steps of the relief build, for tests and tools.
    static Image recolour(const Image& band, const std::array<double, 3>& hsv);
    static Image shade_stair(const Image& tile, const Color& face, const Color& lip, const Color& dark);
    static Image widen_stair(const Image& tile16);
    // Flat stand-ins when the images are missing.
    static Image flat_band();
    static Image flat_stair();
    // The 3 x 3 block of 16-px tiles at (x, y) of src turned into the 16
    // neighbour-mask tiles of one atlas row, written at row `row` of dst.
    static void autotile_row(const Image& src, int x, int y, Image& dst, int row);

private:
    std::optional<Image> _read(std::string_view path);

    ImageLoader _load;
    int _reads = 0;
    std::unordered_map<std::string, ReliefArt> _relief;
    bool _meadow_tried = false;
    std::optional<MeadowArt> _meadow;
    std::unordered_map<std::string, TextureRef> _textures;
    bool _warned_relief = false;
    bool _warned_detail = false;
};

}  // namespace fw
