/*
 * Turns the result of a run into a picture and hands that picture on in the way the platform
 * allows. Drawing is recorded into a list, played into an off-screen target and read back as an
 * image; sharing writes the image to the user folder, then downloads it, opens it or copies it to
 * the pictures folder, and announces the resulting path. Social's share path at the end joins the
 * two steps and fills gaps in the result from the last run. Missing catalogue, art or icon
 * services leave their part of the card out instead of failing it.
 */
#include "social/run_card.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "art/art_lib.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "engine/log/log.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "social/social.hpp"
#include "ui/run_icons.hpp"

namespace fw {

namespace {

constexpr Color BACKGROUND = rgb_hex(0x2a1f4a);
constexpr Color BAND = rgb_hex(0x3d2e6b);
constexpr Color OUTLINE = rgb_hex(0x1b1430);
constexpr Color TITLE = rgb_hex(0xffd36e);
constexpr Color LILAC = rgb_hex(0xc9b8ff);
constexpr Color SCORE = rgb_hex(0xffe9a8);
constexpr int OUTLINE_SIZE = 6;
constexpr double PORTRAIT_X = 560.0;
constexpr double PORTRAIT_Y = 40.0;
constexpr double PORTRAIT_SIZE = 200.0;

bool is_phone(std::string_view platform) {
    return platform == "Android" || platform == "iOS";
}

// A count read from a result: whole, and never below zero for the figures.
int64_t whole(const Var& v) {
    // Anything that is not a finite number from 0 up counts as 0, and fractions are cut: 12.9
    // gives 12, -3 gives 0.
    if (!v.is_number()) return 0;
    const double d = v.as_real(0.0);
    if (!std::isfinite(d) || d < 0.0) return 0;
    // Capped before the cast, because converting a double outside the int64_t range is undefined.
    // Infinity never gets here and counts as 0.
    if (d > 9.0e15) return static_cast<int64_t>(9.0e15);
    return static_cast<int64_t>(d);
}

}  // namespace

RunCard::RunCard(Events& events, const Files& files, RunCardServices services)
    : _events(events), _files(files), _s(std::move(services)), _texts(std::make_unique<TextCache>(64)) {}

// Defined here, where TextCache is a complete type, as its unique_ptr needs that to delete it.
RunCard::~RunCard() = default;

// Results may carry the outcome under either key; one true value is enough.
bool RunCard::is_won(const Var& result) {
    return result.get("win").as_bool(false) || result.get("won").as_bool(false);
}

std::string RunCard::outcome_text(const Var& result) {
    return is_won(result) ? "Dream defended!" : "Run complete";
}

std::string RunCard::figures_text(const Var& result) {
    // "time_s" wins by being present, whatever it holds. 754.6 seconds are cut to 754 and shown as
    // 12:34; hours are not split off, so 3700 reads 61:40. A result without a stage counts as
    // stage 1.
    const Var& t = result.has("time_s") ? result.get("time_s") : result.get("time");
    const int64_t seconds = whole(t);
    const int64_t stage = result.has("stage") ? whole(result.get("stage")) : 1;
    return format("Grumbles %lld   Seeds %lld   Stage %lld   %lld:%02lld",
                  static_cast<long long>(whole(result.get("kills"))),
                  static_cast<long long>(whole(result.get("seeds"))), static_cast<long long>(stage),
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
}

std::string RunCard::hero_map_text(const Var& result) const {
    const std::string hero_id = result.get("hero").as_string();
    // The name made from the id is the fallback for a hero the catalogue lacks or has no name key
    // for. Without translations the key itself is shown.
    std::string hero = capitalized_words(hero_id);
    if (_s.data) {
        if (auto def = _s.data->hero(hero_id); def && !def->name_key.empty())
            hero = _s.translations ? _s.translations->tr(def->name_key) : def->name_key;
    }
    return hero + "  -  " + capitalized_words(result.get("map").as_string());
}

// Keeps the result's order and any repeats, and drops empty ids and ids the catalogue does not
// know. Without a catalogue no weapon is known, so the list is empty.
std::vector<std::string> RunCard::known_weapons(const Var& result) const {
    std::vector<std::string> ids;
    const Var& weapons = result.get("weapons");
    if (!weapons.is_array() || !_s.data) return ids;
    for (size_t i = 0; i < weapons.size(); ++i) {
        const std::string id = weapons.at(i).as_string();
        if (!id.empty() && _s.data->weapon(id)) ids.push_back(id);
    }
    return ids;
}

// Gives one square per known weapon, left to right, so that index i here belongs to index i of
// known_weapons; draw pairs the two lists that way.
std::vector<Rect2> RunCard::weapon_slots(const Var& result) const {
    std::vector<Rect2> slots;
    const size_t n = known_weapons(result).size();
    for (size_t i = 0; i < n; ++i)
        slots.emplace_back(ICON_X + ICON_STEP * static_cast<double>(i), ICON_Y, ICON_SIZE, ICON_SIZE);
    return slots;
}

// Null means the card is drawn without a portrait; draw checks for it.
TextureRef RunCard::hero_portrait(const std::string& hero_id) const {
    if (!_s.data || !_s.art) return nullptr;
    auto def = _s.data->hero(hero_id);
    if (!def || def->icon.empty()) return nullptr;
    TextureRef tex = _s.art->tex(def->icon);
    // The placeholder square is no portrait: the card leaves it out.
    if (!tex || tex == _s.art->placeholder()) return nullptr;
    return tex;
}

void RunCard::text(DrawList& list, double x, double y, int size, const Color& color, const std::string& s) {
    static const Font builtin;
    const Font& font = _s.font ? *_s.font : builtin;
    TextDrawStyle style;
    style.size = size;
    style.color = color;
    style.outline_size = OUTLINE_SIZE;
    style.outline_color = OUTLINE;
    // Positions name the top left of the text; the pen sits on the baseline.
    const TextMetrics m = font.measure(s, size);
    // With y at 20 and an ascent of 22 the baseline lands at 42.
    draw_text(list, *_texts, font, {x, y + m.ascent}, s, style);
}

void RunCard::draw(DrawList& list, const Var& result) {
    // Later entries cover earlier ones, so the background and the band have to come first.
    list.rect(Rect2(0.0, 0.0, WIDTH, HEIGHT), BACKGROUND);
    list.rect(Rect2(0.0, 300.0, WIDTH, 120.0), BAND);

    if (TextureRef portrait = hero_portrait(result.get("hero").as_string())) {
        // Whole-pixel scaling keeps the pixel art crisp; aspect kept, centred.
        const double w = portrait->width();
        const double h = portrait->height();
        // The smaller ratio makes both sides fit the square. A 64 by 48 icon allows 3.125, floored
        // to 3, and is drawn 192 by 144 with margins of 4 and 28. A 400 by 300 icon gets 0.5,
        // which is not floored because that would shrink it to nothing.
        double k = std::min(PORTRAIT_SIZE / w, PORTRAIT_SIZE / h);
        if (k >= 1.0) k = std::floor(k);
        const double dw = w * k;
        const double dh = h * k;
        list.texture_rect(
            portrait, Rect2(PORTRAIT_X + (PORTRAIT_SIZE - dw) / 2.0, PORTRAIT_Y + (PORTRAIT_SIZE - dh) / 2.0, dw, dh));
    }

    text(list, 32.0, 20.0, 28, TITLE, "FERNWHISK");
    text(list, 32.0, 62.0, 40, Color::WHITE, outcome_text(result));
    text(list, 32.0, 116.0, 26, LILAC, hero_map_text(result));
    text(list, 32.0, 160.0, 48, SCORE, format("Score %lld", static_cast<long long>(whole(result.get("score")))));
    text(list, 32.0, 226.0, 24, Color::WHITE, figures_text(result));

    const std::vector<std::string> weapons = known_weapons(result);
    const std::vector<Rect2> slots = weapon_slots(result);
    for (size_t i = 0; i < weapons.size() && i < slots.size(); ++i) {
        if (!_s.icons) break;
        // A weapon without an icon leaves its square empty; the following icons keep their places.
        if (TextureRef icon = _s.icons->tex("weapon", weapons[i])) list.texture_rect(icon, slots[i]);
    }

    text(list, 500.0, 380.0, 20, LILAC, "Play free: fernwhisk");
}

std::optional<Image> RunCard::render(const Var& result) {
    // Only a renderer that keeps pixels can make a card: the null renderer
    // of display-less runs has none.
    if (!_renderer) return std::nullopt;
    const TextureRef target = Texture::create_target(WIDTH, HEIGHT);
    DrawList list;
    draw(list, result);
    // The recorded list is played between begin_target and end_target, and the pixels are read
    // after the target is closed. A target that cannot be opened, or an image of another size than
    // the card, yields no image, which share reports.
    if (!_renderer->begin_target(target, BACKGROUND)) return std::nullopt;
    _renderer->draw_list(list, DrawState{});
    _renderer->end_target();
    std::optional<Image> image = _renderer->read_target(target);
    if (image && (image->width() != WIDTH || image->height() != HEIGHT)) return std::nullopt;
    return image;
}

// Returns the path of the shared file, or an empty string after a toast when there is no image or
// it cannot be written to the user folder.
std::string RunCard::share(const std::optional<Image>& image) {
    if (!image || image->is_empty()) {
        _events.toast.emit("Could not render run card");
        return "";
    }
    const std::filesystem::path user_file = _files.user_dir() / FILE_NAME;
    std::error_code ec;
    // The error code keeps a failure from throwing; a folder that could not be made shows up when
    // save_png fails.
    std::filesystem::create_directories(_files.user_dir(), ec);
    if (!_s.save_png || !_s.save_png(*image, user_file)) {
        log_warning(format("Run card: cannot write %s", user_file.string().c_str()));
        _events.toast.emit("Could not render run card");
        return "";
    }
    std::string path = std::filesystem::absolute(user_file, ec).string();
    // A successful absolute() clears the error code, so this tests that call alone and not
    // create_directories above.
    if (ec) path = user_file.string();

    if (_s.platform == "Web") {
        if (_s.download) {
            // The download takes bytes, not a path, so the file just written is read back, in
            // binary mode to keep the PNG unchanged. The ready signal is sent even without a
            // download service.
            std::ifstream in(user_file, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            _s.download(bytes.str(), WEB_NAME, "image/png");
        }
        _events.share_card_ready.emit(path);
        return path;
    }
    if (is_phone(_s.platform)) {
        // No share plugin is known to this build: the system opener takes the file.
        if (_s.open_url) _s.open_url("file://" + path);
        _events.share_card_ready.emit(path);
        return path;
    }

    const std::filesystem::path pictures = _s.pictures_folder ? _s.pictures_folder() : std::filesystem::path();
    // The copy is an extra: without a pictures folder, or when the copy fails, the file in the
    // user folder remains the announced result.
    if (!pictures.empty() && std::filesystem::is_directory(pictures, ec)) {
        const int64_t now =
            _s.unix_time
                ? _s.unix_time()
                : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                      .count();
        // The time in the name keeps cards from different seconds apart: 1700000000 gives
        // fernwhisk_run_1700000000.png.
        const std::filesystem::path copy = pictures / format("fernwhisk_run_%lld.png", static_cast<long long>(now));
        if (_s.save_png(*image, copy)) {
            path = copy.string();
        } else {
            log_warning(format("Run card: cannot write %s", copy.string().c_str()));
        }
    }
    _events.toast.emit("Run card saved: " + path);
    _events.share_card_ready.emit(path);
    return path;
}

// Asks the environment first, then the user-dirs file, then tries "Pictures" in the home folder.
// The first source that names a folder decides: if that folder does not exist the answer is empty,
// and later sources are not tried.
std::filesystem::path RunCard::xdg_pictures_folder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const char* home_env = std::getenv("HOME");
    const fs::path home = home_env ? fs::path(home_env) : fs::path();
    auto existing = [&ec](const fs::path& p) { return !p.empty() && fs::is_directory(p, ec) ? p : fs::path(); };
    if (const char* dir = std::getenv("XDG_PICTURES_DIR"); dir && *dir) return existing(dir);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path dirs_file = (config && *config ? fs::path(config) : home / ".config") / "user-dirs.dirs";
    std::ifstream in(dirs_file);
    std::string line;
    // Lines of the form XDG_PICTURES_DIR="$HOME/Pictures"; a small file.
    for (int n = 0; n < 200 && std::getline(in, line); ++n) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        // rfind with position 0 matches at the start of the line alone, so commented-out entries
        // are passed over.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (const size_t q = value.find('"'); q != std::string::npos) value.resize(q);
        // Expands the leading "$HOME", five characters long: with /home/user as home,
        // "$HOME/Pictures" becomes /home/user/Pictures. Without a home folder it cannot be
        // resolved.
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) return {};
            value = home.string() + value.substr(5);
        }
        // The user-dirs file names the home folder itself when pictures are off.
        if (fs::path(value) == home) return {};
        return existing(value);
    }
    return home.empty() ? fs::path() : existing(home / "Pictures");
}

// --- Social's share path --------------------------------------------------------

void Social::set_run_card(RunCard* card) {
    // Keeps just the pointer, so the card must stay alive while it is set here. With null,
    // share_run answers with the failure toast.
    _card = card;
}

// A non-empty result is used whole, otherwise the last one; the two are not merged except for the
// weapons. Those are borrowed from the last run when the key is absent, while an empty list in the
// result stays empty. Deep copies leave both inputs unchanged.
Var Social::card_result(const Var& result, const Var& last) {
    Var copy = result.is_dict() && !result.empty() ? result.deep_copy() : last.deep_copy();
    if (!copy.is_dict()) copy = Var::dict();
    if (!copy.has("weapons") && last.get("weapons").is_array()) copy["weapons"] = last.get("weapons").deep_copy();
    return copy;
}

std::string Social::share_run(const Var& result) {
    const Var card = card_result(result, last_result);
    if (!_card) {
        _events.toast.emit("Could not render run card");
        return "";
    }
    // A failed render passes on as an empty optional, and share turns it into the toast and the
    // empty path.
    return _card->share(_card->render(card));
}

}  // namespace fw
