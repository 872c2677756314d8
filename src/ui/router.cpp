/*
 * Turns a screen name into a registered scene path, loads that scene through the overlay and puts
 * it in place of the node now shown. Both the navigate event and the first title go through
 * handle(), which resolves the name, waits for the load and then calls swap_in(). Several of these
 * tasks can be waiting at once; the request counter they share decides which one may still swap.
 */
#include "ui/router.hpp"

#include "contracts/events.hpp"
#include "engine/log/log.hpp"
#include "ui/loading_overlay.hpp"
#include "ui/placeholder_screen.hpp"

namespace fw {

Main::Main(Events& events, LoadingOverlay& overlay, const ResourceLoader& scenes)
    : Node("Main"), _events(events), _overlay(overlay), _scenes(scenes) {
    // Navigation must work while the game is paused.
    set_process_mode(ProcessMode::ALWAYS);
}

void Main::_ready() {
    // The event hands its arguments by reference; the task keeps its own copies
    // (of the name, and of the handle to the same shared record).
    _events.navigate.connect(this,
                             [this](const std::string& screen, const Var& args) { handle(screen, args).detach(); });
    // The first screen takes a request number like any other, so a navigate that arrives while it
    // loads replaces it.
    handle("title", Var::dict()).detach();
}

bool Main::is_safe_scene_path(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    // Schemes (user data, URLs, packaged-root prefixes) and drive letters.
    if (path.find(':') != std::string_view::npos) return false;
    if (path.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    // The test includes the size itself so that a trailing slash is caught: in "a/" the second
    // pass starts at 2 and finds an empty part. For "a/b" start becomes 4 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == ".." || part == "." || part.empty()) return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::string> Main::candidates(std::string_view screen, const Var& args) const {
    return candidates(_scenes, screen, args);
}

std::vector<std::string> Main::candidates(const ResourceLoader& scenes, std::string_view screen, const Var& args) {
    // Returns before `scene` is read, so an argument cannot redirect the run screen.
    if (screen == "run") return {RUN_SCENE};
    std::vector<std::string> out;
    // One arm is a temporary, so the conditional yields a value, which this reference keeps alive
    // to the end of the function.
    const Var& scene = args.is_dict() ? args.get("scene") : Var();
    if (scene.is_string() && is_safe_scene_path(scene.as_string())) out.push_back(scene.as_string());
    std::string name(screen);
    // Renames all the paths built below: "scenes/ui/title" is then no longer a candidate.
    if (name == "title" && scenes.scene_exists(HOME_SCENE)) name = "home";
    out.push_back("scenes/hub/" + name);
    out.push_back("scenes/ui/" + name);
    out.push_back("scenes/" + name + "/" + name);
    return out;
}

std::optional<std::string> Main::resolve(std::string_view screen, const Var& args) const {
    return resolve(_scenes, screen, args);
}

std::optional<std::string> Main::resolve(const ResourceLoader& scenes, std::string_view screen, const Var& args) {
    for (const std::string& path : candidates(scenes, screen, args))
        if (scenes.scene_exists(path)) return path;
    return std::nullopt;
}

std::string Main::placeholder_text(std::string_view screen) {
    return PlaceholderScreen::text_for(screen);
}

Task<void> Main::handle(std::string screen, Var args) {
    std::optional<std::string> path = resolve(screen, args);
    // Counted even when the name resolved to nothing, so a request for an unknown screen also
    // overrules loads still under way.
    const uint64_t number = ++_requests;
    std::unique_ptr<Node> built;
    if (path) built = co_await _overlay.load_scene(*path, screen == "run" ? "LOADING_RUN" : "LOADING");
    // A newer request arrived while this one loaded: it alone may act.
    if (number != _requests) co_return;
    swap_in(std::move(built), screen, args, built ? path.value_or("") : "");
}

void Main::swap_in(std::unique_ptr<Node> screen, const std::string& name, const Var& args, std::string path) {
    if (Node* old = _current.get()) old->queue_free();
    if (screen) {
        // Set before add_child, so the screen already holds its arguments when it joins the tree.
        if (auto* takes = dynamic_cast<ScreenArgs*>(screen.get())) takes->args = args;
    } else {
        screen = std::make_unique<PlaceholderScreen>(_events, name);
        path.clear();
    }
    _current_path = std::move(path);
    // The tree owns the screen; the weak reference reads as null once the node is gone.
    _current = WeakRef<Node>(add_child(std::move(screen)));
}

}  // namespace fw
