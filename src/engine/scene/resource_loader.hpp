#pragma once
// ResourceLoader: screens are factories registered by path, and "loading a
// screen" means preparing the resources it needs and then building it.
//
// A factory has two halves, because nodes belong to the game thread:
// - prepare (optional) reads and decodes what the screen needs (images into a
//   TextureCache, data files) and reports its progress. In a background load
//   it runs on the loader's one thread, so it must touch no node, no tree and
//   nothing else of the game thread; the caches it fills must be thread-safe.
// - build makes the screen's fw::Node subtree. It always runs on the thread
//   that asks for the screen (load_threaded_get or load), which is the game
//   thread; it never runs on the loader thread.
//
// A background load is requested once, then polled once a frame until its
// status is no longer IN_PROGRESS; load_threaded_get then builds a fresh
// screen. A prepared path stays prepared ("in the cache"), so asking for it
// again builds at once. load() is the synchronous fallback: it prepares on
// the calling thread (or waits for a background preparation of the same
// path) and builds. With synchronous mode forced (headless runs, machines
// without threads), a request prepares on the spot and is LOADED or FAILED
// when it returns.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/scene/node.hpp"

namespace fw {

class TextureCache;

enum class LoadStatus {
    INVALID,      // no such screen, or never requested
    IN_PROGRESS,  // queued or preparing
    FAILED,       // its preparation reported failure
    LOADED,       // prepared; load_threaded_get builds it
};

// What a preparation sees of its load.
class LoadJob {
public:
    explicit LoadJob(std::string path) : _path(std::move(path)) {}
    const std::string& path() const { return _path; }
    // A fraction done in [0, 1] (clamped; it never moves backwards).
    void set_progress(double fraction);
    double progress() const { return _progress.load(); }
    // True once the loader is shutting down; a long preparation may stop early.
    bool cancelled() const { return _cancelled.load(); }
    void cancel() { _cancelled.store(true); }

private:
    std::string _path;
    std::atomic<double> _progress{0.0};
    std::atomic<bool> _cancelled{false};
};

// Returns false when the screen's resources cannot be had.
using ScenePrepare = std::function<bool(LoadJob& job)>;
// Null when the screen cannot be built.
using SceneBuild = std::function<std::unique_ptr<Node>()>;

// A preparation that loads the textures through the cache, one step of
// progress each; fails when any of them is missing or does not decode. The
// cache must outlive the loads.
ScenePrepare preload_textures(TextureCache& cache, std::vector<std::string> paths);

class ResourceLoader {
public:
    ResourceLoader() = default;
    // Stops the loader thread: queued preparations are dropped, the running
    // one is told to cancel and awaited.
    ~ResourceLoader();
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    // Registers (or replaces) a screen. A null build is refused (false).
    // Replacing a screen drops what was prepared for it.
    bool register_scene(std::string path, SceneBuild build, ScenePrepare prepare = nullptr);
    bool unregister_scene(std::string_view path);
    bool scene_exists(std::string_view path) const;
    // The registered paths in order.
    std::vector<std::string> scene_paths() const;

    // Prepared and ready to build without waiting.
    bool is_cached(std::string_view path) const;

    // Starts preparing in the background; true when the screen exists and is
    // now in progress or already loaded. A request for a FAILED screen tries
    // again. Unknown paths give false and stay INVALID.
    bool load_threaded_request(std::string_view path);
    // The status of the last request for path; progress (if given) receives
    // the fraction done: 1 when loaded, 0 when invalid.
    LoadStatus load_threaded_get_status(std::string_view path, double* progress = nullptr) const;
    // A new instance of a LOADED screen, built on the calling thread; null
    // for any other status (it never waits).
    std::unique_ptr<Node> load_threaded_get(std::string_view path);
    // The synchronous fallback: prepares here if needed (waiting for a
    // background preparation of the same path instead of racing it), then
    // builds. Null for unknown paths, failed preparations or a null build.
    std::unique_ptr<Node> load(std::string_view path);

    // Forced synchronous mode: requests prepare on the calling thread.
    void set_force_synchronous(bool on) { _force_sync = on; }
    bool force_synchronous() const { return _force_sync; }
    // Whether requests run in the background (false when forced synchronous
    // or when the loader thread could not be started).
    bool threaded() const;

private:
    struct Request {
        std::shared_ptr<LoadJob> job;
        LoadStatus status = LoadStatus::IN_PROGRESS;
        uint64_t generation = 0;  // the scene registration this request prepares
    };
    struct Entry {
        SceneBuild build;
        ScenePrepare prepare;
        uint64_t generation = 0;
    };
    struct Queued {
        std::string path;
        ScenePrepare prepare;
        std::shared_ptr<LoadJob> job;
        uint64_t generation = 0;
    };

    bool start_thread_locked();
    void thread_main();
    static bool run_prepare(const ScenePrepare& prepare, LoadJob& job);
    void finish_locked(const std::string& path, uint64_t generation, const std::shared_ptr<LoadJob>& job, bool ok);

    mutable std::mutex _mutex;
    std::condition_variable _wake;      // the loader thread waits for work
    std::condition_variable _finished;  // load() waits for a preparation
    std::map<std::string, Entry, std::less<>> _scenes;
    std::map<std::string, Request, std::less<>> _requests;
    std::deque<Queued> _queue;
    std::shared_ptr<LoadJob> _running;
    uint64_t _next_generation = 1;
    bool _force_sync = false;
    bool _thread_failed = false;
    bool _stop = false;
    std::thread _thread;
};

}  // namespace fw
