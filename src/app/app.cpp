#include "app/app.hpp"

#include <atomic>
#include <cmath>
#include <csignal>

#include "account/account_api.hpp"
#include "account/account_screens.hpp"
#include "agegate/age_gate.hpp"
#include "app/kill_sprites.hpp"
#include "art/art_lib.hpp"
#include "art/elevation_view.hpp"
#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "art/terrain_art.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "cosmetics/cosmetics.hpp"
#include "cosmetics/kit.hpp"
#include "cosmetics/paper_doll.hpp"
#include "crash/crash.hpp"
#include "enemies/elites.hpp"
#include "enemies/registry.hpp"
#include "engine/audio/audio_buses.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/core/version.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_router.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/ui_context.hpp"
#include "envobj/env_objects.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"
#include "fx/ui_vfx.hpp"
#include "growth/growth.hpp"
#include "heroes/hero_spells.hpp"
#include "heroes/heroes.hpp"
#include "heroes/loadout_picker.hpp"
#include "mailbox/inbox_screen.hpp"
#include "mailbox/mailbox.hpp"
#include "menus/hero_select.hpp"
#include "menus/home_screen.hpp"
#include "menus/reward_scenes.hpp"
#include "menus/stage_select.hpp"
#include "menus/world_map.hpp"
#include "menus/world_map_layer.hpp"
#include "meta/codex.hpp"
#include "meta/meta.hpp"
#include "meta/meta_progression.hpp"
#include "modes/modes.hpp"
#include "modes/onboarding.hpp"
#include "monetize/ads.hpp"
#include "monetize/local_ads.hpp"
#include "monetize/offers.hpp"
#include "online/notifications.hpp"
#include "online/online.hpp"
#include "online/remote_calls.hpp"
#include "online/remote_flags.hpp"
#include "perf/haptics.hpp"
#include "perf/perf.hpp"
#include "player/move_juice.hpp"
#include "player/player.hpp"
#include "player/player_scene.hpp"
#include "remote/remote.hpp"
#include "resume/resume.hpp"
#include "resume/resume_prompt.hpp"
#include "run/run_scene.hpp"
#include "safety/safety.hpp"
#include "safety/ui/safety_ui.hpp"
#include "seasonal/seasonal.hpp"
#include "seasonal/ui/event_screen.hpp"
#include "shop/shop.hpp"
#include "shop/ui/shop_screen.hpp"
#include "social/run_card.hpp"
#include "social/social.hpp"
#include "social/ui/clan_screen.hpp"
#include "social/ui/daily_challenge_screen.hpp"
#include "social/ui/emote_bar.hpp"
#include "social/ui/friends_backend.hpp"
#include "social/ui/friends_screen.hpp"
#include "social/ui/leaderboards_screen.hpp"
#include "social/ui/profile_screen.hpp"
#include "social/ui/social_ui.hpp"
#include "spectacle/spectacle.hpp"
#include "spectacle/spectacle_spin_wheel.hpp"
#include "ui/boot_credits.hpp"
#include "ui/chest_reveal.hpp"
#include "ui/collection_screen.hpp"
#include "ui/controls.hpp"
#include "ui/error_overlay.hpp"
#include "ui/house_ad_layer.hpp"
#include "ui/hud.hpp"
#include "ui/levelup_chooser.hpp"
#include "ui/loading_overlay.hpp"
#include "ui/lobby_screen.hpp"
#include "ui/modes_tutorial.hpp"
#include "ui/offer_card.hpp"
#include "ui/overlay.hpp"
#include "ui/pause_build.hpp"
#include "ui/results_screen.hpp"
#include "ui/router.hpp"
#include "ui/run_icons.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/settings_screen.hpp"
#include "ui/toast.hpp"
#include "ui/tutorial_screen.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_screen.hpp"
#include "ui/ui_text.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

namespace {
// Set from the signal handler; the main loop polls it once per frame.
std::atomic<int> g_stop_signal{0};

extern "C" void on_stop_signal(int sig) {
    g_stop_signal.store(sig);
}

// A hero's casts drawn by the run's hero effects: the glow, rings, trails and
// auras of the spell's effect list, and the ultimate moment. The effects layer
// lives below the heroes, so the two meet here.
class FxCastVisuals final : public CastVisuals {
public:
    explicit FxCastVisuals(WeakRef<Fx> fx) : _fx(fx) {}
    void cast(Player& player, const Var& record, bool ultimate) override {
        if (Fx* fx = _fx.get(); fx && fx->hero_vfx()) fx->hero_vfx()->cast(&player, record, ultimate);
    }

private:
    WeakRef<Fx> _fx;
};
}  // namespace

App::App(AppOptions options, Files files) : _options(options), _files(std::move(files)) {
    // The log of this run, with the earlier ones rotated beside it, so a
    // crash report can carry the tail of the run that died.
    if (!_options.tool && !_files.user_dir().empty()) open_log_file(_files.user_dir() / "logs");
    _events = std::make_unique<Events>();
    _scenes = std::make_unique<ResourceLoader>();
    // Without a display every screen loads in the foreground.
    _scenes->set_force_synchronous(_options.headless);
    _tree = std::make_unique<SceneTree>();
    _loop = std::make_unique<MainLoop>(*_tree);
    _input = std::make_unique<Input>();
    _input_router = std::make_unique<InputRouter>();
    _input->set_dispatch([this](InputEvent& e) { _input_router->route(e); });
    // "Pressed since the last tick" resets after every fixed tick.
    _tree->physics_frame.connect([this] { _input->end_tick(); });
    _translations = std::make_unique<Translations>(&_files);
    _buses = std::make_unique<AudioBuses>();
    _data = std::make_unique<Data>(_files);

    SettingsHooks hooks;
    hooks.translations = _translations.get();
    hooks.buses = _buses.get();
    hooks.set_max_fps = [this](int fps) { _loop->set_max_fps(fps); };
    _settings = std::make_unique<Settings>(*_events, _files, hooks);
    _settings->start();

    _save = std::make_unique<Save>(*_events, _files);
    _save->load_profile();
    // The autosave counts only unpaused time; a close request writes at once.
    _tree->process_frame.connect([this] { _save->tick(_tree->process_delta_real(), _tree->is_paused()); });
    close_requested.connect([this] { _save->flush(); });

    // The services that hear events connect once the profile is in place.
    _meta = std::make_unique<Meta>(*_events, *_data, *_save);
    _meta->start();
    _progression = std::make_unique<MetaProgression>(*_meta);
    _online = std::make_unique<Online>(*_events);
    _online->configure();
    _online->set_user_dir(_files.user_dir());
    _flags = std::make_unique<RemoteFlags>();
    _online->set_flags(_flags.get());
    Remote::Options remote_options;
    remote_options.main_scene_running = [this] { return !_options.tool && _router.get() != nullptr; };
    remote_options.open_url = [this](const std::string& url) {
        return _run_ui && _run_ui->open_url ? _run_ui->open_url(url) : false;
    };
    remote_options.store_page = [this] {
        return _settings->get_value("store_page_url", Var(Remote::STORE_PAGE)).as_string();
    };
    _remote = std::make_unique<Remote>(*_events, *_online, *_flags, _files, remote_options);
    _remote->start();
    AgeGate::Options age_options;
    age_options.headless = _options.headless || _options.tool;
    age_options.main_scene_running = [this] { return _router.get() != nullptr; };
    age_options.apply_age = [this](bool child) {
        if (_ads) _ads->age_known(child);
    };
    _age_gate = std::make_unique<AgeGate>(_files, age_options);
    _age_gate->start();
    _notifications = std::make_unique<Notifications>(_translations.get());
    _notifications->start(_options.notification_plugin);
    make_ads();
    _game = std::make_unique<Game>(
        *_events, *_tree, *_progression, [online = _online.get()] { return online->is_host(); }, _data.get());
    // Modes writes its generated stages into the catalogue and hears
    // run_ended before every other listener (it adds the scoring keys).
    _modes =
        std::make_unique<Modes>(*_events, *_data, *_save, *_game, *_meta, *_online, *_translations, _files, _ads.get());
    _modes->setup();
    _codex = std::make_unique<Codex>(*_events, *_save, _game.get());
    _remote_calls = std::make_unique<OnlineCalls>(*_online);
    _seasonal = std::make_unique<Seasonal>(*_events, *_save, *_meta, *_modes, _files, _remote_calls.get());
    _seasonal->reward_text = [](const Var& reward) { return fw::reward_text(reward); };
    _seasonal->start();
    Onboarding::Services funnel{*_events, *_save, *_game, *_data, *_modes, _remote_calls.get(), {}, {}};
    funnel.hero_name = [this](std::string_view hero) {
        return _run_ui ? hero_display_name(*_run_ui, std::string(hero)) : std::string(hero);
    };
    _onboarding = std::make_unique<Onboarding>(std::move(funnel));
    _onboarding->start();
    _tree->process_frame.connect([this] { _onboarding->launched(); }, CONNECT_ONE_SHOT);
    Safety::Hooks safety_hooks;
    safety_hooks.own_id = [online = _online.get()] { return online->user_id; };
    safety_hooks.roster = [online = _online.get()] {
        std::vector<Safety::Member> members;
        for (const auto& [peer_id, peer] : online->peers()) members.push_back({peer.user_id, peer.name});
        return members;
    };
    _safety = std::make_unique<Safety>(*_events, *_remote_calls, _files, std::move(safety_hooks));
    _safety->start();
    Social::Hooks social_hooks;
    social_hooks.version = [] { return std::string(Remote::APP_VERSION); };
    social_hooks.run_weapons = [game = _game.get()] {
        Var ids = Var::array();
        for (const auto& [id, level] : game->weapons.as_dict()) ids.push_back(id);
        return ids;
    };
    social_hooks.daily_ticket = [modes = _modes.get()] { return modes->daily_ticket.deep_copy(); };
    social_hooks.players = [online = _online.get()] {
        return online->in_room() ? std::max<int64_t>(1, static_cast<int64_t>(online->peers().size())) : int64_t{1};
    };
    _social = std::make_unique<Social>(*_events, *_online, *_safety, *_meta, _files, std::move(social_hooks));
    _social->start();
    _tree->process_frame.connect(
        _social.get(), [social = _social.get(), tree = _tree.get()] { social->process(tree->process_delta_real()); });
    Growth::Hooks growth_hooks;
    growth_hooks.is_child = [this] { return _age_gate->is_child(); };
    growth_hooks.setting = [this](const std::string& key) { return _settings->get_value(key, Var()); };
    growth_hooks.grant = [this](const Var& reward) { _meta->grant_reward(reward); };
    if (!_options.launch_link.empty()) growth_hooks.launch_args.push_back(_options.launch_link);
    _growth = std::make_unique<Growth>(*_events, *_online, *_social, _files, std::move(growth_hooks));
    // A tool's runs are no days played, outcomes or links of the player's.
    if (!_options.tool) {
        _growth->start();
        _tree->process_frame.connect([this] { _growth->started(); }, CONNECT_ONE_SHOT);
    }
    _tree->process_frame.connect(
        _growth.get(), [growth = _growth.get(), tree = _tree.get()] { growth->process(tree->process_delta_real()); });
    start_offers();
    _online->start(*_tree, _options.headless);

    // Feedback: quality tier first (the effects read its limits), then sound,
    // vibration and the effects hub, each a node that lives with the tree.
    Node* root = _tree->root();
    PerfPlatform perf_platform;
    perf_platform.has_display = !_options.headless;
    perf_platform.stop_weather = [this] {
        if (Fx* fx = _fx.get()) fx->set_weather("none");
    };
    _perf = root->add_child(std::make_unique<Perf>(*_events, *_settings, perf_platform));
    _mixer = std::make_unique<AudioMixer>();
    AudioOptions audio_options;
    audio_options.loader = _options.sound_loader;
    _audio = root->add_child(std::make_unique<Audio>(*_events, *_settings, *_buses, *_mixer, _files, _game.get(),
                                                     _data.get(), audio_options));
    // No device here vibrates; phones bring their own.
    _vibrator = std::make_unique<NullVibrator>();
    _haptics = std::make_unique<Haptics>(*_events, *_settings, *_vibrator);
    _fx = root->add_child(std::make_unique<Fx>(*_events, *_settings, *_game, _perf.get(), _data.get()));
    _fx.get()->hero_vfx()->set_body_of([](Player* p) -> const EffectBody* { return p; });
    _fx.get()->hero_vfx()->on_spawn = [fx = _fx.get()](Player* p) { MoveJuice::attach(*p, fx); };
    SpectacleServices services(*_events, *_settings, *_game);
    services.fx = _fx.get();
    services.perf = _perf.get();
    services.data = _data.get();
    services.translations = _translations.get();
    services.sounds = SpectacleSounds(_mixer.get(), _buses.get(), &_files, _options.sound_loader);
    // The interface comes later in start-up; these ask for it when used.
    services.viewport = [this] { return _ui_context ? _ui_context->viewport_size() : Vec2{640.0, 360.0}; };
    services.safe_margins = [this] {
        if (!_run_ui || !_ui_context || !_run_ui->display_facts) return SafeMargins{};
        return safe_margins(_run_ui->display_facts(), _ui_context->viewport_size().x);
    };
    services.current_screen = [this]() -> Node* { return _router.get() ? _router.get()->current() : nullptr; };
    _spectacle = root->add_child(std::make_unique<Spectacle>(std::move(services)));

    _loop->set_before_frame([this] {
        if (int sig = g_stop_signal.exchange(0)) {
            log_info(format("Stopping on signal %d", sig));
            request_quit(0);
        }
        _input->begin_frame();
        frame_started.emit();
    });

    // The loading panel above everything, then the router, which starts last
    // and asks for the title screen.
    LoadingOverlayOptions loading_options;
    loading_options.headless = _options.headless;
    loading_options.msec_clock = interface_clock();
    loading_options.translations = _translations.get();
    loading_options.reduced_motion = [this] { return UiTokens(*_settings).reduced(); };
    // The run's world services and the hero's packaged scene.
    _rng.randomize();
    // Landings shake the screen and leave dust stamped on the clock the
    // plateau layer reads.
    _elevation =
        std::make_unique<Elevation>(Elevation::Hooks{_events.get(), &_fx->rng, &ElevationView::process_seconds});
    _textures = std::make_unique<TextureCache>(_files, _options.image_decoder);
    _art_lib = std::make_unique<ArtLib>(_files, *_textures);
    _run_art = std::make_unique<RunArt>(*_art_lib, _perf.get());
    _sprites = std::make_unique<Sprites>(*_art_lib);
    _terrain_art = std::make_unique<TerrainArt>(TerrainArt::loader_of(*_art_lib));
    _enemy_behaviors = std::make_unique<EnemyRegistry>(*_events, _fx.get(), _rng);
    _enemy_behaviors->set_art(_run_art.get());
    _enemy_behaviors->set_elevation(_elevation.get());
    _elites = std::make_unique<Elites>(*_game, *_events, _translations.get());
    _kill_sprites = std::make_unique<KillSprites>(*_sprites, *_run_art);
    _fx.get()->set_textures(_textures.get());
    _fx.get()->set_kill_sprites(_kill_sprites.get(), _kill_sprites.get());
    _hero_spells = std::make_unique<HeroSpells>(_rng);
    _hero_spells->set_art(_run_art.get());
    _cast_visuals = std::make_unique<FxCastVisuals>(_fx);
    _hero_spells->set_visuals(_cast_visuals.get());
    _heroes = std::make_unique<Heroes>(
        Heroes::Services{*_events, *_game, *_data, *_save, *_meta, *_hero_spells, _art_lib.get()});
    _hero_spells->set_cutin([this](Player& p, const Var& record) { _heroes->play_cutin(p, record); });
    _player_services = std::make_unique<PlayerServices>(*_events, *_game, _rng);
    _player_services->spells = _hero_spells.get();
    _player_services->input = _input.get();
    _player_services->ads = _ads.get();
    _player_services->fx = _fx.get();
    _player_services->elevation = _elevation.get();
    _player_services->art_lib = _art_lib.get();
    _player_services->art = _run_art.get();
    _player_services->save = _save.get();
    _player_services->meta = _meta.get();
    _player_services->make_paper_doll = [this](Player& hero) -> std::unique_ptr<Node> {
        PaperDoll::Services doll;
        doll.events = _events.get();
        doll.game = _game.get();
        doll.cosmetics = _cosmetics.get();
        doll.icons = _run_icons.get();
        // The body's own drawing clock, so gear and body are on the same walk frame.
        doll.msec = [this] { return static_cast<int64_t>(std::llround(_tree->process_time() * 1000.0)); };
        return std::make_unique<PaperDoll>(hero, doll);
    };
    register_player_scene(*_scenes, *_player_services);
    // The run world the router opens for "run".
    _scenes->register_scene(Main::RUN_SCENE, [this]() -> std::unique_ptr<Node> {
        RunSceneServices rs(*_events, *_game, *_data, *_elevation, _rng);
        rs.files = &_files;
        rs.save = _save.get();
        rs.online = _online.get();
        rs.fx = _fx.get();
        rs.perf = _perf.get();
        rs.scenes = _scenes.get();
        rs.translations = _translations.get();
        rs.art = _run_art.get();
        rs.sprites = _sprites.get();
        rs.terrain_art = _terrain_art.get();
        rs.behaviors = _enemy_behaviors.get();
        rs.elites = _elites.get();
        return std::make_unique<RunScene>(rs);
    });

    _loading = root->add_child(std::make_unique<LoadingOverlay>(*_events, *_scenes, loading_options));
    // Toasts, confirm dialogs and the error dialog sit above the loading panel.
    _ui_tokens = std::make_unique<UiTokens>(*_settings);
    _ui_theme = std::make_unique<UiTheme>(*_textures, _options.font_loader);
    _ui_kit = std::make_unique<UiKit>(*_ui_theme, *_events, *_ui_tokens, _translations.get());
    DialogEnv dialog_env;
    dialog_env.kit = _ui_kit.get();
    dialog_env.translations = _translations.get();
    _toast = root->add_child(std::make_unique<Toast>(dialog_env));
    _toast.get()->set_title_area([this] { return screen_title_bottom(); });
    ErrorOverlayOptions error_options;
    error_options.msec_clock = interface_clock();
    error_options.env = dialog_env;
    error_options.login = [this] { return _online->login_guest(); };
    error_options.login_unasked = [this] { return _online->signing_in_unasked(); };
    _errors = root->add_child(std::make_unique<ErrorOverlay>(*_events, *_toast.get(), _game.get(), error_options));
    if (_local_ads) root->add_child(std::make_unique<HouseAdLayer>(*_local_ads, dialog_env));
    // The gateway lies below the profile store and the interface: it reaches
    // them through these hooks.
    Online::Hooks online_hooks;
    online_hooks.to_cloud = [this] { return _save->to_cloud(); };
    online_hooks.from_cloud = [this](const Var& profile) { return _save->from_cloud(profile); };
    online_hooks.save_profile = [this] { return _save->save_profile(); };
    online_hooks.during = [this](Task<std::optional<Var>> job, std::string text) -> Task<std::optional<Var>> {
        if (LoadingOverlay* lo = _loading.get()) return lo->during(std::move(job), std::move(text));
        return job;
    };
    online_hooks.ask_retry = [this](std::string code) -> Task<bool> {
        if (ErrorOverlay* eo = _errors.get()) return eo->show_error("ERR_SERVER_TITLE", "ERR_SERVER_MSG", code, true);
        return []() -> Task<bool> { co_return false; }();
    };
    _online->set_hooks(std::move(online_hooks));
    // One interface context for the whole tree: the pointer reaches the
    // topmost control of any screen or overlay, and focus is shared.
    _ui_context = std::make_unique<UiContext>(_translations.get());
    _ui_context->set_default_theme(_ui_theme->theme());
    _ui_context->set_input_map(&_input->map());
    _ui_context->attach(*_input_router);
    _tree->set_ui_context(_ui_context.get());
    // The menu celebrations under the effects hub, once the pointer and the
    // screen size are known.
    UiVfx::Services vfx{*_events, *_game, *_save, *_fx.get(), _perf.get(), {}, {}, {}, {}, {}};
    vfx.pointer = [this] { return _input->mouse_position(); };
    vfx.viewport = [this] { return _ui_context->viewport_size(); };
    vfx.user_id = [this] { return _online->user_id; };
    vfx.tr = [this](std::string_view key) { return _translations->tr(key); };
    vfx.banner_label = [this](const std::string& text) {
        return _ui_kit->label(text, 40, UiTokens::ACCENT, HAlign::CENTER, true);
    };
    _fx.get()->set_ui_vfx(std::make_unique<UiVfx>(std::move(vfx)));

    // The in-run interface. Modes already hears run_ended first, so the
    // results screen gets the record with its scoring keys.
    _run_icons = std::make_unique<RunIcons>(*_textures, _art_lib.get(), _data.get(), _settings.get(),
                                            _translations.get(), _game.get());
    // Cosmetics after the profile, the progression and the effects; its
    // badge, drop card and wardrobe use the interface kit.
    Cosmetics::Options cosmetics_options;
    cosmetics_options.settings = _settings.get();
    cosmetics_options.fx = _fx.get();
    cosmetics_options.data = _data.get();
    cosmetics_options.textures = _textures.get();
    cosmetics_options.ui = _ui_kit.get();
    cosmetics_options.translations = _translations.get();
    _cosmetics = root->add_child(std::make_unique<Cosmetics>(*_events, *_save, cosmetics_options));
    _player_services->cosmetics = _cosmetics.get();
    Kit::Services kit_services{*_events, *_cosmetics.get()};
    kit_services.ui = _ui_kit.get();
    kit_services.translations = _translations.get();
    kit_services.scenes = _scenes.get();
    kit_services.candidates = [this](std::string_view screen) {
        Main* router = _router.get();
        return router ? router->candidates(screen, Var()) : std::vector<std::string>{};
    };
    _kit = std::make_unique<Kit>(kit_services);
    _run_ui = std::make_unique<RunUiServices>(*_events, *_game, *_ui_kit);
    RunUiServices& ui = *_run_ui;
    ui.msec_clock = interface_clock();
    ui.settings = _settings.get();
    ui.screen_exists = [this](const std::string& screen, const Var& args) {
        Main* router = _router.get();
        return router && router->resolve(screen, args).has_value();
    };
    ui.data = _data.get();
    ui.translations = _translations.get();
    ui.save = _save.get();
    ui.meta = _meta.get();
    ui.modes = _modes.get();
    ui.ads = _ads.get();
    ui.online = _online.get();
    ui.offer_card = [this](std::string_view context) -> std::unique_ptr<Control> {
        if (!_offers) return nullptr;
        OfferCard::Services s{*_ui_kit, *_offers, *_save, *_meta, _translations.get(), {}, {}};
        s.toast = [events = _events.get()](const std::string& t) { events->toast.emit(t); };
        return OfferCard::pick(s, context);
    };
    ui.input = _input.get();
    ui.input_router = _input_router.get();
    ui.scenes = _scenes.get();
    ui.icons = _run_icons.get();
    ui.run_art = _run_art.get();
    ui.art_lib = _art_lib.get();
    ui.elevation = _elevation.get();
    ui.fx = _fx.get();
    ui.title_area_bottom = [this] { return screen_title_bottom(); };
    ui.cosmetics = _kit.get();
    register_hud_scene(*_scenes, ui);
    register_chest_reveal_scene(*_scenes, ui);
    register_pause_build_scene(*_scenes, ui);
    register_levelup_scene(*_scenes, ui);
    make_run_card(ui);
    register_results_scene(*_scenes, ui);
    register_menu_scenes(ui);
    register_event_scene(*_scenes, ui, *_seasonal);
    Shop::Services stall{
        *_events,          *_save, *_meta, _cosmetics.get(), _ads.get(), _remote_calls.get(), _data.get(),
        _files.user_dir(), {}};
    _shop = std::make_unique<Shop>(std::move(stall));
    register_shop_scene(*_scenes, ui, *_shop, _kit.get());
    Mailbox::Hooks mail_hooks;
    mail_hooks.grant = [this](const Var& reward) { _meta->grant_reward(reward); };
    // Event tokens from mail go to the event they name (the active one when
    // the id is unknown), where the stall spends them.
    mail_hooks.add_event_currency = [this](const std::string& event_id, int64_t amount) {
        _seasonal->add_currency(event_id, static_cast<double>(amount));
    };
    mail_hooks.reward_text = [](const Var& reward) { return reward_text(reward); };
    _mailbox = std::make_unique<Mailbox>(*_events, *_online, *_save, mail_hooks);
    _mailbox->start();
    register_inbox_scene(*_scenes, ui, *_mailbox);
    AccountApi::Options account_options;
    account_options.user_dir = _files.user_dir();
    account_options.app_version = Remote::APP_VERSION;
    account_options.engine = ENGINE_VERSION;
    account_options.locale = _settings->get_value("language").as_string();
    _account = std::make_unique<AccountApi>(*_events, *_online, *_save, account_options);
    // A new identity: the old account's lists go.
    _account->before_switch([this]() -> Task<void> { co_await _social->settle_for_switch(); });
    _account->identity_switched.connect(_account.get(), [this] {
        _mailbox->accept_list(Var::dict({{"mails", Var::array()}, {"unread", 0}}));
        _safety->accept_list(Var::dict({{"users", Var::array()}}));
        _seasonal->forget_server_list();
    });
    _account_screens = std::make_unique<AccountScreenServices>(ui, *_account);
    _account_screens->cosmetics = _cosmetics.get();
    _account_screens->faq_dir = _files.root() / "data" / "account";
    register_account_scenes(*_scenes, *_account_screens);
    _social_ui = std::make_unique<SocialUi>(ui, *_online, *_safety);
    _social_ui->cosmetics = _cosmetics.get();
    _social_friends = std::make_unique<SocialFriends>(*_social);
    _social_ui->friends = _social_friends.get();
    // Names and rows open the profile card; the card and the results' co-op
    // rows offer the report-and-block dialog.
    _social_ui->link_profile = [this](Control& c, const std::string& id, const std::string& name, const Var& extra) {
        ProfileScreen::link(c, *_tree->root(), *_run_ui, *_profile_services, id, name, extra);
    };
    const auto report_button = [this](const std::string& id, const std::string& name,
                                      const std::string& context) -> std::unique_ptr<Control> {
        return SafetyUI::button({*_safety, *_run_ui}, id, name, context);
    };
    _profile_services->report_button = report_button;
    ui.report_button = report_button;
    ui.link_profile = [this](Control& c, const std::string& id, const std::string& name, const std::string& context) {
        ProfileScreen::link(c, *_tree->root(), *_run_ui, *_profile_services, id, name,
                            Var::dict({{"context", context}}));
    };
    ui.emote_bar = [this](int columns) -> std::unique_ptr<Control> {
        EmoteBar::Settings settings;
        settings.columns = columns;
        return std::make_unique<EmoteBar>(*_events, *_social, *_ui_kit, _translations.get(), settings);
    };
    register_friends_scenes(*_scenes, *_social_ui);
    register_leaderboards_scene(*_scenes, *_social_ui);
    register_daily_challenge_scene(*_scenes, *_social_ui);
    register_clan_scene(*_scenes, ui, *_social, *_safety);
    register_loadout_picker(*_scenes, ui, *_heroes);
    // The ultimate cut-in and the fallback spell controls are interface.
    _heroes->set_interface(&ui);
    // The settings, tutorial, collection, codex, boot and credits screens,
    // and the tutorial run's hints, made by Modes when such a run starts.
    register_settings_scene(*_scenes, ui);
    register_tutorial_scene(*_scenes, ui, *_save);
    register_collection_scenes(*_scenes, ui, _sprites.get());
    register_boot_credits_scenes(*_scenes, ui);
    register_lobby_scene(*_scenes, ui);
    _modes->make_tutorial = [this]() -> Node* {
        return _tree->root()->add_child(std::make_unique<ModesTutorial>(*_run_ui, *_modes));
    };
    _controls = root->add_child(std::make_unique<Controls>(ui));
    ui.controls = _controls.get();
    _overlay = root->add_child(std::make_unique<Overlay>(ui));
    ui.overlay = _overlay.get();

    // An unfinished run: saved while it is played, offered at the next start.
    _resume = std::make_unique<Resume>(*_events, *_game, _files, _data.get(), _translations.get());
    _resume->modal_open = [this] { return _overlay.get() && _overlay.get()->modal_open(); };
    _overlay.get()->add_child(std::make_unique<ResumePrompt>(*_resume, *_ui_kit));
    close_requested.connect([this] { _resume->on_close_request(); });

    // Before the router: its fixed step runs ahead of the run scene's and the
    // hero's, so the objects' pulls and pushes hold for the tick they move in.
    EnvObjectsServices env(*_events, *_game, _files);
    env.fx = _fx.get();
    env.send_event = [online = _online.get()](int64_t code, const Var& data) { online->send_event(code, data); };
    env.elevation = _elevation.get();
    env.art = _art_lib.get();
    _env_objects = root->add_child(std::make_unique<EnvObjects>(env));

    _router = root->add_child(std::make_unique<Main>(*_events, *_loading.get(), *_scenes));

    _remote->set_ui(root, _ui_kit.get());
    _age_gate->set_ui(root, _ui_kit.get());
    Crash::Options crash_options;
    crash_options.user_dir = _files.user_dir();
    crash_options.version = Remote::APP_VERSION;
    crash_options.engine = ENGINE_VERSION;
    crash_options.locale = _settings->get_value("language").as_string();
    crash_options.scene = [this] {
        const Main* router = _router.get();
        const Node* screen = router ? router->current() : nullptr;
        return screen ? screen->name() : std::string();
    };
    // Tools run in scratch folders and end abruptly by design: no reports.
    crash_options.hook_log = !_options.tool;
    _crash = std::make_unique<Crash>(*_online, crash_options);
    if (!_options.tool) _crash->start();
    _tree->process_frame.connect([this] { _crash->frame(_tree->process_delta_real()); });
    close_requested.connect([this] { _crash->on_close(); });
    // At the end of the start-up frame: a cached minimum version gates the
    // game before any screen can be used, and the age prompt comes up.
    _tree->call_deferred([this] {
        _remote->apply();
        _age_gate->show_prompt_if_needed();
    });
}

Color App::world_colour() const {
    const Color night = _fx.get() ? _fx.get()->night_color() : Color::WHITE;
    const Color tint = _spectacle.get() ? _spectacle.get()->world_tint() : Color::WHITE;
    return night * tint;
}

void App::apply_world_colour(Canvas& canvas) const {
    canvas.set_world_modulate(world_colour());
}

void App::register_menu_scenes(RunUiServices& ui) {
    // The screens between runs: home, world map, stage select, heroes.
    _menus = std::make_unique<MenuServices>(ui);
    MenuServices& m = *_menus;
    m.save = _save.get();
    m.heroes = _heroes.get();
    m.cosmetics = _cosmetics.get();
    m.hub = _kit.get();
    m.textures = _textures.get();
    m.event_active = [this] { return _seasonal && !_seasonal->active().empty(); };
    m.open_event = [this](const std::string& back) { _seasonal->open(back); };
    m.unread_mail = [this] { return _mailbox ? _mailbox->unread() : int64_t{0}; };
    m.open_inbox = [this](const std::string& back) {
        if (_mailbox) _mailbox->open(back);
    };
    m.notifications = _notifications.get();
    m.open_stall = [this] {
        if (_shop) _shop->open();
    };
    m.screen_exists = [this](std::string_view screen) {
        const Main* router = _router.get();
        return router && router->resolve(screen, Var()).has_value();
    };
    register_home_scene(*_scenes, m);
    register_world_map_scene(*_scenes, m);
    register_stage_select_scene(*_scenes, m);
    register_hero_scenes(*_scenes, m);
    register_reward_scenes(*_scenes, m);
    // The animated wheel the spin wheel screen embeds.
    register_spin_wheel_scene(*_scenes, [this] {
        SpinWheelServices w(*_events, *_meta);
        w.ads = _ads.get();
        w.kit = _ui_kit.get();
        w.translations = _translations.get();
        w.fx = _fx.get();
        w.perf = _perf.get();
        w.spectacle = _spectacle.get();
        if (const Spectacle* s = _spectacle.get()) w.sounds = &s->services().sounds;
        w.input_router = _input_router.get();
        return w;
    });
    // The world map on a layer of its own for the names the router cannot open.
    _world_map_layer = _tree->root()->add_child(std::make_unique<WorldMapLayerHost>(m));
    Modes::WorldMapLayer hooks;
    hooks.remove = [this] {
        if (WorldMapLayerHost* h = _world_map_layer.get()) h->remove();
    };
    hooks.show_soon = [this] {
        if (WorldMapLayerHost* h = _world_map_layer.get()) h->show_soon();
    };
    _modes->set_world_map_layer(std::move(hooks));
}

double App::screen_title_bottom() const {
    const Main* router = _router.get();
    const auto* screen = router ? dynamic_cast<const UIScreen*>(router->current()) : nullptr;
    return screen ? screen->title_area_bottom() : 0.0;
}

void App::set_display(std::function<DisplayFacts()> facts, std::function<bool()> touchscreen, Vec2 viewport) {
    _run_ui->display_facts = std::move(facts);
    _run_ui->has_touchscreen = std::move(touchscreen);
    _ui_context->set_viewport_size(viewport);
}

// On a desktop a lost focus only saves and asks for the pause menu; the run
// scene's own save-and-pause is for the system pausing the application.
void App::notify_focus_lost() {
    _resume->on_focus_lost();
}

void App::make_run_card(RunUiServices& ui) {
    RunCardServices card;
    card.data = _data.get();
    card.translations = _translations.get();
    card.art = _art_lib.get();
    card.icons = _run_icons.get();
    _ui_theme->theme();
    card.font = _ui_theme->font_hd();
    card.save_png = _options.png_writer;
    card.platform = ui.display().platform.empty() ? "Linux" : ui.display().platform;
    // A tool's or a headless run's card stays in its own user folder.
    if (!_options.tool && !_options.headless) card.pictures_folder = [] { return RunCard::xdg_pictures_folder(); };
    card.open_url = [this](const std::string& url) { return _run_ui->open_url && _run_ui->open_url(url); };
    _run_card = std::make_unique<RunCard>(*_events, _files, std::move(card));
    // The card is drawn from the result with the weapons the run held at its
    // end, which the social service keeps with the last result.
    _social->set_run_card(_run_card.get());
    ui.share_run = [this](const Var& result) { return _social->share_run(result); };
    // The profile card; the safety dialog joins it later.
    _profile_services = std::make_unique<ProfileServices>();
    _profile_services->account = _account.get();
    _profile_services->online = _online.get();
    _profile_services->save = _save.get();
    _profile_services->data = _data.get();
    _profile_services->cosmetics = _cosmetics.get();
    _profile_services->active_event = [this] {
        const Var e = _seasonal->active();
        return Var::dict({{"id", e.get("id").as_string()}, {"name", e.get("name").as_string()}});
    };
    register_profile_scene(*_scenes, ui, *_profile_services);
    ui.coop_peers = [this] {
        std::vector<std::pair<std::string, std::string>> rows;
        const Var& peers = _safety->coop_peers();
        for (const std::string& user_id : peers.as_dict().keys())
            rows.emplace_back(user_id, peers.get(user_id).as_string("Player"));
        return rows;
    };
}

App::~App() {
    // The tree's nodes (screens, the feedback services) hold references to the
    // services below, so they go first; the shared interface context is
    // still there while its controls leave.
    _loop.reset();
    _tree.reset();
    if (!_options.tool) close_log_file();
}

void App::request_quit(int exit_code) {
    if (_tree->quit_requested()) return;
    close_requested.emit();
    _tree->quit(exit_code);
}

void App::notify_background() {
    _crash->on_background();
    _notifications->on_background();
    _offers->end_session();
    _save->flush();
    _resume->on_app_paused();
    if (auto* run = dynamic_cast<RunScene*>(_router.get() ? _router.get()->current() : nullptr)) run->on_app_paused();
}

// The system's back request may be the player leaving: the reminders are
// set as for the background, then the screens get the back input.
void App::notify_back_request() {
    _notifications->on_background();
    _input->parse_input(InputEvent::back_request());
}

void App::notify_foreground() {
    _crash->on_foreground();
    _notifications->on_foreground();
    _remote->on_foreground();
}

void App::make_ads() {
    Ads::Options options;
    options.tree = _tree.get();
    options.is_child = [age = _age_gate.get()] { return age->is_child(); };
    // The stand-in network shows house adverts in a window; without a display
    // it is off unless the settings ask for it, and then it answers by itself.
    const bool stand_in = _settings->get_value("ads_stand_in", Var(!_options.headless)).as_bool(!_options.headless);
    if (!stand_in) {
        _ads = std::make_unique<Ads>(*_events, *_flags, std::move(options));
        return;
    }
    LocalAds::Options local;
    local.tree = _tree.get();
    if (_options.headless) {
        LocalAds::Script script;
        script.delay_s = std::max(0.0, _settings->get_value("ads_stand_in_delay_s", Var(1.0)).as_real(1.0));
        script.watched = _settings->get_value("ads_stand_in_watched", Var(true)).as_bool(true);
        script.silent = _settings->get_value("ads_stand_in_silent", Var(false)).as_bool(false);
        local.script = script;
    }
    local.stored_consent = [this]() -> std::optional<bool> {
        const Var v = _settings->get_value("ads_personalised");
        if (!v.is_bool()) return std::nullopt;
        return v.as_bool();
    };
    local.store_consent = [this](bool personalised) {
        _settings->set_value("ads_personalised", Var(personalised));
        _settings->save_settings();
    };
    options.find_plugin = [this, local]() -> std::unique_ptr<AdPlugin> {
        auto plugin = std::make_unique<LocalAds>(local);
        _local_ads = plugin.get();
        return plugin;
    };
    _ads = std::make_unique<Ads>(*_events, *_flags, std::move(options));
}

void App::start_offers() {
    Offers::Hooks hooks;
    hooks.is_online = [online = _online.get()] { return online->is_online(); };
    hooks.send = [online = _online.get()](const Var& records) { online->log_events(records); };
    hooks.best_score = [this](const std::string& mode) { return _save->best_score(_game->map_id + ":" + mode); };
    hooks.flags = _flags.get();
    hooks.is_child = [age = _age_gate.get()] { return age->is_child(); };
    _offers = std::make_unique<Offers>(*_events, _files, _data.get(), hooks);
    Offers* offers = _offers.get();
    _ads->set_targeting({
        [offers](std::string_view context) { return offers->pick_ad_prompt(context); },
        [offers](std::string_view name, const Var& props) { offers->log_event(name, props); },
    });
    close_requested.connect([offers] { offers->end_session(); });
}

std::function<int64_t()> App::interface_clock() const {
    // Headless frames run in lockstep without waiting: the interface's locks
    // and timeouts count their frames, not the machine's speed. A window
    // keeps the wall clock (no function).
    if (!_options.headless) return {};
    return [loop = _loop.get()] { return static_cast<int64_t>(loop->frame_seconds_total() * 1000.0); };
}

int App::run(uint64_t max_frames) {
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    int code;
    if (_options.headless) {
        FixedFrameClock clock;
        code = _loop->run(clock, max_frames);
    } else {
        RealFrameClock clock;
        code = _loop->run(clock, max_frames);
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // Reaching the frame limit is a normal end.
    if (!_tree->quit_requested()) {
        close_requested.emit();
        return 0;
    }
    return code;
}

}  // namespace fw
