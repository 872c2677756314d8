// art_build: turns the pixel-art sources in assets/art_src/*.txt into PNG
// images under assets/ and records them in assets/MANIFEST.json.
//
//   fernwhisk --tool=art_build -- [src=FOLDER] [out=FOLDER] [sheet=PATH]
//
// src= defaults to assets/art_src of the packaged root, out= to the packaged
// root itself (images go to its assets/ folders, the manifest to
// out/assets/MANIFEST.json, merged with the entries already there and written
// in key order). sheet= also writes every image built, at twice its size, into
// one picture. Prints "ART_BUILD sources=%d images=%d failed=%d".
//
// A source file is a few lines of settings and one or more text grids:
//
//   kind hero                 hero | enemy | boss | envobj | fx | sprite | atlas
//   name bee                  the hero or enemy id, the environment object record
//                             id; fx: the file name
//   id enemy_brambleking      boss and sprite: the manifest id
//   sheet na_larva            enemies and bosses: the sheet name (default the id)
//   size 16                   frame size; every grid is size x size
//   frames 6                  fx: the number of frame grids, one row of frames
//   path assets/x.png         sprite and atlas: the image written
//   scale 2                   sprite: every grid pixel becomes K x K pixels
//   width 128 / height 80     atlas: the image size
//   outline 2a1a33            colour drawn around the opaque pixels (sprites
//                             and effects only when given)
//   pal y ffd23c              a palette character and its colour
//   feet L R                  left and right foot characters (they step)
//   wings W                   wing characters (they flap)
//   back e=y m=y              character swaps that turn the front into the back
//   blink e=k                 character swaps of the idle blink frame
//   grid front | side | up    then `size` rows of characters, '.' transparent
//   grid N                    fx: frame N (0 .. frames - 1)
//   piece X Y W H [flat]      atlas: then H rows of W characters placed at (X, Y);
//                             "flat" draws the piece without the outline
//   fill X Y W H C            atlas: a rectangle of palette character C
//
// Heroes get "<name>.png" (the front, standing) and "<name>_dirs.png" (columns
// down, up, left, right; rows 0..3 the walk, row 4 the idle blink) under
// assets/heroes/critters; "side" faces right and is mirrored for the left, a
// missing "up" is the front with the `back` swaps. Enemies get
// "<sheet>_sheet.png" (row 0 idle, row 1 walk) and a still "<sheet>.png"
// under assets/enemies, bosses the same under assets/bosses. Environment
// objects get a still "<name>.png" under assets/envobj (the record's `art`).
// Effects go to
// assets/fx/<name>.png. Errors name the file and line; exit status 1 when a
// source does not parse or a file cannot be written.

#include "tools/art_build.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/color.hpp"
#include "engine/render/image.hpp"
#include "engine/sdl/image_io.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

struct Piece {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<std::string> rows;  // empty for a fill
    char fill = '.';
    bool flat = false;  // "flat": drawn without the outline (ground that tiles)
    int line = 0;
};

struct ArtSource {
    std::string kind;
    std::string name;
    std::string id;
    std::string sheet;
    std::string path;
    int size = 16;
    int frames = 0;
    int frames_line = 0;
    int scale = 1;
    int width = 0, height = 0;
    Color outline{0.16, 0.1, 0.2};
    bool outline_set = false;
    std::map<char, Color> palette;
    std::string feet;  // left foot char, right foot char
    std::string wings;
    std::map<char, char> back;
    std::map<char, char> blink;
    std::map<std::string, std::vector<std::string>> grids;
    std::vector<Piece> pieces;
};

using Grid = std::vector<std::string>;

std::map<char, char> parse_swaps(std::istringstream& in) {
    std::map<char, char> swaps;
    std::string item;
    while (in >> item)
        if (item.size() == 3 && item[1] == '=') swaps[item[0]] = item[2];
    return swaps;
}

const std::vector<std::string> KINDS = {"hero", "enemy", "boss", "envobj", "fx", "sprite", "atlas"};

// Reads h rows of w characters, each in the palette or '.'.
bool read_rows(std::istringstream& lines, int& number, int w, int h, const ArtSource& src, const std::string& file,
               Grid& out, std::string& error) {
    for (int row = 0; row < h; ++row) {
        std::string g;
        if (!std::getline(lines, g)) {
            error = format("%s:%d: grid is cut short (%d of %d rows)", file.c_str(), number, row, h);
            return false;
        }
        ++number;
        if (!g.empty() && g.back() == '\r') g.pop_back();
        if (static_cast<int>(g.size()) != w) {
            error = format("%s:%d: grid row is %zu wide, not %d", file.c_str(), number, g.size(), w);
            return false;
        }
        for (char c : g)
            if (c != '.' && !src.palette.count(c)) {
                error = format("%s:%d: '%c' is not in the palette", file.c_str(), number, c);
                return false;
            }
        out.push_back(g);
    }
    return true;
}

bool parse_source(const std::string& text, const std::string& file, ArtSource& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#') continue;
        const auto whole = [&](int& v, int lo, int hi) {
            if (!(in >> v) || v < lo || v > hi) {
                error =
                    format("%s:%d: %s needs a whole number from %d to %d", file.c_str(), number, word.c_str(), lo, hi);
                return false;
            }
            return true;
        };
        if (word == "kind") {
            in >> out.kind;
        } else if (word == "name") {
            in >> out.name;
        } else if (word == "id") {
            in >> out.id;
        } else if (word == "sheet") {
            in >> out.sheet;
        } else if (word == "path") {
            in >> out.path;
        } else if (word == "size") {
            if (!whole(out.size, 1, 256)) return false;
        } else if (word == "frames") {
            if (!whole(out.frames, 1, 64)) return false;
            out.frames_line = number;
        } else if (word == "scale") {
            if (!whole(out.scale, 1, 16)) return false;
        } else if (word == "width") {
            if (!whole(out.width, 1, 2048)) return false;
        } else if (word == "height") {
            if (!whole(out.height, 1, 2048)) return false;
        } else if (word == "outline") {
            std::string hex;
            in >> hex;
            out.outline = Color::from_hex(hex, out.outline);
            out.outline_set = true;
        } else if (word == "pal") {
            std::string ch, hex;
            in >> ch >> hex;
            const std::optional<Color> c = Color::parse_hex(hex);
            if (ch.size() != 1 || !c) {
                error = format("%s:%d: bad palette line", file.c_str(), number);
                return false;
            }
            out.palette[ch[0]] = *c;
        } else if (word == "feet") {
            std::string l, r;
            in >> l >> r;
            if (l.size() == 1 && r.size() == 1) out.feet = l + r;
        } else if (word == "wings") {
            in >> out.wings;
        } else if (word == "back") {
            out.back = parse_swaps(in);
        } else if (word == "blink") {
            out.blink = parse_swaps(in);
        } else if (word == "grid") {
            std::string which;
            in >> which;
            if (which.empty()) which = "front";
            Grid grid;
            if (!read_rows(lines, number, out.size, out.size, out, file, grid, error)) return false;
            out.grids[which] = std::move(grid);
        } else if (word == "piece" || word == "fill") {
            Piece piece;
            piece.line = number;
            if (!(in >> piece.x >> piece.y >> piece.w >> piece.h) || piece.w <= 0 || piece.h <= 0 || piece.w > 2048 ||
                piece.h > 2048) {
                error = format("%s:%d: %s needs X Y W H", file.c_str(), number, word.c_str());
                return false;
            }
            if (word == "fill") {
                std::string ch;
                in >> ch;
                if (ch.size() != 1 || (ch[0] != '.' && !out.palette.count(ch[0]))) {
                    error = format("%s:%d: fill needs a palette character", file.c_str(), number);
                    return false;
                }
                piece.fill = ch[0];
            } else {
                std::string flat;
                piece.flat = (in >> flat) && flat == "flat";
                if (!read_rows(lines, number, piece.w, piece.h, out, file, piece.rows, error)) return false;
            }
            out.pieces.push_back(std::move(piece));
        } else {
            error = format("%s:%d: unknown setting '%s'", file.c_str(), number, word.c_str());
            return false;
        }
    }
    if (std::find(KINDS.begin(), KINDS.end(), out.kind) == KINDS.end()) {
        error = format("%s: needs kind hero|enemy|boss|envobj|fx|sprite|atlas", file.c_str());
        return false;
    }
    if (out.kind == "hero" || out.kind == "enemy" || out.kind == "boss" || out.kind == "envobj") {
        if (out.name.empty() || !out.grids.count("front")) {
            error = format("%s: needs a name and a front grid", file.c_str());
            return false;
        }
        if (out.kind == "hero" && !out.grids.count("side")) {
            error = format("%s: a hero needs a side grid", file.c_str());
            return false;
        }
        if (out.kind == "boss" && out.id.empty()) {
            error = format("%s: a boss needs the manifest id its record names", file.c_str());
            return false;
        }
    } else if (out.kind == "fx") {
        if (out.name.empty() || out.frames <= 0) {
            error = format("%s: an effect needs a name and frames", file.c_str());
            return false;
        }
        if (static_cast<int>(out.grids.size()) != out.frames) {
            error = format("%s:%d: %d frames named, %zu grids given", file.c_str(), out.frames_line, out.frames,
                           out.grids.size());
            return false;
        }
        for (int i = 0; i < out.frames; ++i)
            if (!out.grids.count(std::to_string(i))) {
                error = format("%s: frame grid %d is missing", file.c_str(), i);
                return false;
            }
    } else if (out.kind == "sprite") {
        if (out.path.empty() || out.grids.size() != 1) {
            error = format("%s: a sprite needs a path and exactly one grid", file.c_str());
            return false;
        }
    } else if (out.kind == "atlas") {
        if (out.path.empty() || out.width <= 0 || out.height <= 0) {
            error = format("%s: an atlas needs a path, width and height", file.c_str());
            return false;
        }
        for (const Piece& p : out.pieces)
            if (p.x < 0 || p.y < 0 || p.x + p.w > out.width || p.y + p.h > out.height) {
                error = format("%s:%d: piece (%d, %d, %d, %d) lies outside the %dx%d image", file.c_str(), p.line, p.x,
                               p.y, p.w, p.h, out.width, out.height);
                return false;
            }
    }
    if (out.sheet.empty()) out.sheet = out.name;
    return true;
}

Grid swapped(const Grid& g, const std::map<char, char>& swaps) {
    Grid out = g;
    for (std::string& row : out)
        for (char& c : row)
            if (auto it = swaps.find(c); it != swaps.end()) c = it->second;
    return out;
}

Grid mirrored(const Grid& g) {
    Grid out = g;
    for (std::string& row : out) std::reverse(row.begin(), row.end());
    return out;
}

// How one frame moves the parts of a pose.
struct Motion {
    int bob = 0;      // whole body, pixels (negative: up)
    int left_dy = 0;  // extra lift of the left foot
    int right_dy = 0;
    int left_dx = 0;  // stride of the left foot (side view)
    int right_dx = 0;
    int wing_dy = 0;
};

// Draws the pose into dst at (ox, oy) and outlines it inside its cell.
void draw_pose(const ArtSource& src, const Grid& grid, const Motion& m, Image& dst, int ox, int oy) {
    const int n = src.size;
    Image cell = Image::create(n, n);
    const char left = src.feet.size() == 2 ? src.feet[0] : '\0';
    const char right = src.feet.size() == 2 ? src.feet[1] : '\0';
    // Feet first, so the body covers them where they overlap.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const char c = grid[y][x];
                if (c == '.') continue;
                const bool foot = c == left || c == right;
                if (foot != (pass == 0)) continue;
                int dx = 0, dy = m.bob;
                if (c == left) {
                    dy = m.left_dy;
                    dx = m.left_dx;
                } else if (c == right) {
                    dy = m.right_dy;
                    dx = m.right_dx;
                } else if (src.wings.find(c) != std::string::npos) {
                    dy += m.wing_dy;
                }
                cell.set_pixel(x + dx, y + dy, src.palette.at(c));
            }
    const Image filled = cell;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (filled.get_rgba8(x, y).a != 0) continue;
            const auto solid = [&](int px, int py) { return filled.get_rgba8(px, py).a != 0; };
            if (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1))
                cell.set_pixel(x, y, src.outline);
        }
    dst.blend_rect(cell, cell.rect(), ox, oy);
}

// The four walk frames: a bob with the feet taking turns; in the side view
// the feet also stride.
Motion walk(int frame, bool side) {
    static constexpr int BOB[4] = {0, -1, 0, -1};
    Motion m;
    m.bob = BOB[frame];
    m.wing_dy = frame % 2 == 1 ? -1 : 1;
    if (frame == 1) {
        m.left_dy = -1;
        if (side) m.left_dx = 1, m.right_dx = -1;
    } else if (frame == 3) {
        m.right_dy = -1;
        if (side) m.left_dx = -1, m.right_dx = 1;
    }
    return m;
}

// Idle: a slow breath, the body settling a pixel onto its feet.
Motion idle(int frame) {
    static constexpr int BOB[4] = {0, 0, 1, 1};
    Motion m;
    m.bob = BOB[frame];
    m.wing_dy = frame % 2 == 1 ? -1 : 0;
    return m;
}

// Every image one run builds, in order, for the contact sheet.
using Built = std::vector<Image>;

bool save(const Image& img, const fs::path& path, Built& built) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!save_png(img, path)) {
        log_error(format("art_build: cannot write %s", path.string().c_str()));
        return false;
    }
    built.push_back(img);
    return true;
}

bool build_hero(const ArtSource& src, const fs::path& out, nlohmann::json& man, Built& built) {
    const int n = src.size;
    const Grid& front = src.grids.at("front");
    const Grid up = src.grids.count("up") ? src.grids.at("up") : swapped(front, src.back);
    const Grid& side = src.grids.at("side");
    const Grid dirs[4] = {front, up, mirrored(side), side};
    Image sheet = Image::create(4 * n, 5 * n);
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) draw_pose(src, dirs[col], walk(row, col >= 2), sheet, col * n, row * n);
        Motion breath;
        breath.bob = 1;
        draw_pose(src, swapped(dirs[col], src.blink), breath, sheet, col * n, 4 * n);
    }
    Image still = Image::create(n, n);
    draw_pose(src, front, Motion{}, still, 0, 0);
    const std::string base = "assets/heroes/critters/" + src.name;
    man["hero_" + src.name] = {{"tex", base + ".png"}};
    return save(still, out / (base + ".png"), built) && save(sheet, out / (base + "_dirs.png"), built);
}

// Enemies and bosses: four frames a row, row 0 idle, row 1 walk.
bool build_walker(const ArtSource& src, const fs::path& out, nlohmann::json& man, Built& built) {
    const int n = src.size;
    const Grid& front = src.grids.at("front");
    Image sheet = Image::create(4 * n, 2 * n);
    for (int f = 0; f < 4; ++f) {
        draw_pose(src, front, idle(f), sheet, f * n, 0);
        draw_pose(src, front, walk(f, false), sheet, f * n, n);
    }
    Image still = Image::create(n, n);
    draw_pose(src, front, Motion{}, still, 0, 0);
    const bool boss = src.kind == "boss";
    const std::string base = (boss ? "assets/bosses/" : "assets/enemies/") + src.sheet;
    man[boss ? src.id : "enemy_" + src.name] = {{"tex", base + ".png"}, {"sheet", base + "_sheet.png"}};
    return save(still, out / (base + ".png"), built) && save(sheet, out / (base + "_sheet.png"), built);
}

// An environment object: one still of its front grid.
bool build_envobj(const ArtSource& src, const fs::path& out, nlohmann::json& man, Built& built) {
    Image still = Image::create(src.size, src.size);
    draw_pose(src, src.grids.at("front"), Motion{}, still, 0, 0);
    const std::string path = "assets/envobj/" + src.name + ".png";
    man["envobj_" + src.name] = {{"tex", path}};
    return save(still, out / path, built);
}

// A grid drawn as it is, each pixel scale x scale, outlined when asked.
Image plain(const ArtSource& src, const Grid& g, int scale, bool outlined = true) {
    const int h = static_cast<int>(g.size());
    const int w = h ? static_cast<int>(g[0].size()) : 0;
    Image img = Image::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (g[y][x] != '.') img.set_pixel(x, y, src.palette.at(g[y][x]));
    if (src.outline_set && outlined) {
        const Image solid = img;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (solid.get_rgba8(x, y).a != 0) continue;
                const auto on = [&](int px, int py) { return solid.get_rgba8(px, py).a != 0; };
                if (on(x - 1, y) || on(x + 1, y) || on(x, y - 1) || on(x, y + 1)) img.set_pixel(x, y, src.outline);
            }
    }
    if (scale > 1) img.resize(w * scale, h * scale, Interpolation::NEAREST);
    return img;
}

bool build_fx(const ArtSource& src, const fs::path& out, Built& built) {
    const int n = src.size;
    Image sheet = Image::create(n * src.frames, n);
    for (int i = 0; i < src.frames; ++i)
        sheet.blit_rect(plain(src, src.grids.at(std::to_string(i)), 1), {0, 0, n, n}, i * n, 0);
    return save(sheet, out / ("assets/fx/" + src.name + ".png"), built);
}

bool build_sprite(const ArtSource& src, const fs::path& out, nlohmann::json& man, Built& built) {
    if (!src.id.empty()) man[src.id] = {{"tex", src.path}};
    return save(plain(src, src.grids.begin()->second, src.scale), out / src.path, built);
}

bool build_atlas(const ArtSource& src, const fs::path& out, nlohmann::json& man, Built& built) {
    Image img = Image::create(src.width, src.height);
    for (const Piece& p : src.pieces) {
        if (p.rows.empty()) {
            img.fill_rect({p.x, p.y, p.w, p.h}, p.fill == '.' ? Color::TRANSPARENT : src.palette.at(p.fill));
            continue;
        }
        const Image piece = plain(src, p.rows, 1, !p.flat);
        img.blend_rect(piece, piece.rect(), p.x, p.y);
    }
    if (!src.id.empty()) man[src.id] = {{"tex", src.path}};
    return save(img, out / src.path, built);
}

// Every image at twice its size, left to right in rows 1024 px wide.
Image contact_sheet(const Built& built) {
    constexpr int W = 1024, GAP = 4;
    int x = GAP, y = GAP, row_h = 0, bottom = GAP;
    std::vector<std::pair<int, int>> at;
    for (const Image& img : built) {
        const int w = 2 * img.width(), h = 2 * img.height();
        if (x + w > W - GAP && x > GAP) {
            x = GAP;
            y += row_h + GAP;
            row_h = 0;
        }
        at.emplace_back(x, y);
        x += w + GAP;
        row_h = std::max(row_h, h);
        bottom = std::max(bottom, y + h + GAP);
    }
    Image sheet = Image::create(W, bottom, Color{0.17, 0.2, 0.17});
    for (size_t i = 0; i < built.size(); ++i) {
        const Image big = built[i].resized(2 * built[i].width(), 2 * built[i].height(), Interpolation::NEAREST);
        sheet.blend_rect(big, big.rect(), at[i].first, at[i].second);
    }
    return sheet;
}

}  // namespace

ArtBuildCounts art_build(const fs::path& src_dir, const fs::path& out, const std::string& sheet_path) {
    ArtBuildCounts counts;
    const fs::path man_path = out / "assets/MANIFEST.json";
    nlohmann::json man = nlohmann::json::object();
    if (std::optional<std::string> old = read_file(man_path)) {
        // The entries of other art live in the same file: one that does not
        // read is left for a person to look at, never written over.
        nlohmann::json parsed;
        if (json_depth_within(*old)) parsed = nlohmann::json::parse(*old, nullptr, false);
        if (!parsed.is_object()) {
            log_error(
                format("art_build: %s is not a readable manifest; fix or remove it first", man_path.string().c_str()));
            counts.ok = false;
            return counts;
        }
        man = std::move(parsed);
    }

    std::vector<fs::path> sources;
    std::error_code ec;
    for (fs::directory_iterator it(src_dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt") sources.push_back(it->path());
    std::sort(sources.begin(), sources.end());
    counts.sources = static_cast<int>(sources.size());
    if (sources.empty()) {
        log_error(format("art_build: no sources in %s", src_dir.string().c_str()));
        counts.ok = false;
        return counts;
    }

    Built built;
    for (const fs::path& file : sources) {
        const std::optional<std::string> text = read_file(file);
        ArtSource src;
        std::string error;
        if (!text || !parse_source(*text, file.filename().string(), src, error)) {
            log_error("art_build: " + (error.empty() ? "cannot read " + file.string() : error));
            ++counts.failed;
            continue;
        }
        bool ok = false;
        if (src.kind == "hero")
            ok = build_hero(src, out, man, built);
        else if (src.kind == "envobj")
            ok = build_envobj(src, out, man, built);
        else if (src.kind == "fx")
            ok = build_fx(src, out, built);
        else if (src.kind == "sprite")
            ok = build_sprite(src, out, man, built);
        else if (src.kind == "atlas")
            ok = build_atlas(src, out, man, built);
        else
            ok = build_walker(src, out, man, built);
        if (!ok) ++counts.failed;
    }
    counts.images = static_cast<int>(built.size());
    if (!write_file_atomic(man_path, man.dump(2) + "\n")) {
        log_error(format("art_build: cannot write %s", man_path.string().c_str()));
        ++counts.failed;
    }
    if (!sheet_path.empty()) {
        Built none;
        if (!save(contact_sheet(built), sheet_path, none)) ++counts.failed;
    }
    counts.ok = counts.failed == 0;
    return counts;
}

int tool_art_build(App& app, const ToolArgs& args) {
    const fs::path root = app.files().root();
    const fs::path src_dir = args.text("src", (root / "assets/art_src").string());
    const fs::path out = args.text("out", root.string());
    const ArtBuildCounts c = art_build(src_dir, out, args.text("sheet"));
    std::printf("ART_BUILD sources=%d images=%d failed=%d\n", c.sources, c.images, c.failed);
    std::fflush(stdout);
    return c.ok ? 0 : 1;
}

}  // namespace fw
