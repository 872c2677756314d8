// The doll's pixel art as rows of palette letters, its grips and the weapon
// and trinket looks, and the shared texture builder.
//
// Letters: a main colour, b main lightened, c main darkened, g accent,
// w near white, m metal grey, h handle brown; anything else is transparent.

#include <cmath>
#include <unordered_map>

#include "art/run_art.hpp"
#include "cosmetics/cosmetics.hpp"
#include "cosmetics/paper_doll.hpp"
#include "engine/render/image.hpp"
#include "ui/run_icons.hpp"

namespace fw {

namespace {

using Rows = std::vector<std::string>;

// Built on the first call and then shared by every lookup, so art_rows copies an entry before it
// changes it. The keys are views of string literals, which live as long as the program.
const std::unordered_map<std::string_view, Rows>& arts() {
    static const std::unordered_map<std::string_view, Rows> a = {
        {"needle", {".w.", ".a.", ".a.", ".a.", "bgb", ".h.", ".h."}},
        {"bow", {"wb..", "w.a.", "w..c", "w..h", "w..c", "w.a.", "wb.."}},
        {"wand", {"..g..", ".gwg.", "gwwwg", ".gwg.", ".g.g.", "..h..", "..h..", "..h.."}},
        {"staff", {".gg.", "gwgg", "gggg", ".gg.", "..a.", "..h.", "..h.", "..h."}},
        {"bell", {"..h..", "..h..", ".aaa.", ".bbb.", "aaaaa", "ccccc", "..g.."}},
        {"lantern", {"..m..", ".mmm.", "mgggm", "mgwgm", "mgggm", ".mmm."}},
        {"claw", {"w.w.w", "a.a.a", "aabaa", ".aca.", "..c.."}},
        {"whip", {".aa..", "a..a.", "a....", ".a...", "..aa.", "....c", "...h.", "...h."}},
        {"blade", {"..w..", ".wb..", ".wb..", ".wba.", ".wba.", ".wba.", "mmmmm", "..h..", "..h.."}},
        {"rang", {"a....", "ba...", ".ba..", "..bc.", ".ca..", "ca...", "c...."}},
        {"wrench", {"a...a", "a.w.a", "aaaaa", ".aaa.", "..a..", "..h..", "..h..", "..h.."}},
        {"crown", {"a..a..a", "ab.a.ba", "agagaga", "ccccccc"}},
        {"ribbon", {"ab.ba", "aagaa", "c...c"}},
        {"sprout", {"bb.aa", ".bca.", "..c.."}},
        {"witch", {"......aa.", ".....a...", "....aa...", "...aaa...", "..ggggg..", "ccccccccc"}},
        {"flower", {"g.w.g.w.g", "aaaaaaaaa"}},
        // Mirrored: stored as the left half.
        {"cape",
         {"....baaaa", "...baaaaa", "...baaaaa", "..baaaaaa", "..baaaaaa", ".baaaaaaa", ".baaaaaaa", "baaaaaaaa",
          "a.a.a.a.a"}},
        {"wings", {"bb........", "abb.......", "aaabb....c", ".aaaaab.cc", "..aaaaaacc", "...baaaacc", ".....bb..."}},
        {"batwings",
         {"c.........", "aa.......c", "aaaa....cc", "aaaaaa.acc", "aaaaaaaacc", "a.a.aaaacc", "....a.a..."}},
        {"satchel", {".hhhh.", ".h..h.", "bbbbbb", "aagaaa", "aaaaaa", "cccccc"}},
        {"shell", {"..aaaa..", ".abbbba.", "abaaaaba", "abacgaba", "abaagaba", ".abbbba.", "..aaaa.."}},
        {"orb", {".gg.", "gwgg", "gggg", ".gg."}},
        {"star", {"..g..", ".ggg.", "ggwgg", ".ggg.", "g...g"}},
        {"moon", {".aa", "a..", "a..", "a..", ".aa"}},
        {"heart", {".a.a.", "abaaa", "aaaaa", ".aaa.", "..a.."}},
    };
    return a;
}

// The arts stored as a left half. A new half-width art must be named here as well, or just its
// left side is drawn.
bool mirrored(std::string_view art) {
    return art == "cape" || art == "wings" || art == "batwings";
}

// Swept by every art texture and icon miniature: one pixel of outline where a
// transparent pixel touches an opaque one, tested on an unchanged copy.
void outline(Image& img) {
    // Without the copy, an outline pixel just set would count as solid for the next pixel tested,
    // and the line would spread across the empty area.
    const Image copy = img;
    const Color line = RunArt::OUTLINE;
    const int w = img.width(), h = img.height();
    // Positions outside the image count as empty, so border pixels need no special case below.
    auto solid = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && copy.get_pixel(x, y).a > 0.5; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Just fully transparent pixels may take the line, so the outline never paints over
            // the art itself.
            if (copy.get_rgba8(x, y).a != 0) continue;
            // Four neighbours, no diagonals: a pixel that touches the art at a corner alone stays
            // empty, which keeps the outline one pixel thin there.
            if (solid(x + 1, y) || solid(x - 1, y) || solid(x, y + 1) || solid(x, y - 1)) img.set_pixel(x, y, line);
        }
}

// Textures from tex and icon_tex live side by side here and stay until the program ends. The
// "icon:" prefix marks the miniatures' keys.
std::unordered_map<std::string, TextureRef>& cache() {
    static std::unordered_map<std::string, TextureRef> c;
    return c;
}

// Clears `set` when the letter paints nothing; the returned colour then has no meaning and the
// caller must skip the pixel.
Color letter(char ch, const Color& main, const Color& accent, bool& set) {
    set = true;
    switch (ch) {
        case 'a':
            return main;
        case 'b':
            // Moves each channel 40 percent of the way to white: 0.5 becomes 0.7, and 1.0 stays
            // 1.0, so the result cannot leave the range.
            return {main.r + (1 - main.r) * 0.4, main.g + (1 - main.g) * 0.4, main.b + (1 - main.b) * 0.4, main.a};
        case 'c':
            // Keeps 65 percent of each channel: 0.8 becomes 0.52.
            return {main.r * 0.65, main.g * 0.65, main.b * 0.65, main.a};
        case 'g':
            return accent;
        case 'w':
            // This and the next two letters ignore the item's colours, so highlights, metal and
            // handles look alike on every item.
            return {1.0, 1.0, 0.94};
        case 'm':
            return {0.72, 0.74, 0.80};
        case 'h':
            return {0.50, 0.32, 0.18};
        default:
            set = false;
            return Color::TRANSPARENT;
    }
}

}  // namespace

std::vector<std::string> PaperDoll::art_rows(std::string_view art) {
    auto it = arts().find(art);
    if (it == arts().end()) return {};
    Rows rows = it->second;
    // Appends each row's reverse, last column included, so the middle column is doubled: "ab"
    // becomes "abba", and the ten-letter wings rows come out twenty wide.
    if (mirrored(art))
        for (std::string& r : rows) r += std::string(r.rbegin(), r.rend());
    return rows;
}

// The order is that of an unordered map, so a caller that needs a stable list must sort it.
std::vector<std::string> PaperDoll::art_names() {
    std::vector<std::string> out;
    for (const auto& [name, rows] : arts()) out.emplace_back(name);
    return out;
}

// Counted in the finished texture, whose outline margin shifts the art by one: the needle's upper
// handle letter is at column 1, row 5 of its rows, hence {2, 6}. refresh() uses the negated value
// as the sprite's offset, which puts this pixel at the sprite's origin. Change a weapon's rows and
// its grip must follow.
Vec2 PaperDoll::grip(std::string_view art) {
    static const std::unordered_map<std::string_view, Vec2> g = {
        {"needle", {2, 6}}, {"bow", {4, 4}},     {"wand", {3, 7}},   {"staff", {3, 7}},
        {"bell", {3, 2}},   {"lantern", {3, 1}}, {"claw", {3, 5}},   {"whip", {4, 7}},
        {"blade", {3, 8}},  {"rang", {3, 4}},    {"wrench", {3, 7}},
    };
    auto it = g.find(art);
    // An art without an entry hangs by its top-left corner.
    return it == g.end() ? Vec2{} : it->second;
}

// The art named here must have rows in arts() and should have a grip; the two colours are hex text
// that tex() parses.
PaperDoll::Look PaperDoll::weapon_look(std::string_view id) {
    static const std::unordered_map<std::string_view, Look> w = {
        {"acornrang", {"rang", "9e6633", "9e6633"}},        {"bubble", {"staff", "8a6a4a", "9fdcff"}},
        {"cog_legion", {"wrench", "e0b84a", "e0b84a"}},     {"cogbot", {"wrench", "b8bcc8", "b8bcc8"}},
        {"comet_bow", {"bow", "ffc84a", "ffc84a"}},         {"dewbow", {"bow", "8cc8ff", "8cc8ff"}},
        {"fireflies", {"lantern", "b8bcc8", "f0ff80"}},     {"frostbell", {"bell", "b4e4ff", "ffffff"}},
        {"glimmer_trail", {"wand", "8a6a4a", "fff2a0"}},    {"leafblade", {"blade", "72cc58", "72cc58"}},
        {"meteor_garden", {"wand", "8a6a4a", "ff8c40"}},    {"moonbeam", {"staff", "8a6a4a", "dcdcff"}},
        {"petalstorm", {"wand", "8a6a4a", "ff9cd8"}},       {"quill", {"needle", "8c7358", "c8b090"}},
        {"royal_stingers", {"needle", "ffd84a", "e84a66"}}, {"shadow_fangs", {"claw", "735a99", "735a99"}},
        {"slimetrail", {"staff", "8a6a4a", "8ce666"}},      {"sparkchain", {"wand", "8a6a4a", "9ce6ff"}},
        {"starfall", {"wand", "8a6a4a", "ffe666"}},         {"stinger", {"needle", "f2cc4a", "8c5a2a"}},
        {"thornstorm", {"needle", "72b24a", "a0d870"}},     {"thornwhip", {"whip", "66b24a", "66b24a"}},
        {"tidal_orb", {"staff", "8a6a4a", "5a9cff"}},       {"twinclaw", {"claw", "d88c4a", "d88c4a"}},
    };
    auto it = w.find(id);
    // An unlisted weapon still gets something to hold: a brown wand with a white tip.
    return it == w.end() ? Look{"wand", "8a6a4a", "ffffff"} : it->second;
}

// Art and both colours make up the key, so one shape in two colourings takes two entries, while
// items that agree in all three share a texture.
TextureRef PaperDoll::tex(std::string_view art, std::string_view main, std::string_view accent) {
    const std::string key = std::string(art) + std::string(main) + std::string(accent);
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    // An unknown art has no rows and ends as an empty 2 x 2 texture, not as null.
    const Rows rows = art_rows(art);
    size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.size());
    // One spare pixel on each side leaves room for the outline: the 5 x 9 blade gives a 7 x 11
    // image.
    Image img = Image::create(static_cast<int>(width) + 2, static_cast<int>(rows.size()) + 2);
    const Color m = Color::from_hex(main), g = Color::from_hex(accent);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            bool set = false;
            const Color col = letter(rows[y][x], m, g, set);
            if (set) img.set_pixel(static_cast<int>(x) + 1, static_cast<int>(y) + 1, col);
        }
    // Has to wait until all letters are placed, since it looks at the neighbours on every side.
    outline(img);
    TextureRef t = Texture::from_image(std::move(img));
    c.emplace(key, t);
    return t;
}

TextureRef PaperDoll::icon_tex(std::string_view trinket_id, RunIcons* icons) {
    const std::string key = "icon:" + std::string(trinket_id);
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    TextureRef src = icons ? icons->tex("trinket", trinket_id) : nullptr;
    if (!src || src->image().is_empty()) return tex("orb", "ffffff", Color(0.8, 0.9, 1.0).to_hex(false));
    // Eight pixels of icon plus the outline margin make the 10 x 10 result.
    const Image small = src->image().resized(8, 8, Interpolation::BILINEAR);
    Image img = Image::create(10, 10);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            Color p = small.get_pixel(x, y);
            // Scaling leaves half-transparent edges. They are forced to all or nothing, because
            // outline() draws just on alpha 0 and leans on alpha above 0.5: 0.4 is dropped, 0.5
            // becomes 1.0.
            if (p.a <= 0.45) continue;
            p.a = 1.0;
            img.set_pixel(x + 1, y + 1, p);
        }
    outline(img);
    TextureRef t = Texture::from_image(std::move(img));
    c.emplace(key, t);
    return t;
}

TextureRef PaperDoll::cos_tex(std::string_view cosmetic_id) {
    const CosmeticItem* it = cosmetic_catalog::find(cosmetic_id);
    if (!it || it->gear.empty()) return nullptr;
    // A cosmetic without a second colour uses its first for the accent too.
    return tex(it->gear, it->col, it->col2.empty() ? it->col : it->col2);
}

}  // namespace fw
