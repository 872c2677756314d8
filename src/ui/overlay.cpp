#include "ui/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "ui/overlay_parts.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_text.hpp"

namespace fw {

namespace {

bool going(const Node* n) {
    return !n || n->is_queued_for_deletion();
}

void free_node(Node* n) {
    if (n && !n->is_queued_for_deletion()) n->queue_free();
}

}  // namespace

Overlay::Overlay(RunUiServices& services) : CanvasLayer(LAYER, "Overlay"), _services(services) {
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);

    // First child, so every later element draws over the toasts.
    auto column = std::make_unique<VBoxContainer>("ToastBox");
    column->set_mouse_filter(MouseFilter::IGNORE);
    column->set_anchor(Side::LEFT, 0.5);
    column->set_anchor(Side::RIGHT, 0.5);
    column->set_offset(Side::LEFT, -TOAST_HALF_WIDTH);
    column->set_offset(Side::RIGHT, TOAST_HALF_WIDTH);
    column->set_offset(Side::TOP, TOAST_TOP);
    column->set_offset(Side::BOTTOM, TOAST_TOP);
    toast_box = WeakRef<VBoxContainer>(add_child(std::move(column)));

    Events& ev = _services.events;
    ev.run_started.connect(this, [this](const std::string&, const std::string&, int64_t) { on_run_started(); });
    ev.run_ended.connect(this, [this](const Var& result) { on_run_ended(result); });
    ev.navigate.connect(this, [this](const std::string& screen, const Var&) { on_navigate(screen); });
    ev.toast.connect(this, [this](const std::string& text) { show_toast(text); });
    ev.popup_requested.connect(this, [this](const std::string& kind, const Var& args) { open(kind, args); });
    ev.levelup_choices.connect(this, [this](const Var& choices) { on_levelup_choices(choices); });
    ev.container_opened.connect(this,
                                [this](const std::string&, int64_t, const Var& loot) { on_container_opened(loot); });
    ev.revive_offered.connect(this, [this] { open("revive"); });
    ev.achievement_unlocked.connect(
        this, [this](const std::string& id) { show_toast(ACHIEVEMENT_PREFIX + capitalized_words(id)); });
    ev.run_paused.connect(this, [this] { on_run_paused(); });
}

Overlay::~Overlay() = default;

std::unique_ptr<Node> Overlay::load(std::string_view path) const {
    ResourceLoader* scenes = _services.scenes;
    if (!scenes || !scenes->scene_exists(path)) return nullptr;
    return scenes->load(path);
}

void Overlay::set_paused(bool on) {
    if (SceneTree* tree = get_tree()) tree->set_pause(on);
}

// --- Modals ------------------------------------------------------------------------

void Overlay::open(const std::string& kind, const Var& args) {
    if (kind == "levelup") {
        on_levelup_choices(args.has("choices") ? args.get("choices") : _services.game.choices);
        return;
    }
    if (modal.get()) {
        queue.push_back({kind, args});
        return;
    }
    auto m = std::make_unique<UiModal>(_services, kind, args);
    UiModal* raw = m.get();
    raw->closed.connect(this, [this, raw] { on_modal_closed(raw); });
    // Set before it builds: the pause kind pauses the run, whose announcement
    // must find this modal open and ask for no second one.
    modal = WeakRef<UiModal>(raw);
    add_child(std::move(m));
    // A co-op host runs the world its partners mirror, and a client's pause
    // would stand its hero still in that world: in co-op a popup holds
    // nobody (the app going away still pauses the run through the game).
    if (_services.game.mode != "coop") set_paused(true);
}

void Overlay::on_run_paused() {
    UiModal* m = modal.get();
    if (!m) {
        open("pause");
        return;
    }
    // The pause modal's own pausing, or a pause already waiting.
    if (m->kind == "pause") return;
    for (const Request& r : queue)
        if (r.kind == "pause") return;
    // The run is paused now and only the pause modal resumes it: were the
    // request dropped, the modal on screen would let the world go on closing
    // while the run still counts as paused.
    queue.push_back({"pause", Var::dict()});
}

void Overlay::on_modal_closed(const UiModal* which) {
    if (modal.get() != which) return;
    modal = {};
    if (queue.empty()) {
        // A level-up outside co-op holds the pause itself until the pick: a
        // popup closing over the chooser must not let the world run on.
        const Game& g = _services.game;
        const bool run_holds_pause = g.state() == Game::State::LEVELUP && g.mode != "coop";
        if (run_holds_pause) return;
        // Likewise a solo run's chest reveal: the topmost one lifts the pause
        // when it is collected.
        if (g.mode != "coop") {
            for (size_t i = get_child_count(); i-- > 0;) {
                Node* c = get_child(i);
                auto* reveal = dynamic_cast<LootView*>(c);
                if (!reveal || going(c)) continue;
                // Resuming the run has already lifted the pause: take it back.
                reveal->hold_pause();
                set_paused(true);
                return;
            }
        }
        set_paused(false);
        return;
    }
    Request next = std::move(queue.front());
    queue.pop_front();
    open(next.kind, next.args);
}

bool Overlay::modal_open() const {
    if (UiModal* m = modal.get(); m && !m->closing() && !m->is_queued_for_deletion()) return true;
    if (!going(chooser.get())) return true;
    return chest_reveals() > 0;
}

int Overlay::chest_reveals() const {
    int n = 0;
    for (size_t i = 0; i < get_child_count(); ++i) {
        Node* c = get_child(i);
        if (dynamic_cast<LootView*>(c) && !going(c)) ++n;
    }
    return n;
}

// --- Run events --------------------------------------------------------------------

void Overlay::remove_hud() {
    free_node(hud.get());
    hud = {};
}

void Overlay::on_run_started() {
    remove_hud();
    if (std::unique_ptr<Node> h = load(HUD_SCENE)) hud = WeakRef<Node>(add_child(std::move(h)));
}

void Overlay::on_run_ended(const Var& result) {
    remove_hud();
    set_paused(false);
    // Requests left waiting belong to the run that just ended; opened later,
    // over the results or the next run, they would pause a game they were
    // never about.
    queue.clear();
    if (UiModal* m = modal.get()) m->remove_now();
    modal = {};
    _services.events.navigate.emit("results", result);
}

void Overlay::on_navigate(const std::string& screen) {
    if (screen != "run") remove_hud();
    set_paused(false);
}

void Overlay::on_levelup_choices(const Var& choices) {
    if (going(chooser.get())) {
        chooser = {};
        if (std::unique_ptr<Node> c = load(LEVELUP_SCENE)) chooser = WeakRef<Node>(add_child(std::move(c)));
    }
    if (auto* view = dynamic_cast<ChoicesView*>(chooser.get())) view->set_choices(choices);
}

void Overlay::on_container_opened(const Var& loot) {
    if (loot.empty()) return;
    std::unique_ptr<Node> reveal = load(CHEST_SCENE);
    if (!reveal) return;
    if (auto* view = dynamic_cast<LootView*>(reveal.get())) view->set_loot(loot);
    add_child(std::move(reveal));
    if (Node* c = chooser.get(); c && c->get_parent() == this) move_child(c, get_child_count() - 1);
}

// --- Toasts ------------------------------------------------------------------------

double Overlay::toast_top() const {
    const double title = _services.title_bottom();
    if (!std::isfinite(title) || title <= 0.0) return TOAST_TOP;
    return std::max(TOAST_TOP, title + TOAST_GAP);
}

void Overlay::place_toasts() {
    VBoxContainer* column = toast_box.get();
    if (!column) return;
    // Below the HUD's bars in a run, and below a menu screen's title.
    const double top = toast_top();
    if (column->offset(Side::TOP) == top) return;
    column->set_offset(Side::TOP, top);
    column->set_offset(Side::BOTTOM, top);
}

void Overlay::_process(double /*dt*/) {
    if (VBoxContainer* column = toast_box.get(); column && column->get_child_count() > 0) place_toasts();
}

void Overlay::show_toast(const std::string& text) {
    VBoxContainer* column = toast_box.get();
    if (!column) return;
    place_toasts();
    auto label = _services.kit.label(text, TOAST_SIZE, UiTheme::TEXT, HAlign::CENTER);
    label->set_name("EventToast");
    // A long line (a saved file's path) wraps inside the column instead of
    // running off the window's edge.
    label->set_autowrap_mode(AutowrapMode::WORD_SMART);
    label->set_auto_translate(false);
    label->set_mouse_filter(MouseFilter::IGNORE);
    label->add_theme_color_override("font_outline_color", Color::BLACK);
    label->add_theme_constant_override("outline_size", TOAST_OUTLINE);
    Label* l = column->add_child(std::move(label));

    WeakRef<Label> ref(l);
    std::shared_ptr<Tween> tween = l->create_tween();
    tween->set_ignore_time_scale(true);
    tween->tween_interval(TOAST_STAY);
    tween->tween_property<double>(
        [ref](const double& a) {
            if (Label* x = ref.get()) x->set_modulate(x->modulate().with_alpha(a));
        },
        1.0, 0.0, TOAST_FADE);
    tween->tween_callback([ref] { free_node(ref.get()); });
}

}  // namespace fw
