#pragma once
// App: creates the global services in start-up order, hands them out, runs the
// main loop and tears everything down in reverse order.
//
// Start-up order matters: the event bus exists before every other service; the
// catalogue is complete before anything reads it; settings are loaded and
// applied before the first frame. A test can build its own App with a
// temporary packaged root and user folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/io/files.hpp"
#include "engine/render/image.hpp"
#include "engine/rng/rng.hpp"
#include "engine/signal/signal.hpp"
#include "ui/ui_text.hpp"

namespace fw {

class Events;
class Data;
class Settings;
class Save;
class Meta;
class MetaProgression;
class Online;
class RemoteFlags;
class Ads;
class Remote;
class AgeGate;
class Notifications;
class NotificationPlugin;
class Crash;
class Growth;
class Mailbox;
class Shop;
class LocalAds;
class Offers;
class Game;
class Input;
class InputRouter;
class AudioMixer;
class Perf;
class Haptics;
class NullVibrator;
class Cosmetics;
class Kit;
class Fx;
class Spectacle;
class Canvas;
class Modes;
class Safety;
class AccountApi;
struct AccountScreenServices;
class Social;
class SocialFriends;
struct SocialUi;
class Codex;
class Elevation;
class EnvObjects;
class TerrainArt;
class TextureCache;
class ArtLib;
class RunArt;
class KillSprites;
class Sprites;
class EnemyRegistry;
class Elites;
class Player;
struct PlayerServices;
class Translations;
class AudioBuses;
class SceneTree;
class MainLoop;
class ResourceLoader;
class LoadingOverlay;
class Main;
class UiTokens;
class UiTheme;
class UiKit;
class Toast;
class ErrorOverlay;
class UiContext;
class RunIcons;
struct RunUiServices;
struct MenuServices;
class WorldMapLayerHost;
class Overlay;
class Controls;
class Resume;
class ResumePrompt;
class FontSource;
class RemoteCalls;
class Seasonal;
class Onboarding;
class RunCard;
struct ProfileServices;

struct AppOptions {
    bool headless = false;
    // A developer tool runs: no update gate, banner or age prompt, no log file.
    bool tool = false;
    // Decodes packaged sounds; empty reads WAVE files with our own reader.
    // The platform layer passes one that also decodes compressed files.
    SoundLoader sound_loader;
    // Decodes packaged images (PNG); empty leaves every art lookup on its
    // generated fallback, which is enough for headless simulation.
    std::function<std::optional<Image>(std::string_view bytes)> image_decoder;
    // Opens the interface's fonts by packaged path; empty draws every text
    // with the built-in pixel face.
    std::function<std::shared_ptr<FontSource>(std::string_view packaged_path)> font_loader;
    // Finds the platform's local-notification plugin; empty (headless runs,
    // tools and tests) leaves reminders off.
    std::function<std::unique_ptr<NotificationPlugin>()> notification_plugin;
    // Writes an image as PNG (the platform layer's writer); empty: the run
    // card is never saved.
    std::function<bool(const Image&, const std::filesystem::path&)> png_writer;
    // The invite link the game was started with; empty when none.
    std::string launch_link;
};

class HeroSpells;
class CastVisuals;
class Heroes;

class App {
public:
    App(AppOptions options, Files files);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const AppOptions& options() const { return _options; }
    bool headless() const { return _options.headless; }

    const Files& files() const { return _files; }
    Events& events() { return *_events; }
    Data& data() { return *_data; }
    Settings& settings() { return *_settings; }
    Save& save() { return *_save; }
    Meta& meta() { return *_meta; }
    Heroes& heroes() { return *_heroes; }
    HeroSpells& hero_spells() { return *_hero_spells; }
    Online& online() { return *_online; }
    RemoteFlags& remote_flags() { return *_flags; }
    Ads& ads() { return *_ads; }
    Remote& remote() { return *_remote; }
    AgeGate& age_gate() { return *_age_gate; }
    Notifications& notifications() { return *_notifications; }
    Crash& crash() { return *_crash; }
    Mailbox& mailbox() { return *_mailbox; }
    Shop& shop() { return *_shop; }
    Safety& safety() { return *_safety; }
    AccountApi& account() { return *_account; }
    Social& social() { return *_social; }
    Growth& growth() { return *_growth; }
    SocialUi& social_ui() { return *_social_ui; }
    Offers& offers() { return *_offers; }
    // The stand-in advertising network, when it is on; null otherwise.
    LocalAds* local_ads() const { return _local_ads; }
    Game& game() { return *_game; }
    Modes& modes() { return *_modes; }
    // The general generator: enemy behaviours, the hero's own rolls.
    Rng& rng() { return _rng; }
    Elevation& elevation() { return *_elevation; }
    TextureCache& textures() { return *_textures; }
    ArtLib& art_lib() { return *_art_lib; }
    RunArt& run_art() { return *_run_art; }
    Sprites& sprites() { return *_sprites; }
    TerrainArt& terrain_art() { return *_terrain_art; }
    // Enemy behaviours by name and the elite affix rules of every run.
    EnemyRegistry& enemy_behaviors() { return *_enemy_behaviors; }
    Elites& elites() { return *_elites; }
    Input& input() { return *_input; }
    AudioMixer& audio_mixer() { return *_mixer; }
    // The feedback services are nodes of the tree, which owns them.
    Perf& perf() { return *_perf.get(); }
    Audio& audio() { return *_audio.get(); }
    Fx& fx() { return *_fx.get(); }
    // The run's spectacle nodes: bloom widget, ambience, camera rig, arrows.
    Spectacle& spectacle() { return *_spectacle.get(); }
    // The one world-colour step of every drawer of the tree (the game's
    // window, the capture tools): Fx's night colour times the ambience tint.
    Color world_colour() const;
    void apply_world_colour(Canvas& canvas) const;
    Cosmetics& cosmetics() { return *_cosmetics.get(); }
    Kit& kit() { return *_kit; }
    PlayerServices& player_services() { return *_player_services; }
    Haptics& haptics() { return *_haptics; }
    InputRouter& input_router() { return *_input_router; }
    Translations& translations() { return *_translations; }
    AudioBuses& audio_buses() { return *_buses; }
    SceneTree& tree() { return *_tree; }
    MainLoop& loop() { return *_loop; }
    // The registered screens, the loading panel and the screen router.
    ResourceLoader& scenes() { return *_scenes; }
    LoadingOverlay& loading() { return *_loading.get(); }
    Main& router() { return *_router.get(); }
    // The interface kit the feedback layers build with, the toasts and the error dialog.
    UiKit& ui_kit() { return *_ui_kit; }
    Toast& toast() { return *_toast.get(); }
    ErrorOverlay& errors() { return *_errors.get(); }
    // The one interface context every screen and overlay shares (focus,
    // hover, pointer routing).
    UiContext& ui_context() { return *_ui_context; }
    // The in-run interface: its services, the icons, the overlay host above
    // the screens, the input bindings, and the unfinished-run service.
    RunUiServices& run_ui() { return *_run_ui; }
    MenuServices& menus() { return *_menus; }
    RunIcons& run_icons() { return *_run_icons; }
    Overlay& overlay() { return *_overlay.get(); }
    Controls& controls() { return *_controls.get(); }
    Resume& resume() { return *_resume; }
    // Live events and the first-run funnel, made after Modes.
    Seasonal& seasonal() { return *_seasonal; }
    Onboarding& onboarding() { return *_onboarding; }
    // The environment objects of every run (a node of the tree).
    EnvObjects& env_objects() { return *_env_objects.get(); }
    // The run share card; the platform layer hands it its renderer.
    RunCard& run_card() { return *_run_card; }
    // What the profile card reads (its account and safety hooks included).
    ProfileServices& profile_services() { return *_profile_services; }

    // What the platform layer knows of the display: the facts the interface
    // reads (platform, window, safe area), whether there is a touchscreen,
    // and the logical size the canvas draws at.
    void set_display(std::function<DisplayFacts()> facts, std::function<bool()> touchscreen, Vec2 viewport);
    // The window lost the keyboard focus.
    void notify_focus_lost();

    // Runs frames until a quit request, or until max_frames frames (0: no
    // limit, which then exits with status 0). Returns the exit code.
    int run(uint64_t max_frames = 0);

    // Asks the game to stop at the end of the current frame (a window close,
    // SIGINT/SIGTERM): services that must flush hear `close_requested` first.
    void request_quit(int exit_code = 0);

    // The app went to the background (a phone's home button, a hidden tab):
    // whatever the player owns is written now, as the system may end us, and
    // a run in progress is saved and paused.
    void notify_background();
    // The app came back to the foreground.
    void notify_foreground();
    // The system's back request (a phone's back button).
    void notify_back_request();

    // Announced once when the game is asked to close, before it quits.
    Signal<> close_requested;
    // Announced at the start of every frame, before the ticks: the platform
    // layer polls its window and input here.
    Signal<> frame_started;

private:
    // The millisecond clock of the interface's locks and timeouts: the
    // lockstep frames when headless, else empty (the wall clock).
    std::function<int64_t()> interface_clock() const;
    // The advertising service, with the stand-in network when it is on.
    void make_ads();
    // The offer targeting service, wired to Ads and the gateway.
    void start_offers();

    // The bottom of the shown menu screen's title area (0 in a run or
    // before the first screen): notices keep below it.
    double screen_title_bottom() const;
    // The menu screens between runs and the world map's own layer.
    void register_menu_scenes(RunUiServices& ui);
    // The run share card, the results screen's share and co-op rows, and
    // the profile card.
    void make_run_card(RunUiServices& ui);

    AppOptions _options;
    Files _files;
    // Members in start-up order; destroyed in reverse.
    std::unique_ptr<Events> _events;
    // Outlives the tree, whose screens its factories built.
    std::unique_ptr<ResourceLoader> _scenes;
    std::unique_ptr<SceneTree> _tree;
    std::unique_ptr<MainLoop> _loop;
    std::unique_ptr<Input> _input;
    std::unique_ptr<InputRouter> _input_router;
    std::unique_ptr<Translations> _translations;
    std::unique_ptr<AudioBuses> _buses;
    std::unique_ptr<Data> _data;
    std::unique_ptr<Settings> _settings;
    std::unique_ptr<Save> _save;
    std::unique_ptr<Meta> _meta;
    std::unique_ptr<MetaProgression> _progression;
    std::unique_ptr<Online> _online;
    std::unique_ptr<RemoteFlags> _flags;
    // Before the services that read flags, and the age gate before Ads.
    std::unique_ptr<Remote> _remote;
    std::unique_ptr<AgeGate> _age_gate;
    std::unique_ptr<Notifications> _notifications;
    std::unique_ptr<Ads> _ads;
    std::unique_ptr<Crash> _crash;
    std::unique_ptr<Mailbox> _mailbox;
    // The account calls and what their screens share.
    std::unique_ptr<AccountApi> _account;
    std::unique_ptr<AccountScreenServices> _account_screens;
    std::unique_ptr<Shop> _shop;
    std::unique_ptr<Game> _game;
    std::unique_ptr<Modes> _modes;
    // After Modes: its run records read what scoring wrote.
    std::unique_ptr<Codex> _codex;
    // After Modes too: their run handlers follow its scoring and stage rebuild.
    std::unique_ptr<RemoteCalls> _remote_calls;
    std::unique_ptr<Seasonal> _seasonal;
    std::unique_ptr<Onboarding> _onboarding;
    // After Modes as well, and after the calls it makes through.
    std::unique_ptr<Safety> _safety;
    // After Safety: its lists, chat and invites drop blocked players.
    std::unique_ptr<Social> _social;
    std::unique_ptr<Growth> _growth;
    // After Modes too, for the same reason; Ads logs through it.
    std::unique_ptr<Offers> _offers;
    LocalAds* _local_ads = nullptr;  // owned by _ads
    Rng _rng;
    std::unique_ptr<Elevation> _elevation;
    std::unique_ptr<TextureCache> _textures;
    std::unique_ptr<ArtLib> _art_lib;
    std::unique_ptr<RunArt> _run_art;
    std::unique_ptr<Sprites> _sprites;
    std::unique_ptr<TerrainArt> _terrain_art;
    std::unique_ptr<EnemyRegistry> _enemy_behaviors;
    std::unique_ptr<Elites> _elites;
    std::unique_ptr<KillSprites> _kill_sprites;
    std::unique_ptr<HeroSpells> _hero_spells;
    std::unique_ptr<CastVisuals> _cast_visuals;
    std::unique_ptr<Heroes> _heroes;
    std::unique_ptr<PlayerServices> _player_services;
    std::unique_ptr<AudioMixer> _mixer;
    std::unique_ptr<NullVibrator> _vibrator;
    std::unique_ptr<Haptics> _haptics;
    WeakRef<Perf> _perf;
    WeakRef<Audio> _audio;
    WeakRef<Fx> _fx;
    WeakRef<Spectacle> _spectacle;
    WeakRef<Cosmetics> _cosmetics;
    std::unique_ptr<Kit> _kit;
    WeakRef<LoadingOverlay> _loading;
    WeakRef<Main> _router;
    std::unique_ptr<UiTokens> _ui_tokens;
    std::unique_ptr<UiTheme> _ui_theme;
    std::unique_ptr<UiKit> _ui_kit;
    WeakRef<Toast> _toast;
    WeakRef<ErrorOverlay> _errors;
    std::unique_ptr<UiContext> _ui_context;
    std::unique_ptr<RunIcons> _run_icons;
    std::unique_ptr<RunUiServices> _run_ui;
    // The friends, boards and daily challenge screens' services, over the
    // interface's and the social service.
    std::unique_ptr<SocialFriends> _social_friends;
    std::unique_ptr<SocialUi> _social_ui;
    std::unique_ptr<MenuServices> _menus;
    WeakRef<WorldMapLayerHost> _world_map_layer;
    WeakRef<Controls> _controls;
    WeakRef<Overlay> _overlay;
    std::unique_ptr<Resume> _resume;
    WeakRef<EnvObjects> _env_objects;
    std::unique_ptr<RunCard> _run_card;
    std::unique_ptr<ProfileServices> _profile_services;
};

}  // namespace fw
