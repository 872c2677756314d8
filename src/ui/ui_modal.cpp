#include "ui/ui_modal.hpp"

#include <utility>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "monetize/ads.hpp"
#include "monetize/offer_event.hpp"
#include "player/player.hpp"
#include "ui/overlay_parts.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_screen.hpp"
#include "ui/ui_text.hpp"

namespace fw {

UiModal::UiModal(RunUiServices& services, std::string kind_, Var args_)
    : Control("UiModal"), kind(std::move(kind_)), args(std::move(args_)), _services(services) {
    set_process_mode(ProcessMode::ALWAYS);
}

UiModal::~UiModal() = default;

void UiModal::_ready() {
    if (!panel) build();
}

std::string UiModal::tr_or(std::string_view key, std::string_view fallback) const {
    if (!_services.translations) return std::string(fallback);
    return UiText(*_services.translations).tr_or(key, fallback);
}

void UiModal::build() {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_theme(_services.kit.theme());
    set_mouse_filter(MouseFilter::IGNORE);

    auto dim = std::make_unique<ColorRect>(Color::BLACK.with_alpha(DIM_ALPHA), "Dim");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    dim->set_mouse_filter(MouseFilter::STOP);
    add_child(std::move(dim));

    auto frame = _services.kit.panel();
    frame->set_name("Panel");
    frame->set_grow_horizontal(GrowDirection::BOTH);
    frame->set_grow_vertical(GrowDirection::BOTH);
    frame->set_anchors_and_offsets_preset(LayoutPreset::CENTER);
    auto content = _services.kit.vbox(BOX_SPACING);
    content->set_name("Box");
    content->set_custom_minimum_size({BOX_MIN_WIDTH, 0.0});
    box = frame->add_child(std::move(content));
    panel = add_child(std::move(frame));
    // Grow from the middle whatever size the content gives the frame.
    panel->resized.connect(panel, [p = panel] { p->set_pivot_offset(p->size() * 0.5); });

    if (kind == "pause") {
        fill_pause();
    } else if (kind == "revive") {
        fill_revive();
    } else if (kind == "container") {
        fill_container();
    } else {
        fill_generic();
    }
    pop_in();
}

void UiModal::pop_in() {
    // The pop-in is part of how a modal reads, so it stays under reduced motion.
    panel->set_scale({POP_FROM, POP_FROM});
    WeakRef<PanelContainer> ref(panel);
    std::shared_ptr<Tween> tween = create_tween();
    tween->set_ignore_time_scale(true);
    tween
        ->tween_property<double>(
            [ref](const double& s) {
                if (PanelContainer* p = ref.get()) p->set_scale({s, s});
            },
            POP_FROM, 1.0, POP_TIME)
        .set_trans(Trans::BACK)
        .set_ease(Ease::OUT);
}

void UiModal::add_title(std::string_view key, std::string_view fallback, const Color& color) {
    auto title = _services.kit.label(tr_or(key, fallback), TITLE_SIZE, color, HAlign::CENTER, true);
    title->set_name("Title");
    box->add_child(std::move(title));
}

void UiModal::add_line(std::string text) {
    auto line = _services.kit.label(std::move(text), LINE_SIZE, UiTheme::TEXT, HAlign::CENTER);
    line->set_name("Line");
    box->add_child(std::move(line));
}

std::unique_ptr<Button> UiModal::make_button(std::string_view key, std::string_view fallback, std::string variant,
                                             std::function<void()> cb, std::string name, Vec2 min_size) {
    auto b = _services.kit.button(tr_or(key, fallback), std::move(cb), std::move(variant), min_size);
    b->set_name(std::move(name));
    return b;
}

// --- Pause -------------------------------------------------------------------------

void UiModal::fill_pause() {
    // In co-op the menu is only a menu: the shared world goes on under it.
    if (_services.game.mode != "coop") _services.game.pause();
    _services.events.run_resumed.connect(
        this, [this] { close(); }, CONNECT_ONE_SHOT);

    add_title("UI_PAUSED", "PAUSED", UiTheme::TEXT);
    if (ResourceLoader* scenes = _services.scenes; scenes && scenes->scene_exists(PAUSE_BUILD_SCENE)) {
        if (std::unique_ptr<Node> build_panel = scenes->load(PAUSE_BUILD_SCENE)) box->add_child(std::move(build_panel));
    }

    auto row = _services.kit.hbox(BOX_SPACING);
    row->set_name("Buttons");
    row->set_alignment(BoxAlignment::CENTER);
    row->add_child(make_button(
        "UI_RESUME", "Resume", "GreenButton", [this] { _resume(); }, "Resume", PAUSE_BUTTON_SIZE));
    row->add_child(make_button(
        "UI_SETTINGS", "Settings", "", [this] { open_settings(); }, "Settings", PAUSE_BUTTON_SIZE));
    row->add_child(make_button(
        "UI_QUIT", "Quit run", "RedButton", [this] { quit_run(); }, "Quit", PAUSE_BUTTON_SIZE));
    box->add_child(std::move(row));
}

void UiModal::_resume() {
    // Resuming announces run_resumed, which already closes this modal.
    _services.game.resume();
    close();
}

void UiModal::quit_run() {
    if (_closing) return;
    if (SceneTree* tree = get_tree()) tree->set_pause(false);
    // The run's end takes this modal away, so the close below finds it going.
    _services.game.end_run("quit");
    close();
}

void UiModal::open_settings() {
    if (_closing || _inner.get()) return;
    ResourceLoader* scenes = _services.scenes;
    if (!scenes || !scenes->scene_exists(SETTINGS_SCENE)) return;
    std::unique_ptr<Node> screen = scenes->load(SETTINGS_SCENE);
    if (!screen) return;
    // Its back action must lead back here, not to a menu screen.
    if (auto* ui = dynamic_cast<UIScreen*>(screen.get())) ui->back_to = "";
    screen->set_process_mode(ProcessMode::ALWAYS);
    screen->tree_exiting.connect(this, [this] { inner_gone(); });
    if (panel) panel->hide();
    _inner = WeakRef<Node>(add_child(std::move(screen)));
}

Node* UiModal::inner_screen() const {
    Node* n = _inner.get();
    return n && !n->is_queued_for_deletion() ? n : nullptr;
}

void UiModal::close_inner_screen() {
    Node* n = inner_screen();
    if (!n) return;
    if (auto* inner = dynamic_cast<InnerScreen*>(n)) {
        inner->close_inner();
    } else {
        n->queue_free();
    }
    // Whether its back action frees it now or at the end of the frame, the
    // pause content is back at once.
    inner_gone();
}

void UiModal::inner_gone() {
    if (panel && !_closing) panel->show();
}

// --- Revive ------------------------------------------------------------------------

void UiModal::fill_revive() {
    add_title("UI_REVIVE", "Revive?", UiTheme::BAD);
    box->add_child(make_button("UI_REVIVE_AD", "Watch ad to revive", "PrimaryButton",
                               [this] {
                                   if (!_ad_pending && !_closing) watch_revive_ad().detach();
                               },
                               "WatchAd", {0.0, 36.0}));
    box->add_child(make_button("UI_NO_THANKS", "No thanks", "", [this] { decline(); }, "NoThanks", {0.0, 36.0}));
    // Revived some other way (a campfire, a partner): the offer is over.
    _services.events.revived.connect(this, [this] { close(); });
    // Declined elsewhere (its time ran out while the co-op world went on):
    // the offer is over, and the run may well go on without it.
    _services.events.player_died.connect(this, [this] {
        if (!_ad_pending && !_closing) close();
    });
}

void UiModal::decline() {
    if (_ad_pending || _closing) return;
    if (Player* p = _services.game.player()) p->decline_revive();
    close();
}

Task<void> UiModal::watch_revive_ad() {
    _ad_pending = true;
    bool watched = false;
    if (Ads* ads = _services.ads) watched = co_await ads->show_rewarded(OfferEvent::PLACEMENT_REVIVE);
    _ad_pending = false;
    // The world went on answering events during the advert: the modal may
    // have been taken away or the run ended, and then the result is moot.
    if (_closing || !is_inside_tree()) co_return;
    if (!_services.game.in_run()) {
        close();
        co_return;
    }
    if (Player* p = _services.game.player()) {
        if (watched) {
            p->revive_with_ad();
        } else {
            p->decline_revive();
        }
    }
    close();
}

// --- Container and generic -----------------------------------------------------------

void UiModal::fill_container() {
    add_title("UI_CONTAINER", "Treasure!", UiTheme::GOLD);
    const Var& loot = args.get("loot");
    for (size_t i = 0; loot.is_array() && i < loot.size(); ++i) {
        const Var& entry = loot.at(i);
        add_line(capitalized_words(entry.is_dict() ? entry.get("id").to_text() : entry.to_text()));
    }
    box->add_child(make_button("UI_OK", "Nice!", "", [this] { close(); }, "Ok", {0.0, 36.0}));
}

void UiModal::fill_generic() {
    add_line(args.has("text") ? args.get("text").to_text() : kind);
    auto ok = _services.kit.button("OK", [this] { close(); }, "", {0.0, 36.0});
    ok->set_name("Ok");
    // A literal, not a translation key.
    ok->set_auto_translate(false);
    box->add_child(std::move(ok));
}

// --- Closing -----------------------------------------------------------------------

void UiModal::close() {
    if (_closing || is_queued_for_deletion()) return;
    _closing = true;
    closed.emit();
    queue_free();
}

void UiModal::remove_now() {
    if (_closing || is_queued_for_deletion()) return;
    _closing = true;
    hide();
    queue_free();
}

}  // namespace fw
