/*
 * Builds two tabbed screens out of the saved profile and the definition records, plus the small
 * picture control they draw with. CodexScreen inherits CollectionScreen::_build, which lays out
 * the tab row and one scrolled column and then opens tab 0; the virtual tab_names and show_tab
 * decide what each screen puts there. Choosing a tab empties the shared column _col, and a fill
 * method refills it from profile_record, the records and the text helpers. Nothing is kept between
 * tabs but the index _cur, so a change in the profile shows when a tab is opened again. The save,
 * data and translation services are tested for null before use, and a missing one leads to
 * fallback lists, ids or zero counts.
 */
#include "ui/collection_screen.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "core/save.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/utf8.hpp"
#include "engine/rng/hash.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/scroll_cover.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

// These strings do two jobs: they are the kinds asked of the data service and, through
// capitalized_first, the section headings. Renaming one changes the lookup as well as the text.
constexpr const char* ITEM_KINDS[] = {"weapons", "trinkets", "critters"};

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values other than EOF, which the bytes of non-ASCII letters are where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A value that is neither a bool nor a number, such as null or a string, reads as false, so an id
// absent from a profile record counts as not set.
bool flag_of(const Var& v) {
    return v.is_bool() ? v.as_bool() : (v.is_number() && v.as_real() != 0.0);
}

}  // namespace

// --- Picture -------------------------------------------------------------------------

FramePicture::FramePicture(TextureRef texture, Rect2 src, Vec2 size, Color modulate)
    : Control("Picture"), _texture(std::move(texture)), _src(src), _min(size), _modulate(modulate) {
    set_mouse_filter(MouseFilter::IGNORE);
}

// The smaller of the two axis ratios is the scale, so the whole frame fits, and the rest of the
// box is split evenly on both sides. A 16x32 frame in a 44x44 box gives min(2.75, 1.375) = 1.375,
// is drawn 22x44 and starts at x = 11. A source rectangle without area is measured as the whole
// texture, and the size test keeps a zero out of the divisions.
void FramePicture::_draw(DrawList& list) {
    if (!_texture) return;
    const Vec2 src_size = _src.has_area() ? _src.size : _texture->size();
    if (src_size.x <= 0.0 || src_size.y <= 0.0) return;
    const Vec2 box = size();
    const double k = std::min(box.x / src_size.x, box.y / src_size.y);
    const Vec2 drawn = src_size * k;
    list.texture_rect(_texture, Rect2((box - drawn) * 0.5, drawn), _src, _modulate);
}

// --- Collection ----------------------------------------------------------------------

const std::vector<std::string>& CollectionScreen::MOCK_ENEMIES() {
    // In the fallback bestiary the lowercased name is also the profile id, spaces included:
    // "Dustbunny Prime" is counted under "dustbunny prime". Changing a name here therefore changes
    // which count it shows.
    static const std::vector<std::string> names = {"Fluffbit",  "Grumblet",  "Snorefluff", "Dustbunny Prime",
                                                   "Nightmite", "Gloomwisp", "Sulkpuff",   "Thornling",
                                                   "Mopeboi",   "Frownbell", "Dreadmoth",  "Pestle"};
    return names;
}

// These entries have no id or stat of their own; fill_achievements uses the name for both when it
// falls back to this list.
const std::vector<CollectionScreen::MockAchievement>& CollectionScreen::MOCK_ACH() {
    static const std::vector<MockAchievement> list = {
        {"First Bloom", "Finish a run", 1},
        {"Seed Saver", "Collect 1000 seeds", 1000},
        {"Grumble Smasher", "Defeat 500 enemies", 500},
        {"Chest Hunter", "Open 50 containers", 50},
        {"Map Master", "Clear a map", 1},
        {"Team Player", "Finish a co-op run", 1},
    };
    return list;
}

// The hash is cut to 100 steps, so a hash of 1234 gives hue 0.34. The same id keeps its colour on
// both screens, but two ids can share a hue. Saturation and value come from the caller, which sets
// enemies and items slightly apart.
Color CollectionScreen::id_color(std::string_view id, double saturation, double value) {
    const double hue = static_cast<double>(text_seed_hash(id) % 100) / 100.0;
    return Color::from_hsv(hue, saturation, value);
}

CollectionScreen::CollectionScreen(RunUiServices& services, Sprites* sprites, std::string name)
    : UIScreen(services.events, run_screen_services(services), std::move(name)), _s(services), _sprites(sprites) {}

// The order must match the cases in show_tab, which picks the fill method by index. The length
// also sets the upper bound of its clamp.
std::vector<std::string> CollectionScreen::tab_names() const {
    return {"Bestiary", "Achievements", "Items"};
}

void CollectionScreen::_setup() {
    title_text = "Collection";
    show_currency = false;
}

// Both screens are built here. The calls to tab_names and show_tab are virtual, so a codex gets
// its own six tabs and its own first page without overriding this method.
void CollectionScreen::_build() {
    UiKit& kit = _s.kit;
    auto top = kit.hbox(6);
    top->set_name("TabRow");
    auto row = tabs(
        tab_names(), [this](int i) { show_tab(i); }, 0);
    row->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    top->add_child(std::move(row));
    // Without this test the codex, which inherits the method, would show a button leading to
    // itself. The label compares tr's result with the key because tr hands back the key when there
    // is no translation table.
    if (!dynamic_cast<CodexScreen*>(this)) {
        // The larger codex has no other way in.
        auto codex = kit.button(tr("UI_CODEX") == "UI_CODEX" ? "Codex" : tr("UI_CODEX"),
                                [this] {
                                    // The "back" argument is read by CodexScreen::_setup, which
                                    // makes it the screen to return to.
                                    nav("codex", Var::dict({{"back", "collection"}}));
                                },
                                "YellowButton", {84.0, 30.0});
        codex->set_name("Codex");
        top->add_child(std::move(codex));
    }
    Control* top_ptr = content->add_child(std::move(top));
    auto scroll = kit.scroll();
    scroll->set_name("TabScroll");
    auto col = kit.vbox(4);
    col->set_name("TabColumn");
    col->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    // The borrowed pointer is taken before the column is moved into the scroll container, since
    // col is null after the move. It must be set before show_tab below, which draws nothing while
    // _col is null.
    _col = col.get();
    scroll->add_child(std::move(col));
    cover_above_scroll(*this, *content->add_child(std::move(scroll)), {header, top_ptr});
    show_tab(0);
}

// An index out of range is clamped: with three tabs, -1 opens tab 0 and 7 opens tab 2. A call
// before _build only records the index, and _build then starts on tab 0 regardless.
void CollectionScreen::show_tab(int i) {
    _cur = std::clamp(i, 0, static_cast<int>(tab_names().size()) - 1);
    if (!_col) return;
    // The fill methods only append, so without this the new tab would be drawn below the old one.
    clear(*_col);
    switch (_cur) {
        case 0:
            fill_bestiary();
            break;
        case 1:
            fill_achievements();
            break;
        default:
            fill_items();
            break;
    }
}

std::string CollectionScreen::tr(std::string_view key) const {
    return _s.translations ? _s.translations->tr(key) : std::string(key);
}

// Returns an empty dictionary when there is no save, or when the stored value is of another type,
// so callers can chain get or walk as_dict without a test. That fallback is static because a
// reference to it leaves the function.
const Var& CollectionScreen::profile_record(std::string_view key) const {
    static const Var empty = Var::dict();
    if (!_s.save) return empty;
    const Var& v = _s.save->profile().get(key);
    return v.is_dict() ? v : empty;
}

// A missing or non-numeric count becomes 0 and a negative one is raised to 0, so the callers' test
// n > 0 means the creature has been defeated.
int64_t CollectionScreen::bestiary_count(std::string_view id) const {
    const Var& v = profile_record("bestiary").get(id);
    return v.is_number() ? std::max<int64_t>(0, v.as_int()) : 0;
}

std::unique_ptr<GridContainer> CollectionScreen::entry_grid() const {
    auto g = _s.kit.grid(3, 6);
    g->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    return g;
}

// With known false only the title is masked; the subtitle is drawn as given, so a caller that
// wants it hidden must pass other text. Auto-translation is off because the strings arrive in
// their final form and must not be looked up as keys.
std::unique_ptr<Control> CollectionScreen::entry(std::unique_ptr<Control> picture, const std::string& title,
                                                 const std::string& subtitle, bool known) const {
    UiKit& kit = _s.kit;
    auto panel = kit.panel("InnerPanel");
    panel->set_name("Entry");
    panel->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto row = kit.hbox(6);
    row->add_child(std::move(picture));
    auto lines = kit.vbox(0);
    lines->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    auto t = kit.label(known ? title : "???", 14, color_of(TITLE_INK));
    t->set_name("Title");
    t->set_auto_translate(false);
    t->set_text_overrun_behavior(OverrunBehavior::TRIM_ELLIPSIS);
    lines->add_child(std::move(t));
    auto sub = kit.label(subtitle, 12, color_of(SUB_INK));
    sub->set_name("Subtitle");
    sub->set_auto_translate(false);
    sub->set_text_overrun_behavior(OverrunBehavior::TRIM_ELLIPSIS);
    lines->add_child(std::move(sub));
    row->add_child(std::move(lines));
    panel->add_child(std::move(row));
    return panel;
}

// An unknown entry takes neither its colour nor its letter from the id or title, so the swatch
// gives nothing away. The letter is cut with utf8_prefix because taking the first byte would split
// a multi-byte character.
std::unique_ptr<Control> CollectionScreen::swatch_picture(std::string_view id, const std::string& title, bool known,
                                                          double s, double v) const {
    if (!known) return _s.kit.swatch(color_of("444455"), {36.0, 36.0}, "?");
    const std::string letter = utf8_prefix(title, 1);
    return _s.kit.swatch(id_color(id, s, v), {36.0, 36.0}, letter);
}

// Appends to _col without a null test, as dim_note does. Both are reached through show_tab, which
// returns early while there is no column.
void CollectionScreen::heading(const std::string& text) {
    auto h = _s.kit.label(text, 16, UiTheme::GOLD);
    h->set_auto_translate(false);
    _col->add_child(std::move(h));
}

void CollectionScreen::dim_note(const std::string& text) {
    auto l = _s.kit.wrap(text, 14, UiTheme::DIM);
    l->set_auto_translate(false);
    _col->add_child(std::move(l));
}

void CollectionScreen::fill_bestiary() {
    auto grid = entry_grid();
    const std::vector<std::shared_ptr<Def>> enemies =
        _s.data ? _s.data->all("enemies") : std::vector<std::shared_ptr<Def>>{};
    // Real records are used only when there is a translation table too; lacking either, the
    // built-in names are shown. fill_codex_bestiary differs: it keeps the records and shows their
    // ids as names.
    if (!enemies.empty() && _s.translations) {
        const UiText text(*_s.translations);
        for (const auto& d : enemies) {
            const std::string name = text.def_name(d.get());
            const int64_t n = bestiary_count(d->id);
            grid->add_child(
                entry(swatch_picture(d->id, name, n > 0, 0.5, 0.8), name, fill_numbers("Defeated: %d", {n}), n > 0));
        }
    } else {
        for (const std::string& name : MOCK_ENEMIES()) {
            const int64_t n = bestiary_count(lower(name));
            grid->add_child(entry(swatch_picture(lower(name), name, n > 0, 0.5, 0.8), name,
                                  fill_numbers("Defeated: %d", {n}), n > 0));
        }
    }
    _col->add_child(std::move(grid));
}

// Draws the Achievements tab here and the Awards tab of the codex. Records and fallback entries
// are first brought into one Row form, so the counting and drawing below need no second path.
void CollectionScreen::fill_achievements() {
    struct Row {
        std::string id, name, desc, stat;
        double target;
        bool hidden;
    };
    std::vector<Row> list;
    const std::vector<std::shared_ptr<Def>> records =
        _s.data ? _s.data->all("achievements") : std::vector<std::shared_ptr<Def>>{};
    for (const auto& d : records) {
        const auto* a = dynamic_cast<const AchievementDef*>(d.get());
        if (!a) continue;
        const std::string name = _s.translations ? UiText(*_s.translations).def_name(a) : a->id;
        const std::string desc = _s.translations ? UiText(*_s.translations).def_desc(a) : std::string();
        list.push_back({a->id, name, desc, a->stat, a->target, a->hidden});
    }
    // Also reached when records exist but none of them is an AchievementDef. The name goes in as
    // id and as stat, and no fallback entry is hidden.
    if (list.empty())
        for (const MockAchievement& m : MOCK_ACH()) list.push_back({m.name, m.name, m.desc, m.name, m.target, false});

    const Var& unlocked = profile_record("achievements");
    int64_t done = 0;
    // Counted in a pass of its own because the heading has to be added to the column before the
    // rows.
    for (const Row& r : list) done += flag_of(unlocked.get(r.id)) ? 1 : 0;
    heading(fill_numbers("%d / %d unlocked", {done, static_cast<int64_t>(list.size())}));

    UiKit& kit = _s.kit;
    for (const Row& r : list) {
        const bool got = flag_of(unlocked.get(r.id));
        auto panel = kit.panel("InnerPanel");
        panel->set_name("Achievement");
        auto row = kit.hbox(8);
        row->add_child(got ? kit.swatch(UiTheme::GOLD, {32.0, 32.0}, "*")
                           : kit.swatch(color_of("555566"), {32.0, 32.0}));
        auto lines = kit.vbox(0);
        lines->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        // A hidden achievement loses its name and description until it is unlocked. Its progress
        // bar is still drawn from the real stat.
        const bool masked = r.hidden && !got;
        auto name = kit.label(masked ? "???" : r.name, 14, color_of(TITLE_INK));
        name->set_auto_translate(false);
        name->set_name("Name");
        lines->add_child(std::move(name));
        auto desc = kit.label(masked ? "Hidden" : r.desc, 12, color_of(SUB_INK));
        desc->set_auto_translate(false);
        desc->set_name("Desc");
        lines->add_child(std::move(desc));
        row->add_child(std::move(lines));
        // A target that is NaN, infinite, zero or negative becomes 1. This keeps the bar's range
        // positive and the bounds of std::clamp in order, which it requires.
        const double target = std::isfinite(r.target) && r.target > 0.0 ? r.target : 1.0;
        // An unlocked achievement shows a full bar whatever the stat says now. Otherwise the stat
        // is held within the target: for a target of 500, a stat of 125 fills a quarter and 620 is
        // drawn as 500.
        const double value = got ? target : std::clamp(_s.save ? _s.save->stat_get(r.stat) : 0.0, 0.0, target);
        auto bar = kit.bar(value, target, UiTheme::GOOD, {100.0, 12.0});
        bar->set_name("Progress");
        bar->set_size_flags_vertical(SIZE_SHRINK_CENTER);
        row->add_child(std::move(bar));
        panel->add_child(std::move(row));
        _col->add_child(std::move(panel));
    }
}

void CollectionScreen::fill_items() {
    const Var& seen = profile_record("seen_items");
    for (const char* kind : ITEM_KINDS) {
        heading(capitalized_first(kind));
        const std::vector<std::shared_ptr<Def>> records =
            _s.data ? _s.data->all(kind) : std::vector<std::shared_ptr<Def>>{};
        if (records.empty()) {
            dim_note("Nothing discovered yet");
            continue;
        }
        auto grid = entry_grid();
        for (const auto& d : records) {
            // Nothing ever stores false: the catalogue's items all show.
            const Var& mark = seen.get(d->id);
            // An item with no mark counts as known here, and a mark hides it only if flag_of reads
            // it as false. fill_codex_items takes the opposite view: there a missing mark means
            // undiscovered.
            const bool known = mark.is_null() ? true : flag_of(mark);
            const std::string name = _s.translations ? UiText(*_s.translations).def_name(d.get()) : d->id;
            const std::string desc = _s.translations ? UiText(*_s.translations).def_desc(d.get()) : std::string();
            grid->add_child(
                entry(swatch_picture(d->id, name, known, 0.45, 0.85), name, utf8_prefix(desc, ITEM_DESC_CHARS), known));
        }
        _col->add_child(std::move(grid));
    }
}

// --- Codex ---------------------------------------------------------------------------

const std::vector<std::string>& CodexScreen::TABS() {
    // The position in this list is the case number in CodexScreen::show_tab, with Awards falling
    // to the default case. Reorder both together.
    static const std::vector<std::string> tabs = {"Bestiary", "Items", "Heroes", "Runs", "Stats", "Awards"};
    return tabs;
}

// The first string is the key in the profile's stats and the second its label. The key also picks
// the number format, see stat_value.
const std::vector<std::pair<std::string, std::string>>& CodexScreen::STAT_NAMES() {
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"runs", "Runs played"},
        {"wins", "Runs won"},
        {"kills", "Enemies defeated"},
        {"seeds_collected", "Seeds collected"},
        {"play_time", "Time played"},
        {"best_stage", "Best stage"},
        {"best_time", "Longest run"},
        {"best_time_win", "Fastest win"},
        {"best_kills", "Most kills in a run"},
        {"bosses_defeated", "Bosses defeated"},
        {"containers_opened", "Containers opened"},
    };
    return names;
}

CodexScreen::CodexScreen(RunUiServices& services, Sprites* sprites)
    : CollectionScreen(services, sprites, "CodexScreen") {}

std::vector<std::string> CodexScreen::tab_names() const {
    return TABS();
}

// back_to keeps its earlier value unless the argument is a non-empty string, so opening the codex
// without arguments does not blank the way back.
void CodexScreen::_setup() {
    title_text = _s.translations ? UiText(*_s.translations).tr_or("UI_CODEX", "Codex") : "Codex";
    show_currency = false;
    const Var& back = args.get("back");
    if (back.is_string() && !back.as_string().empty()) back_to = back.as_string();
}

void CodexScreen::show_tab(int i) {
    _cur = std::clamp(i, 0, static_cast<int>(TABS().size()) - 1);
    if (!_col) return;
    clear(*_col);
    switch (_cur) {
        case 0:
            fill_codex_bestiary();
            break;
        case 1:
            fill_codex_items();
            break;
        case 2:
            fill_heroes();
            break;
        case 3:
            fill_runs();
            break;
        case 4:
            fill_stats();
            break;
        default:
            fill_achievements();
            break;
    }
}

// Modulating by black removes the art's colours but keeps its transparency, which leaves the
// shape. The alpha of 0.85 lets a little of the panel show through.
std::unique_ptr<Control> CodexScreen::frame_picture(TextureRef tex, Rect2 src, bool known) {
    // The undiscovered show only their outline, black.
    const Color modulate = known ? Color::WHITE : Color(0.0, 0.0, 0.0, 0.85);
    return std::make_unique<FramePicture>(std::move(tex), src, PICTURE_SIZE, modulate);
}

std::unique_ptr<Control> CodexScreen::art_picture(std::string_view sprite, const Color& tint, bool known) const {
    // The colour goes to the art service (it paints the stand-in of a
    // sprite without art); tinting again here would darken it twice.
    TextureRef tex = _sprites ? _sprites->tex(sprite, tint, 16) : TextureRef();
    // The rectangle has to be worked out before the texture is moved on in the next statement.
    // With no art service the texture is null and FramePicture draws nothing, though it still
    // takes up its minimum size.
    const Rect2 src = Sprites::src_rect(tex, Vec2(), 0.0);
    return frame_picture(std::move(tex), src, known);
}

std::unique_ptr<Control> CodexScreen::creature_picture(std::string_view sprite, const Color& tint, bool known) const {
    // A run sheet wins over the sprite art, and the tint is then unused, as the sheet has colours
    // of its own. Without the run art service or a sheet for this sprite, art_picture takes over.
    if (_s.run_art)
        if (TextureRef sheet = _s.run_art->enemy_sheet(sprite)) {
            const Rect2 src = RunArt::enemy_rect(*sheet, false, 0.0);
            return frame_picture(std::move(sheet), src, known);
        }
    return art_picture(sprite, tint, known);
}

void CodexScreen::fill_codex_bestiary() {
    std::vector<std::shared_ptr<Def>> records;
    if (_s.data) {
        records = _s.data->all("enemies");
        // Bosses follow the enemies in one list, so they share the grid, the discovered total and
        // the profile's "bestiary" counts.
        for (auto& b : _s.data->all("bosses")) records.push_back(std::move(b));
    }
    int64_t found = 0;
    for (const auto& d : records) found += bestiary_count(d->id) > 0 ? 1 : 0;
    dim_note(fill_numbers("Discovered %d / %d", {found, static_cast<int64_t>(records.size())}));
    auto grid = entry_grid();
    for (const auto& d : records) {
        const int64_t n = bestiary_count(d->id);
        const auto* e = dynamic_cast<const EnemyDef*>(d.get());
        // A record that is not an EnemyDef, or that names no sprite, is looked up under its own
        // id.
        const std::string sprite = e && !e->sprite.empty() ? e->sprite : d->id;
        const std::string name = _s.translations ? UiText(*_s.translations).def_name(d.get()) : d->id;
        grid->add_child(entry(creature_picture(sprite, id_color(d->id, 0.5, 0.8), n > 0), name,
                              n > 0 ? fill_numbers("Defeated: %d", {n}) : "Not yet met", n > 0));
    }
    _col->add_child(std::move(grid));
}

void CodexScreen::fill_codex_items() {
    const Var& seen = profile_record("seen_items");
    for (const char* kind : ITEM_KINDS) {
        const std::vector<std::shared_ptr<Def>> records =
            _s.data ? _s.data->all(kind) : std::vector<std::shared_ptr<Def>>{};
        // A kind without records is left out together with its heading, whereas fill_items keeps
        // the heading and adds a note.
        if (records.empty()) continue;
        int64_t found = 0;
        for (const auto& d : records) found += flag_of(seen.get(d->id)) ? 1 : 0;
        // Found and total go in as text, so 3 known weapons of 12 read "Weapons  3/12".
        heading(
            fill_texts("%s  %d/%d", {capitalized_first(kind), std::to_string(found), std::to_string(records.size())}));
        auto grid = entry_grid();
        for (const auto& d : records) {
            const bool known = flag_of(seen.get(d->id));
            const std::string name = _s.translations ? UiText(*_s.translations).def_name(d.get()) : d->id;
            const std::string desc = _s.translations ? UiText(*_s.translations).def_desc(d.get()) : std::string();
            // The picture, the name and the description are all masked by the same flag. The
            // description has to be swapped here because entry does not hide a subtitle.
            grid->add_child(entry(art_picture(d->icon.empty() ? d->id : d->icon, id_color(d->id, 0.45, 0.85), known),
                                  name, known ? utf8_prefix(desc, DESC_CHARS) : "Undiscovered", known));
        }
        _col->add_child(std::move(grid));
    }
}

void CodexScreen::fill_heroes() {
    const Var& played = profile_record("codex_heroes");
    const Var& owned = profile_record("heroes");
    auto grid = entry_grid();
    for (const auto& d : _s.data ? _s.data->all("heroes") : std::vector<std::shared_ptr<Def>>{}) {
        const auto* h = dynamic_cast<const HeroDef*>(d.get());
        // Two profile records are joined: a hero is revealed when played or owned, and "Played"
        // wins when both hold. A hero that was played but is not marked as owned therefore stays
        // visible.
        const bool p = flag_of(played.get(d->id));
        const bool o = flag_of(owned.get(d->id));
        const std::string name = _s.translations ? UiText(*_s.translations).def_name(d.get()) : d->id;
        grid->add_child(entry(art_picture(h && !h->sprite.empty() ? h->sprite : d->id, Color::WHITE, p || o), name,
                              p   ? "Played"
                              : o ? "Owned"
                                  : "Locked",
                              p || o));
    }
    _col->add_child(std::move(grid));
}

std::string CodexScreen::utc_minutes(int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // gmtime_r writes into the local tm instead of a shared static one, and returns null when the
    // year does not fit, which gives "?". Seconds are dropped: 90061 becomes "1970-01-02 01:01".
    // Even a ten-digit year needs just 22 characters, so the buffer holds it.
    if (!gmtime_r(&tt, &tm)) return "?";
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

std::pair<std::string, std::string> CodexScreen::run_lines(const Var& r) const {
    const std::string hero_id = r.get("hero").as_string();
    // The id stands in for the name until a definition is found, so a run played with a hero no
    // longer in the data still has a readable line.
    std::string hero = hero_id;
    if (_s.data && _s.translations)
        if (auto def = _s.data->hero(hero_id)) hero = UiText(*_s.translations).def_name(def.get(), hero_id);
    const bool win = flag_of(r.get("win"));
    std::string first = fill_texts("%s  %s  ·  %s  ·  %s", {win ? "WIN" : "END", hero, r.get("mode").as_string(),
                                                            utc_minutes(r.get("t").as_int())});
    std::string second = fill_texts("Stage %d  ·  %s  ·  Lv %d  ·  %s kills  ·  score %s",
                                    {std::to_string(r.get("stage").as_int()), fmt_time(r.get("time").as_real()),
                                     std::to_string(r.get("level").as_int()), fmt_num(r.get("kills").as_real()),
                                     fmt_num(r.get("score").as_real())});
    const int64_t heat = r.get("heat").as_int();
    // Heat is appended only when above zero, so ordinary runs keep the shorter line.
    if (heat > 0) second += fill_numbers("  ·  heat %d", {heat});
    return {first, second};
}

void CodexScreen::fill_runs() {
    // One branch of the conditional is a temporary, so the result is one too, and binding it to a
    // const reference keeps it alive to the end of the method. The null Var used without a save
    // fails the array test and leads to the note.
    const Var& history = _s.save ? _s.save->profile().get("run_history") : Var();
    if (!history.is_array() || history.empty()) {
        dim_note("No runs yet. Finished runs appear here (last 50).");
        return;
    }
    UiKit& kit = _s.kit;
    // Runs appear in stored order and entries that are not dictionaries are skipped. The loop sets
    // no limit on the number of rows.
    for (const Var& r : history.as_array()) {
        if (!r.is_dict()) continue;
        auto [first, second] = run_lines(r);
        auto panel = kit.panel("InnerPanel");
        panel->set_name("Run");
        auto lines = kit.vbox(0);
        auto a = kit.label(first, 14, flag_of(r.get("win")) ? UiTheme::GOOD : color_of(TITLE_INK));
        a->set_auto_translate(false);
        lines->add_child(std::move(a));
        auto b = kit.label(second, 12, color_of(SUB_INK));
        b->set_auto_translate(false);
        lines->add_child(std::move(b));
        panel->add_child(std::move(lines));
        _col->add_child(std::move(panel));
    }
}

// The format follows from the key alone: "time" anywhere in it selects the clock form, as in
// play_time or best_time_win. A new counter whose key happens to contain those letters would be
// shown as a duration.
std::string CodexScreen::stat_value(std::string_view key, double value) {
    if (key.find("time") != std::string_view::npos) return fmt_time(value);
    return fmt_num(value);
}

// The labelled statistics come first in their fixed order, at 0 when the profile lacks them. Other
// keys found in the profile follow, labelled with the key itself, so a stat "dashes" appears as
// "Dashes" without a change here.
void CodexScreen::fill_stats() {
    const Var& stats = profile_record("stats");
    std::vector<std::pair<std::string, std::string>> rows = STAT_NAMES();
    for (const auto& [key, value] : stats.as_dict()) {
        const bool named = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.first == key; });
        if (!named) rows.emplace_back(key, capitalized_first(key));
    }
    UiKit& kit = _s.kit;
    for (const auto& [key, label] : rows) {
        auto row = kit.hbox(8);
        row->set_name("Stat_" + key);
        auto l = kit.label(label, 14);
        l->set_auto_translate(false);
        l->set_size_flags_horizontal(SIZE_EXPAND_FILL);
        row->add_child(std::move(l));
        // A value that is not a number is shown as 0.
        const Var& v = stats.get(key);
        auto value = kit.label(stat_value(key, v.is_number() ? v.as_real() : 0.0), 14, UiTheme::GOLD, HAlign::RIGHT);
        value->set_name("Value");
        value->set_auto_translate(false);
        row->add_child(std::move(value));
        _col->add_child(std::move(row));
    }
}

// The factories run later, when a scene is asked for, and make a new screen each time. They hold
// services by reference and sprites as a plain pointer, so both must outlive the registrations.
void register_collection_scenes(ResourceLoader& scenes, RunUiServices& services, Sprites* sprites) {
    scenes.register_scene(CollectionScreen::SCENE_PATH, [&services, sprites]() -> std::unique_ptr<Node> {
        return std::make_unique<CollectionScreen>(services, sprites);
    });
    scenes.register_scene(CodexScreen::SCENE_PATH, [&services, sprites]() -> std::unique_ptr<Node> {
        return std::make_unique<CodexScreen>(services, sprites);
    });
}

}  // namespace fw
