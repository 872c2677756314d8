// render_bench_scene: draws a busy scene (thousands of sprites from a runtime
// atlas, particle emitters, outlined and aligned text) for a number of frames,
// headless with the software renderer or in a window (display=1), writes the
// last frame as a PNG and prints one tagged result line:
//
//   RENDER_BENCH frames=60 sprites=3000 particles=... labels=... mode=headless
//       ms_per_frame=... draw_calls=... png=/abs/path.png
//
// Arguments: frames= (60), sprites= (3000), emitters= (8), labels= (24),
// seed= (1), display= (0), out= ("render_bench_scene.png", relative to the
// current folder; the tool never writes into the player's folder).
//
// The scene is loaded the way screens are: a factory registered by path on a
// ResourceLoader, whose preparation makes the textures and whose build makes
// the nodes on this thread.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/render/gradient.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/label_2d.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace {

namespace fs = std::filesystem;

// This key ties registration to loading: register_scene, the threaded request, its polling and the
// foreground fallback must all name the same path.
constexpr const char* SCENE_PATH = "scenes/tools/render_bench";
constexpr int VIEW_W = 640;
constexpr int VIEW_H = 360;
constexpr int CELL = 16;
// Columns are hues and rows are shapes, so the atlas is 8 * 16 by 4 * 16 = 128 x 64 pixels with 32
// cells. A row past the third falls into the square case of make_atlas.
constexpr int ATLAS_COLS = 8;
constexpr int ATLAS_ROWS = 4;
constexpr double DT = 1.0 / 60.0;
constexpr double TAU = 2.0 * std::numbers::pi;

// Sprite art made in code: discs, rings, diamonds and squares in eight hues.
Image make_atlas() {
    Image img = Image::create(ATLAS_COLS * CELL, ATLAS_ROWS * CELL);
    for (int row = 0; row < ATLAS_ROWS; ++row) {
        for (int col = 0; col < ATLAS_COLS; ++col) {
            // The hue depends on the column alone and steps by 1/8, from 0 to 0.875. It stops
            // short of 1.0, where the hue circle would repeat column 0.
            const Color c = Color::from_hsv(col / static_cast<double>(ATLAS_COLS), 0.55, 0.95);
            for (int y = 0; y < CELL; ++y) {
                for (int x = 0; x < CELL; ++x) {
                    // The extra 0.5 measures from the pixel's centre, so the offsets run evenly
                    // from -7.5 to 7.5 and the shapes come out symmetric.
                    const double dx = x + 0.5 - CELL / 2.0, dy = y + 0.5 - CELL / 2.0;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    bool ink = false;
                    switch (row) {
                        case 0:
                            ink = d < CELL / 2.0 - 1;
                            break;
                        case 1:
                            // With CELL = 16 this keeps distances between 4 and 7, a band three
                            // pixels wide. The outer limit of 7 leaves the cell's border pixels
                            // (offset 7.5) without ink, which keeps neighbouring cells apart.
                            ink = d < CELL / 2.0 - 1 && d > CELL / 2.0 - 4;
                            break;
                        case 2:
                            ink = std::abs(dx) + std::abs(dy) < CELL / 2.0 - 1;
                            break;
                        default:
                            ink = std::abs(dx) < CELL / 2.0 - 2 && std::abs(dy) < CELL / 2.0 - 2;
                            break;
                    }
                    // Pixels from y = 10 down (dy = 2.5 and more) are darkened by a quarter, which
                    // gives the flat shapes a shaded lower part.
                    if (ink) img.set_pixel(col * CELL + x, row * CELL + y, c.darkened(dy > 2 ? 0.25 : 0.0));
                }
            }
        }
    }
    return img;
}

Image make_spark() {
    return radial_gradient(8, 8, Gradient::between({1, 1, 1, 1}, {1, 1, 1, 0}));
}

Image make_ground() {
    return linear_gradient(32, 32, Gradient::between({0.10, 0.16, 0.12}, {0.14, 0.22, 0.15}), {0, 0}, {1, 1});
}

// Thousands of sprites in one item, so they share one list and few batches.
class SpriteField : public CanvasItem {
public:
    struct Sprite {
        Vec2 base;
        Vec2 amplitude;
        double phase = 0.0;
        double speed = 1.0;
        double size = CELL;
        size_t cell = 0;
        bool flip = false;
    };

    // The random draws happen in a fixed order per sprite, so the same seed, count and cells give
    // the same field. Adding or moving a draw changes the sprites that follow it.
    SpriteField(std::vector<AtlasRegion> cells, int count, uint64_t seed)
        : CanvasItem("SpriteField"), _cells(std::move(cells)) {
        Rng rng(seed);
        // A negative count becomes an empty field; cast to size_t unclamped, it would ask for an
        // enormous one.
        _sprites.resize(static_cast<size_t>(std::max(0, count)));
        for (Sprite& s : _sprites) {
            s.base = {rng.randf_range(0, VIEW_W), rng.randf_range(0, VIEW_H)};
            s.amplitude = {rng.randf_range(4, 40), rng.randf_range(4, 24)};
            s.phase = rng.randf_range(0, TAU);
            s.speed = rng.randf_range(0.5, 2.0);
            s.size = rng.randf_range(8, 20);
            // The upper bound is the last valid index, 31 for the 32 atlas cells. Without cells it
            // would be -1, so index 0 is stored instead and _draw returns before using it.
            s.cell = _cells.empty() ? 0 : static_cast<size_t>(rng.randi_range(0, int64_t(_cells.size()) - 1));
            s.flip = rng.randf() < 0.5;
        }
    }

    size_t count() const { return _sprites.size(); }
    // Positions are worked out in _draw from this time and nothing accumulates between frames, so
    // time may jump or run backwards. The redraw request is what brings the new time into the draw
    // list.
    void set_time(double t) {
        _t = t;
        queue_redraw();
    }

protected:
    void _draw(DrawList& list) override {
        if (_cells.empty()) return;
        for (const Sprite& s : _sprites) {
            const double a = _t * s.speed + s.phase;
            // The vertical swing runs at twice the horizontal rate, so each sprite traces a figure
            // of eight lying on its side. At a = 0 the offset is (amplitude.x, 0), at a quarter of
            // pi about (0.71 * amplitude.x, amplitude.y), and at half of pi it crosses the base.
            const Vec2 p = s.base + Vec2{std::cos(a) * s.amplitude.x, std::sin(2 * a) * s.amplitude.y};
            // The path gives the sprite's centre, while the rectangle starts at its corner: size
            // 20 at (100, 50) becomes {90, 40, 20, 20}.
            _cells[s.cell].draw(list, {p.x - s.size / 2, p.y - s.size / 2, s.size, s.size}, Color::WHITE, s.flip);
        }
    }

private:
    std::vector<AtlasRegion> _cells;
    std::vector<Sprite> _sprites;
    double _t = 0.0;
};

class Ground : public CanvasItem {
public:
    explicit Ground(TextureRef tex) : CanvasItem("Ground"), _tex(std::move(tex)) {}

protected:
    void _draw(DrawList& list) override { list.texture_tiled(_tex, {0, 0, VIEW_W, VIEW_H}, {0, 0}); }

private:
    TextureRef _tex;
};

struct BenchConfig {
    int sprites = 3000;
    int emitters = 8;
    int labels = 24;
    uint64_t seed = 1;
};

// Looks the textures up by name and makes none itself, so the loader's preparation must have run
// first with the same three names. If one is absent it returns null before a node is made.
std::unique_ptr<Node> build_scene(TextureCache& textures, const BenchConfig& cfg) {
    TextureRef atlas = textures.find_generated("render_bench:atlas");
    TextureRef spark = textures.find_generated("render_bench:spark");
    TextureRef ground = textures.find_generated("render_bench:ground");
    if (!atlas || !spark || !ground) return nullptr;

    auto root = std::make_unique<Node>("RenderBench");
    root->add_child(std::make_unique<Ground>(ground));
    root->add_child(std::make_unique<SpriteField>(atlas_grid(atlas, CELL, CELL), cfg.sprites, cfg.seed));

    // The sprite field seeds its generator with cfg.seed itself; the offset of one keeps the
    // emitter positions from following the same random sequence.
    Rng rng(cfg.seed + 1);
    for (int i = 0; i < cfg.emitters; ++i) {
        auto p = std::make_unique<Particles2D>("Emitter" + std::to_string(i));
        p->set_position({rng.randf_range(40, VIEW_W - 40), rng.randf_range(40, VIEW_H - 40)});
        p->set_amount(150);
        p->set_lifetime(1.2);
        // Gives each emitter of a run its own sequence, still fixed by the seed argument: with
        // seed 1 and eight emitters the seeds are 100 to 107.
        p->set_seed(cfg.seed * 100 + i);
        p->set_texture(spark);
        p->set_blend_mode(BlendMode::ADDITIVE);
        p->set_direction({0, -1});
        p->set_spread(0.6);
        p->set_gravity({0, 90});
        p->set_initial_speed(60, 120);
        p->set_scale_range(0.5, 1.5);
        p->set_color(Color::from_hsv(i / double(std::max(1, cfg.emitters)), 0.6, 1.0));
        p->set_color_ramp(Gradient::between({1, 1, 1, 1}, {1, 1, 1, 0}));
        p->set_preprocess(1.0);
        p->set_z_index(1);
        root->add_child(std::move(p));
    }

    // Text on a layer of its own: shared font and cache, as screens do it.
    auto hud = std::make_unique<CanvasLayer>(10, "Hud");
    auto font = std::make_shared<const Font>();
    auto cache = std::make_shared<TextCache>();
    const TextAlign aligns[] = {TextAlign::LEFT, TextAlign::CENTER, TextAlign::RIGHT};
    for (int i = 0; i < cfg.labels; ++i) {
        auto label =
            std::make_unique<Label2D>("Fernwhisk " + std::to_string(i), font, cache, "Label" + std::to_string(i));
        // Labels fill three columns from left to right. Label 7 has column 1 and row 2, so it sits
        // at (216, 84). The 200 wide boxes start 208 apart and the last ends at 624, inside the
        // 640 wide view.
        const int col = i % 3, row = i / 3;
        label->set_position({8.0 + col * 208.0, 40.0 + row * 22.0});
        label->set_align(aligns[col], 200.0);
        label->set_color(Color::from_hsv(i / double(std::max(1, cfg.labels)), 0.3, 1.0));
        if (i % 2 == 0) label->set_outline(1, Color::BLACK);
        hud->add_child(std::move(label));
    }
    // Starts empty; the frame loop gives it a new text each frame, while the labels above keep
    // theirs.
    auto counter = std::make_unique<Label2D>("", font, cache, "Counter");
    counter->set_position({VIEW_W - 8.0, 20.0});
    counter->set_align(TextAlign::RIGHT);
    counter->set_font_size(20);
    counter->set_outline(2, Color::BLACK);
    hud->add_child(std::move(counter));
    root->add_child(std::move(hud));
    return root;
}

// Background load polled once a frame, then the foreground fallback, as the
// game loads its screens.
std::unique_ptr<Node> load_scene(ResourceLoader& loader, Display& display) {
    // A refused request goes straight to the foreground load, and so does a threaded load that
    // ends without a scene.
    if (loader.load_threaded_request(SCENE_PATH)) {
        while (loader.load_threaded_get_status(SCENE_PATH) == LoadStatus::IN_PROGRESS) {
            // Events are still handled during the wait so that a window stays responsive. A close
            // request does not cut the load short; it keeps the frame loop from starting.
            display.poll_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (auto scene = loader.load_threaded_get(SCENE_PATH)) return scene;
    }
    return loader.load(SCENE_PATH);
}

}  // namespace

int tool_render_bench_scene(App& app, const ToolArgs& args) {
    // Clamping happens on the 64-bit value before the cast, so 5000000000 becomes 100000 and is
    // not cut down to some unrelated int.
    const int frames = static_cast<int>(std::clamp<int64_t>(args.integer("frames", 60), 1, 100000));
    BenchConfig cfg;
    cfg.sprites = static_cast<int>(std::clamp<int64_t>(args.integer("sprites", 3000), 0, 1000000));
    cfg.emitters = static_cast<int>(std::clamp<int64_t>(args.integer("emitters", 8), 0, 1000));
    cfg.labels = static_cast<int>(std::clamp<int64_t>(args.integer("labels", 24), 0, 1000));
    cfg.seed = static_cast<uint64_t>(std::max<int64_t>(0, args.integer("seed", 1)));
    const bool want_window = args.flag("display", false);
    const fs::path out = args.text("out", "render_bench_scene.png");

    DisplayOptions opts;
    opts.title = "Fernwhisk render bench";
    opts.headless = !want_window;
    opts.vsync = false;  // measure the work, not the monitor
    // The window is exactly twice the logical 640 x 360, while a headless run draws at the logical
    // size.
    opts.width = want_window ? 1280 : VIEW_W;
    opts.height = want_window ? 720 : VIEW_H;
    opts.logical_width = VIEW_W;
    opts.logical_height = VIEW_H;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display && want_window) {
        log_warning("render_bench_scene: no window could be opened; drawing headless");
        opts.headless = true;
        opts.width = VIEW_W;
        opts.height = VIEW_H;
        display = Display::open(opts);
    }
    if (!display) {
        log_error("render_bench_scene: no display, not even a headless one");
        return 1;
    }
    bool quit = false;
    display->close_requested.connect([&quit] { quit = true; });

    TextureCache textures(app.files(), [](std::string_view bytes) { return load_png_bytes(bytes); });
    ResourceLoader loader;
    // Headless runs load in the foreground, like the game on a machine without a display.
    loader.set_force_synchronous(display->is_headless());
    // Both callbacks hold references to locals, so textures and cfg must outlive the loader's use
    // of them; they are declared before it for that.
    loader.register_scene(
        SCENE_PATH, [&textures, &cfg] { return build_scene(textures, cfg); },
        [&textures](LoadJob& job) {
            const bool ok = textures.generated("render_bench:atlas", make_atlas) != nullptr;
            job.set_progress(0.5);
            return ok && textures.generated("render_bench:spark", make_spark) &&
                   textures.generated("render_bench:ground", make_ground);
        });

    SceneTree tree;
    Node* scene = tree.root()->add_child(load_scene(loader, *display));
    if (!scene) {
        log_error("render_bench_scene: the scene could not be built");
        return 1;
    }
    // These are borrowed pointers to nodes the tree owns, valid while the scene stays in it. A
    // failed lookup gives null, which the loop and the result line allow for.
    auto* field = dynamic_cast<SpriteField*>(scene->find_child("SpriteField"));
    auto* counter = dynamic_cast<Label2D*>(scene->find_child("Counter"));
    std::vector<Particles2D*> emitters;
    for (size_t i = 0; i < scene->get_child_count(); ++i)
        if (auto* p = dynamic_cast<Particles2D*>(scene->get_child(i))) emitters.push_back(p);

    Canvas canvas({VIEW_W, VIEW_H});
    SdlRenderer& renderer = display->renderer();
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    int drawn = 0;
    int particles = 0;
    for (int i = 0; i < frames && !quit; ++i) {
        const auto start = Clock::now();
        display->poll_events();
        // Time comes from the frame number, not the clock: frame index 30 is drawn at 0.5 s on a
        // fast or slow machine, so runs with equal arguments show the same motion.
        if (field) field->set_time(i * DT);
        for (Particles2D* p : emitters) p->advance(DT);
        if (counter) counter->set_text(format("frame %d", i + 1));
        canvas.draw(*tree.root(), renderer, {0.05, 0.07, 0.06});
        // The timed span covers events, scene updates and drawing. Loading, reading back the
        // pixels and writing the PNG stay outside it.
        spent += Clock::now() - start;
        ++drawn;
    }
    // Counts the particles alive after the last frame, not the total emitted during the run.
    for (Particles2D* p : emitters) particles += p->active_count();

    std::optional<Image> shot = renderer.read_pixels();
    std::error_code ec;
    // The error_code overloads report failure without throwing. The code is not examined here,
    // because save_png below decides whether the run failed.
    const fs::path png = fs::absolute(out, ec);
    if (png.has_parent_path()) fs::create_directories(png.parent_path(), ec);
    if (!shot || !save_png(*shot, png)) {
        log_error(format("render_bench_scene: could not write %s", png.string().c_str()));
        return 1;
    }
    // A window closed during loading leaves no frame drawn, and the test avoids dividing by zero.
    // Otherwise it is a plain mean: 150 ms over 60 frames gives 2.5.
    const double ms = drawn > 0 ? std::chrono::duration<double, std::milli>(spent).count() / drawn : 0.0;
    std::printf(
        "RENDER_BENCH frames=%d sprites=%zu particles=%d labels=%d mode=%s ms_per_frame=%.3f "
        "draw_calls=%llu png=%s\n",
        drawn, field ? field->count() : size_t{0}, particles, cfg.labels,
        display->is_headless() ? "headless" : "window", ms,
        static_cast<unsigned long long>(renderer.stats().draw_calls), png.string().c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace fw
