#pragma once
// The run's bloom widget and announcement banner.
//
// The run's BloomMeter (src/core) owns the gauge: it fills and drains
// `bloom` and `bloom_active` of Game and cheers through `announce`. This
// widget only reads those two each frame and never writes them. It shows
// the gauge as a five-petal flower and a bar in a 150 x 44 box under the
// HUD's left column, counts its own kill chain (paused with the game), names
// the tier, shows the double-seeds badge while the bloom is active, and
// celebrates each tier reached once: banner, sound, vibration, shake, flash
// and, at the top tier, slow motion and sparks. Its banner also shows every
// `announce` text of the run.

#include <array>
#include <memory>
#include <string>

#include "engine/render/font.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Particles2D;
class SpectacleFlash;
class Spectacle;

class SpectacleBloomMeter : public Node {
public:
    static constexpr int LAYER = 11;  // above the run's overlay layer (10)
    static constexpr double CHAIN_RESET = 2.0;
    static constexpr double REPEAT_WINDOW = 1.5;
    static constexpr double ORIGIN_X = 10.0, ORIGIN_Y = 64.0;
    static constexpr double BOX_W = 150.0, BOX_H = 44.0;
    static constexpr int TIERS = 4;
    static const std::array<double, TIERS> THRESHOLD;
    static const std::array<const char*, TIERS> TIER_TEXT;
    static const std::array<Color, TIERS> TIER_COLOR;
    static const Color OUTLINE;       // the labels' dark violet
    static const Color ANNOUNCE_COL;  // "c9f3ff"

    explicit SpectacleBloomMeter(Spectacle& host);
    ~SpectacleBloomMeter() override;

    // Shows the banner: dropped when empty or the same text within 1.5 s of
    // the meter's clock; otherwise it replaces the banner at once.
    void announce(const std::string& text, const Color& colour, double size = 1.0, bool rainbow = false);

    // --- What the widget shows (tests and tools read these) -------------------------
    int chain() const { return _chain; }
    int tier() const { return _tier; }
    double shown() const { return _shown; }
    double idle() const { return _idle; }
    double clock() const { return _clock; }
    double opacity() const;
    Vec2 box_position() const;
    std::string chain_label() const;
    double chain_label_scale() const { return 1.0 + 0.35 * _punch; }
    std::string tier_label() const;
    Color tier_label_colour() const;
    bool badge_visible() const { return _active; }
    // The chain timer's width in pixels (0 without a chain).
    double chain_timer_width() const;
    bool sparks_emitting() const;
    Particles2D* sparks() const { return _sparks; }
    double flash_alpha() const { return _flash_alpha; }

    struct Banner {
        std::string text;
        Color colour = Color::WHITE;
        double size = 1.0;
        bool rainbow = false;
        bool visible = false;
        double t = 0.0;   // seconds since shown
        bool pop = true;  // false under reduced motion
        double scale = 1.0;
        double rotation = 0.0;
        double rise = 0.0;
        double alpha = 1.0;
    };
    const Banner& banner() const { return _banner; }

    // One frame of the widget; the node's process calls it.
    void step(double dt);

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    friend class SpectacleBloomBox;
    friend class SpectacleBanner;
    void _tier_up(int n);
    void _place_box();
    void _step_banner(double dt);
    std::string _tr(const char* key, const char* fallback) const;

    Spectacle& _host;
    int _chain = 0;
    int _tier = 0;
    double _idle = 99.0;
    double _punch = 0.0;
    double _clock = 0.0;
    double _shown = 0.0;
    double _bloom = 0.0;
    bool _active = false;
    double _opacity = 0.35;
    Vec2 _box_pos{ORIGIN_X, ORIGIN_Y};
    std::string _last_text;
    double _last_time = -1e9;
    Banner _banner;
    double _flash_alpha = 0.0;
    double _flash_from = 0.0;
    double _flash_t = 1.0;
    Color _flash_colour = Color::WHITE;

    CanvasLayer* _layer = nullptr;
    CanvasItem* _box = nullptr;
    CanvasItem* _banner_item = nullptr;
    SpectacleFlash* _flash = nullptr;
    Particles2D* _sparks = nullptr;
    std::shared_ptr<const Font> _font;
    std::shared_ptr<TextCache> _text;
};

}  // namespace fw
