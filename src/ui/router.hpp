#pragma once
// Main: the screen router, root of the main scene. It owns the one current
// screen and replaces it on every `navigate(screen, args)` of Events; no
// screen creates or frees another one itself.
//
// Names are resolved against the screens registered with the ResourceLoader:
// "run" is always the run scene; "title" is read as "home" when
// "scenes/hub/home" is registered; otherwise the candidates are
// scenes/hub/<name>, scenes/ui/<name> and scenes/<name>/<name>, with the
// argument `scene` tried first when it names a registered screen by a plain
// relative path (absolute paths, "..", and scheme paths such as user data
// or URLs are never followed).
//
// Every request gets a number; after its load only the newest request acts,
// however the loads finish. The old screen stays shown until the swap. A name
// without a screen (or a screen that failed to load) shows the placeholder
// screen, which names it and leads back to the title.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/screen_args.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Events;
class LoadingOverlay;

class Main : public Node {
public:
    static constexpr const char* RUN_SCENE = "scenes/run/run";
    static constexpr const char* HOME_SCENE = "scenes/hub/home";

    Main(Events& events, LoadingOverlay& overlay, const ResourceLoader& scenes);

    // The screen now shown (a borrow), null before the first one arrives.
    Node* current() const { return _current.get(); }
    // The packaged path the current screen was made from ("scenes/ui/settings");
    // empty for the placeholder and before the first screen. Tools name
    // screens by it.
    const std::string& current_path() const { return _current_path; }
    // How many navigate requests were made.
    uint64_t request_count() const { return _requests; }

    // The candidate paths for a screen, in the order they are tried.
    std::vector<std::string> candidates(std::string_view screen, const Var& args) const;
    static std::vector<std::string> candidates(const ResourceLoader& scenes, std::string_view screen, const Var& args);
    // The first registered candidate, or none when the name has no screen.
    std::optional<std::string> resolve(std::string_view screen, const Var& args) const;
    static std::optional<std::string> resolve(const ResourceLoader& scenes, std::string_view screen, const Var& args);
    // Whether a `scene` argument is a path the router may follow at all.
    static bool is_safe_scene_path(std::string_view path);

    // The placeholder text for a name without a screen.
    static std::string placeholder_text(std::string_view screen);

protected:
    void _ready() override;

private:
    Task<void> handle(std::string screen, Var args);
    void swap_in(std::unique_ptr<Node> screen, const std::string& name, const Var& args, std::string path);

    Events& _events;
    LoadingOverlay& _overlay;
    const ResourceLoader& _scenes;
    WeakRef<Node> _current;
    std::string _current_path;
    uint64_t _requests = 0;
};

}  // namespace fw
