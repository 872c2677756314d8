#pragma once
// RunCard: a finished run as an 800 x 420 picture the player can share. The
// card is drawn into a render target of the renderer the platform layer
// hands in, read back, saved as PNG to "run_card.png" in the user folder and
// then shared the way the platform allows (a download on the web, the
// operating system's opener on phones, a copy in the pictures folder on a
// desktop).
//
// Without a renderer that keeps pixels (the null renderer of servers and
// tests) nothing is rendered, and sharing says so with a toast.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "engine/render/font.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/transform2d.hpp"

namespace fw {

class ArtLib;
class Data;
class DrawList;
class Events;
class Renderer;
class RunIcons;
class TextCache;
class Translations;

// What the card needs; the pointers may be null (a hero or weapon is then
// unknown and its picture is left out, names fall back to capitalised ids).
struct RunCardServices {
    const Data* data = nullptr;
    const Translations* translations = nullptr;
    ArtLib* art = nullptr;
    RunIcons* icons = nullptr;
    // The card's face; null draws with the built-in pixel face.
    std::shared_ptr<const Font> font;
    // Writes an image as PNG (the platform layer's writer); empty saves nothing.
    std::function<bool(const Image&, const std::filesystem::path&)> save_png;
    // The platform name ("Linux", "Web", "Android", "iOS", ...).
    std::string platform = "Linux";
    // The user's pictures folder on a desktop; empty or a missing folder
    // means none.
    std::function<std::filesystem::path()> pictures_folder;
    // The operating system's opener (phones); empty: nothing opens.
    std::function<bool(const std::string&)> open_url;
    // The browser download of the PNG bytes (web); empty: none.
    std::function<bool(const std::string& bytes, const std::string& name, const std::string& type)> download;
    // The Unix time in seconds (names the pictures copy); empty: the clock.
    std::function<int64_t()> unix_time;
};

class RunCard {
public:
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 420;
    static constexpr const char* FILE_NAME = "run_card.png";
    static constexpr const char* WEB_NAME = "fernwhisk_run.png";
    static constexpr const char* SHARE_TEXT = "My Fernwhisk run!";
    static constexpr double ICON_X = 32.0;
    static constexpr double ICON_Y = 322.0;
    static constexpr double ICON_SIZE = 64.0;
    static constexpr double ICON_STEP = 76.0;

    // `events` and `files` must outlive the card.
    RunCard(Events& events, const Files& files, RunCardServices services);
    ~RunCard();
    RunCard(const RunCard&) = delete;
    RunCard& operator=(const RunCard&) = delete;

    // The renderer the card is drawn with; null (the default) is a
    // display-less run. The platform layer sets it while its display is open.
    void set_renderer(Renderer* renderer) { _renderer = renderer; }

    // Texts of the card, as drawn.
    static bool is_won(const Var& result);
    static std::string outcome_text(const Var& result);
    static std::string figures_text(const Var& result);
    std::string hero_map_text(const Var& result) const;
    // Where the icons of the result's weapons go: one per weapon in the
    // catalogue, in the result's order.
    std::vector<Rect2> weapon_slots(const Var& result) const;

    // Records the whole card in card coordinates.
    void draw(DrawList& list, const Var& result);
    // The card's pixels; none on a display-less run.
    std::optional<Image> render(const Var& result);
    // Saves and shares the image; the shared file's path, "" without an image.
    std::string share(const std::optional<Image>& image);

    // The desktop pictures folder of the environment: XDG_PICTURES_DIR, else
    // the user-dirs file's entry, else ~/Pictures; empty when none exists.
    static std::filesystem::path xdg_pictures_folder();

private:
    std::vector<std::string> known_weapons(const Var& result) const;
    TextureRef hero_portrait(const std::string& hero_id) const;
    void text(DrawList& list, double x, double y, int size, const Color& color, const std::string& s);

    Events& _events;
    const Files& _files;
    RunCardServices _s;
    Renderer* _renderer = nullptr;
    std::unique_ptr<TextCache> _texts;
};

}  // namespace fw
