// art_build: turns the pixel-art sources in assets/art_src/*.txt into PNG
// sheets under assets/ and records them in assets/MANIFEST.json.
//
//   fernwhisk --tool=art_build -- [src=FOLDER] [out=FOLDER]
//
// src= defaults to assets/art_src of the packaged root, out= to the packaged
// root itself (sheets go to its assets/ folders, the manifest to
// out/assets/MANIFEST.json, merged with the entries already there).
//
// A source file is a few lines of settings and one or more text grids:
//
//   kind hero                 hero | enemy
//   name bee                  the hero or enemy id
//   sheet na_larva            enemies: the sheet name (default the id)
//   size 16                   frame size; every grid is size x size
//   outline 2a1a33            colour drawn around the opaque pixels
//   pal y ffd23c              a palette character and its colour
//   feet L R                  left and right foot characters (they step)
//   wings W                   wing characters (they flap)
//   back e=y m=y              character swaps that turn the front into the back
//   blink e=k                 character swaps of the idle blink frame
//   grid front | side | up    then `size` rows of characters, '.' transparent
//
// Heroes get "<name>.png" (the front, standing) and "<name>_dirs.png" (columns
// down, up, left, right; rows 0..3 the walk, row 4 the idle blink) under
// assets/heroes/critters; "side" faces right and is mirrored for the left, a
// missing "up" is the front with the `back` swaps. Enemies get
// "<sheet>_sheet.png" (row 0 idle, row 1 walk) and a still "<sheet>.png"
// under assets/enemies. Exit status 1 when a source does not parse or a file
// cannot be written.

#include <algorithm>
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

struct ArtSource {
    std::string kind;
    std::string name;
    std::string sheet;
    int size = 16;
    Color outline{0.16, 0.1, 0.2};
    std::map<char, Color> palette;
    std::string feet;  // left foot char, right foot char
    std::string wings;
    std::map<char, char> back;
    std::map<char, char> blink;
    std::map<std::string, std::vector<std::string>> grids;
};

using Grid = std::vector<std::string>;

std::map<char, char> parse_swaps(std::istringstream& in) {
    std::map<char, char> swaps;
    std::string item;
    while (in >> item)
        if (item.size() == 3 && item[1] == '=') swaps[item[0]] = item[2];
    return swaps;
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
        if (word == "kind") {
            in >> out.kind;
        } else if (word == "name") {
            in >> out.name;
        } else if (word == "sheet") {
            in >> out.sheet;
        } else if (word == "size") {
            in >> out.size;
        } else if (word == "outline") {
            std::string hex;
            in >> hex;
            out.outline = Color::from_hex(hex, out.outline);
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
            Grid grid;
            for (int row = 0; row < out.size; ++row) {
                std::string g;
                if (!std::getline(lines, g)) break;
                ++number;
                if (!g.empty() && g.back() == '\r') g.pop_back();
                if (static_cast<int>(g.size()) != out.size) {
                    error = format("%s:%d: grid row is %zu wide, not %d", file.c_str(), number, g.size(), out.size);
                    return false;
                }
                for (char c : g)
                    if (c != '.' && !out.palette.count(c)) {
                        error = format("%s:%d: '%c' is not in the palette", file.c_str(), number, c);
                        return false;
                    }
                grid.push_back(g);
            }
            if (static_cast<int>(grid.size()) != out.size) {
                error = format("%s: grid %s is cut short", file.c_str(), which.c_str());
                return false;
            }
            out.grids[which] = std::move(grid);
        } else {
            error = format("%s:%d: unknown setting '%s'", file.c_str(), number, word.c_str());
            return false;
        }
    }
    if (out.name.empty() || (out.kind != "hero" && out.kind != "enemy") || !out.grids.count("front")) {
        error = format("%s: needs kind hero|enemy, a name and a front grid", file.c_str());
        return false;
    }
    if (out.kind == "hero" && !out.grids.count("side")) {
        error = format("%s: a hero needs a side grid", file.c_str());
        return false;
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

bool save(const Image& img, const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!save_png(img, path)) {
        log_error(format("art_build: cannot write %s", path.string().c_str()));
        return false;
    }
    log_info(format("art_build: %s %dx%d", path.string().c_str(), img.width(), img.height()));
    return true;
}

bool build_hero(const ArtSource& src, const fs::path& out, nlohmann::ordered_json& man) {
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
    return save(still, out / (base + ".png")) && save(sheet, out / (base + "_dirs.png"));
}

bool build_enemy(const ArtSource& src, const fs::path& out, nlohmann::ordered_json& man) {
    const int n = src.size;
    const Grid& front = src.grids.at("front");
    Image sheet = Image::create(4 * n, 2 * n);
    for (int f = 0; f < 4; ++f) {
        draw_pose(src, front, idle(f), sheet, f * n, 0);
        draw_pose(src, front, walk(f, false), sheet, f * n, n);
    }
    Image still = Image::create(n, n);
    draw_pose(src, front, Motion{}, still, 0, 0);
    const std::string base = "assets/enemies/" + src.sheet;
    man["enemy_" + src.name] = {{"tex", base + ".png"}, {"sheet", base + "_sheet.png"}};
    return save(still, out / (base + ".png")) && save(sheet, out / (base + "_sheet.png"));
}

}  // namespace

int tool_art_build(App& app, const ToolArgs& args) {
    const fs::path root = app.files().root();
    const fs::path src_dir = args.text("src", (root / "assets/art_src").string());
    const fs::path out = args.text("out", root.string());
    const fs::path man_path = out / "assets/MANIFEST.json";

    nlohmann::ordered_json man = nlohmann::ordered_json::object();
    if (std::optional<std::string> old = read_file(man_path)) {
        // The entries of other art live in the same file: one that does not
        // read is left for a person to look at, never written over.
        nlohmann::ordered_json parsed;
        if (json_depth_within(*old)) parsed = nlohmann::ordered_json::parse(*old, nullptr, false);
        if (!parsed.is_object()) {
            log_error(
                format("art_build: %s is not a readable manifest; fix or remove it first", man_path.string().c_str()));
            return 1;
        }
        man = std::move(parsed);
    }

    std::vector<fs::path> sources;
    std::error_code ec;
    for (fs::directory_iterator it(src_dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt") sources.push_back(it->path());
    std::sort(sources.begin(), sources.end());
    if (sources.empty()) {
        log_error(format("art_build: no sources in %s", src_dir.string().c_str()));
        return 1;
    }

    bool ok = true;
    for (const fs::path& file : sources) {
        const std::optional<std::string> text = read_file(file);
        ArtSource src;
        std::string error;
        if (!text || !parse_source(*text, file.filename().string(), src, error)) {
            log_error("art_build: " + (error.empty() ? "cannot read " + file.string() : error));
            ok = false;
            continue;
        }
        ok = (src.kind == "hero" ? build_hero(src, out, man) : build_enemy(src, out, man)) && ok;
    }
    if (!write_file_atomic(man_path, man.dump(2) + "\n")) {
        log_error(format("art_build: cannot write %s", man_path.string().c_str()));
        ok = false;
    }
    log_info(format("art_build: %zu sources, manifest %zu entries", sources.size(), man.size()));
    return ok ? 0 : 1;
}

}  // namespace fw
