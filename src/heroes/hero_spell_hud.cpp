/*
 * Builds three spell buttons and an ultimate button, then on each processed frame places them and
 * copies the hero's cooldowns and ultimate charge into their fill ratios. Taps and unhandled keys
 * meet in cast_spell and cast_ultimate, which check the run state and leave the final decision to
 * the hero. The buttons must exist before they can be refreshed, so _update returns while root is
 * null. The hero is a weak reference, resolved anew at each use.
 */
#include "heroes/hero_spell_hud.hpp"

#include <algorithm>
#include <memory>

#include "art/art_lib.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "core/stats.hpp"
#include "engine/input/input_router.hpp"
#include "engine/render/utf8.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/ui_context.hpp"
#include "heroes/hero_spell_button.hpp"
#include "player/player.hpp"
#include "ui/run_ui_services.hpp"

namespace fw {

namespace {

// Offsets from the ultimate's centre for right-handed play, with y growing downwards. The circles
// stay clear of each other: slots 0 and 1 lie about 62 apart, more than 22 + 22, and slot 0 lies
// 70 from the ultimate, more than 30 + 22.
constexpr std::array<Vec2, HeroSpellHud::SLOTS> SLOT_OFFSETS = {Vec2{0.0, -70.0}, Vec2{-56.0, -44.0}, Vec2{-74.0, 8.0}};
const Color ULT_COLOR{1.0, 0.75, 0.3};

}  // namespace

HeroSpellHud::HeroSpellHud(RunUiServices& services, Player& player)
    : CanvasLayer(LAYER, NAME), _s(services), _player(&player) {}

Vec2 HeroSpellHud::anchor(Vec2 viewport, bool left_handed) {
    return {left_handed ? INSET : viewport.x - INSET, viewport.y - INSET};
}

// Mirrors x for the left corner. In a 640 x 360 view slot 1 sits at (538, 270) around the anchor
// (594, 314), or at (102, 270) around (46, 314). The clamp keeps an out-of-range slot inside the
// table.
Vec2 HeroSpellHud::slot_centre(int slot, Vec2 at, bool left_handed) {
    Vec2 off = SLOT_OFFSETS[static_cast<size_t>(std::clamp(slot, 0, SLOTS - 1))];
    if (left_handed) off.x = -off.x;
    return at + off;
}

double HeroSpellHud::readiness(Player& p, int slot) {
    if (slot < 0 || slot >= SLOTS || static_cast<size_t>(slot) >= p.spells.size()) return 0.0;
    // With a 10 s cooldown, a stat of 0.8 and 2 s left the result is 1 - 2 / 8 = 0.75. The 0.01
    // floor avoids a division by zero.
    const double cd = p.spells.at(static_cast<size_t>(slot)).get("cooldown").as_real(Player::DEFAULT_SPELL_CD) *
                      p.stat(Stat::SKILL_CD, 1.0);
    return 1.0 - std::clamp(p.spell_cd_left[static_cast<size_t>(slot)] / std::max(cd, 0.01), 0.0, 1.0);
}

void HeroSpellHud::_ready() {
    if (root) return;
    auto r = std::make_unique<Control>("Root");
    r->set_anchors_preset(LayoutPreset::FULL_RECT);
    r->set_mouse_filter(MouseFilter::IGNORE);
    root = add_child(std::move(r));
    WeakRef<HeroSpellHud> self(this);
    for (int i = 0; i < SLOTS; ++i) {
        auto b = std::make_unique<HeroSpellButton>();
        b->set_name("Spell" + std::to_string(i));
        b->set_radius(SPELL_RADIUS);
        b->hide();
        b->pressed.connect(this, [self, i] {
            if (HeroSpellHud* h = self.get()) h->cast_spell(i);
        });
        spell_buttons[static_cast<size_t>(i)] = root->add_child(std::move(b));
    }
    auto u = std::make_unique<HeroSpellButton>();
    u->set_name("Ultimate");
    u->set_radius(ULT_RADIUS);
    u->is_ult = true;
    u->col = ULT_COLOR;
    u->text = _s.translations ? _s.translations->tr("HUD_ULT") : std::string("HUD_ULT");
    u->hide();
    u->pressed.connect(this, [self] {
        if (HeroSpellHud* h = self.get()) h->cast_ultimate();
    });
    ult_button = root->add_child(std::move(u));
    if (_s.input_router) {
        _s.input_router->add_handler(InputStage::UNHANDLED, static_cast<Node&>(*this),
                                     [this](InputEvent& e) { _on_key(e); });
    }
    set_process(true);
    // Labels and places the buttons now instead of waiting for the first _process.
    if (Player* p = _player.get()) _update(*p);
}

bool HeroSpellHud::_in_play() const {
    return _s.game.state() == Game::State::RUN;
}

bool HeroSpellHud::cast_spell(int slot) {
    Player* p = _player.get();
    if (!p || !_in_play() || !p->cast_spell(slot)) return false;
    _s.events.haptic_request.emit("light");
    return true;
}

bool HeroSpellHud::cast_ultimate() {
    Player* p = _player.get();
    if (!p || !_in_play() || !p->cast_ultimate()) return false;
    _s.events.haptic_request.emit("light");
    return true;
}

void HeroSpellHud::_on_key(InputEvent& event) {
    const auto* k = event.get<KeyInput>();
    if (!k || !k->pressed || k->echo) return;
    // The physical key counts only when the event carries no keycode.
    const Key key = k->keycode != Key::NONE ? k->keycode : k->physical_keycode;
    int slot = -1;
    if (key == Key::KEY_1) slot = 0;
    if (key == Key::KEY_2) slot = 1;
    if (key == Key::KEY_3) slot = 2;
    if (slot >= 0) {
        cast_spell(slot);
        // Marked as handled even when the cast was refused.
        event.set_handled();
    } else if (key == Key::KEY_4 || key == Key::R) {
        cast_ultimate();
        event.set_handled();
    }
}

void HeroSpellHud::_process(double /*dt*/) {
    if (Player* p = _player.get()) _update(*p);
}

void HeroSpellHud::_label(HeroSpellButton& b, const Var& record) {
    // Returns early once the button has a text or an icon, so textures are not requested on each
    // frame.
    if (!b.text.empty() || b.icon) return;
    const std::string icon = record.get("icon").as_string();
    if (!icon.empty() && _s.art_lib) {
        for (const char* folder : {"assets/icons/", "assets/sprites/"}) {
            b.icon = _s.art_lib->load_texture(folder + icon + ".png");
            if (b.icon) break;
        }
    }
    const std::string key = record.get("name_key").as_string();
    const std::string name = _s.translations ? _s.translations->tr(key) : key;
    const std::u32string cps = decode_utf8(name);
    // Cuts by code point, not by byte, so a character of several bytes is not split; a shorter
    // name stays whole.
    b.text = encode_utf8(std::u32string_view(cps).substr(0, 2));
}

void HeroSpellHud::_update(Player& p) {
    if (!root) return;
    const UiContext* ctx = root->context();
    const Vec2 viewport = ctx ? ctx->viewport_size() : Vec2{640.0, 360.0};
    // Read on each update, so a changed setting moves the buttons during the run.
    const bool lefty = _s.settings && _s.settings->get_value("left_handed", Var(false)).as_bool(false);
    const Vec2 at = anchor(viewport, lefty);
    ult_button->set_centre(at);
    for (int i = 0; i < SLOTS; ++i) {
        HeroSpellButton& b = *spell_buttons[static_cast<size_t>(i)];
        const bool has = static_cast<size_t>(i) < p.spells.size();
        b.set_visible(has);
        if (!has) continue;
        _label(b, p.spells.at(static_cast<size_t>(i)));
        b.set_centre(slot_centre(i, at, lefty));
        b.ratio = readiness(p, i);
    }
    const bool has_ult = !p.ultimate.empty();
    ult_button->set_visible(has_ult);
    if (has_ult) ult_button->ratio = p.ultimate_ratio();
}

}  // namespace fw
