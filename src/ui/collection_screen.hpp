#pragma once
// What the player has met, shown from the profile.
//
// CollectionScreen (screen "collection"): a bestiary of defeated enemies, the
// achievements and the item catalogue, with the built-in fallback lists while
// the catalogue has no records of a kind, and a button to the larger codex.
// CodexScreen (screen "codex"): six tabs, bestiary (enemies and bosses),
// items, heroes, the last runs, statistics and awards, with the art
// service's pictures; undiscovered entries are black silhouettes.
//
// Both only read the profile and draw a tab when it is chosen; both start on
// the first tab and show no currency.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/render/texture.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Control;
class GridContainer;
class ResourceLoader;
class Sprites;
class VBoxContainer;
struct RunUiServices;

// A picture cut to one frame of a sheet, drawn with its aspect kept in the
// control's rectangle; nearest-neighbour like all pixel art.
class FramePicture : public Control {
public:
    FramePicture(TextureRef texture, Rect2 src, Vec2 size, Color modulate = Color::WHITE);

protected:
    Vec2 _get_minimum_size() const override { return _min; }
    void _draw(DrawList& list) override;

private:
    TextureRef _texture;
    Rect2 _src;
    Vec2 _min;
    Color _modulate;
};

class CollectionScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/collection";
    static constexpr const char* TITLE_INK = "2b1d12";
    static constexpr const char* SUB_INK = "5b4a3a";
    static constexpr size_t ITEM_DESC_CHARS = 22;
    static const std::vector<std::string>& MOCK_ENEMIES();
    struct MockAchievement {
        std::string name;
        std::string desc;
        double target;
    };
    static const std::vector<MockAchievement>& MOCK_ACH();
    // An entry's colour: hue from the shared text seed hash of the id.
    static Color id_color(std::string_view id, double saturation, double value);

    // `services` must outlive the screen; `sprites` may be null (swatches then).
    CollectionScreen(RunUiServices& services, Sprites* sprites, std::string name = "CollectionScreen");

    int current_tab() const { return _cur; }
    // Draws tab i of this screen's tabs.
    virtual void show_tab(int i);
    // The tab's column (a borrow), present once built.
    VBoxContainer* column() const { return _col; }

protected:
    void _setup() override;
    void _build() override;
    virtual std::vector<std::string> tab_names() const;

    // Shared drawing.
    std::unique_ptr<GridContainer> entry_grid() const;
    std::unique_ptr<Control> entry(std::unique_ptr<Control> picture, const std::string& title,
                                   const std::string& subtitle, bool known) const;
    std::unique_ptr<Control> swatch_picture(std::string_view id, const std::string& title, bool known, double s,
                                            double v) const;
    void heading(const std::string& text);
    void dim_note(const std::string& text);
    std::string tr(std::string_view key) const;
    const Var& profile_record(std::string_view key) const;
    int64_t bestiary_count(std::string_view id) const;

    void fill_bestiary();
    void fill_achievements();
    void fill_items();

    RunUiServices& _s;
    Sprites* _sprites;
    int _cur = 0;
    VBoxContainer* _col = nullptr;
};

class CodexScreen : public CollectionScreen {
public:
    static constexpr const char* SCENE_PATH = "scenes/ui/codex";
    static constexpr size_t DESC_CHARS = 40;
    static constexpr Vec2 PICTURE_SIZE{44.0, 44.0};
    static const std::vector<std::string>& TABS();
    // The statistics' labels, in display order.
    static const std::vector<std::pair<std::string, std::string>>& STAT_NAMES();

    CodexScreen(RunUiServices& services, Sprites* sprites);

    void show_tab(int i) override;
    // "2026-12-31 15:04" for a Unix time, in UTC.
    static std::string utc_minutes(int64_t t);
    // The two lines of one run record.
    std::pair<std::string, std::string> run_lines(const Var& record) const;
    // Display value of a statistic: minutes and seconds for a time, else the
    // short number form.
    static std::string stat_value(std::string_view key, double value);

protected:
    void _setup() override;
    std::vector<std::string> tab_names() const override;

private:
    std::unique_ptr<Control> art_picture(std::string_view sprite, const Color& tint, bool known) const;
    // An enemy or boss as the run draws it: the first idle frame of its
    // sheet; art_picture when it has no sheet.
    std::unique_ptr<Control> creature_picture(std::string_view sprite, const Color& tint, bool known) const;
    static std::unique_ptr<Control> frame_picture(TextureRef tex, Rect2 src, bool known);
    void fill_codex_bestiary();
    void fill_codex_items();
    void fill_heroes();
    void fill_runs();
    void fill_stats();
};

void register_collection_scenes(ResourceLoader& scenes, RunUiServices& services, Sprites* sprites);

}  // namespace fw
