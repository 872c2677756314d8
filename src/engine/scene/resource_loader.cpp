/*
 * Prepares registered scenes, on a loader thread or on the caller's, and builds their nodes on
 * demand. A threaded request is queued as IN_PROGRESS, thread_main runs its preparation, and
 * finish_locked records LOADED or FAILED; load() waits for such a request or prepares the scene
 * itself. One mutex guards the scenes, requests, queue and flags, and is released while
 * preparation and build callbacks run. Methods ending in _locked expect the caller to hold it.
 */
#include "engine/scene/resource_loader.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"

namespace fw {

void LoadJob::set_progress(double fraction) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    double cur = _progress.load();
    // Progress only rises, even with several threads reporting. A failed exchange reloads cur, so
    // the loop ends once a higher value is in place.
    while (f > cur && !_progress.compare_exchange_weak(cur, f)) {
    }
}

ScenePrepare preload_textures(TextureCache& cache, std::vector<std::string> paths) {
    // The cache is captured by reference and must outlive every run of this preparation; the paths
    // are owned by it.
    return [&cache, paths = std::move(paths)](LoadJob& job) {
        for (size_t i = 0; i < paths.size(); ++i) {
            if (job.cancelled() || !cache.get(paths[i])) return false;
            // After the second of four paths this reports 0.5.
            job.set_progress(static_cast<double>(i + 1) / static_cast<double>(paths.size()));
        }
        return true;
    };
}

ResourceLoader::~ResourceLoader() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        _queue.clear();
        if (_running) _running->cancel();
    }
    // The lock is released by now because the loader thread needs it to wake and to finish its
    // job. Cancelling is only a request, so the join lasts until a running preparation returns.
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

bool ResourceLoader::register_scene(std::string path, SceneBuild build, ScenePrepare prepare) {
    if (!build || path.empty()) return false;
    std::lock_guard lock(_mutex);
    Entry& e = _scenes[path];
    e.build = std::move(build);
    e.prepare = std::move(prepare);
    // A fresh number for each registration lets finish_locked tell a result for this factory from
    // one for an earlier factory.
    e.generation = _next_generation++;
    // Whatever was prepared (or is being prepared) was for the old factory.
    if (auto it = _requests.find(path); it != _requests.end()) {
        it->second.job->cancel();
        _requests.erase(it);
    }
    // Wakes any load() waiting on the request just dropped; it looks again and prepares with the
    // new factory.
    _finished.notify_all();
    return true;
}

bool ResourceLoader::unregister_scene(std::string_view path) {
    std::lock_guard lock(_mutex);
    auto it = _scenes.find(path);
    if (it == _scenes.end()) return false;
    _scenes.erase(it);
    if (auto r = _requests.find(path); r != _requests.end()) {
        r->second.job->cancel();
        _requests.erase(r);
    }
    // A load() waiting on this path wakes, finds the scene gone and returns null.
    _finished.notify_all();
    return true;
}

bool ResourceLoader::scene_exists(std::string_view path) const {
    std::lock_guard lock(_mutex);
    return _scenes.find(path) != _scenes.end();
}

std::vector<std::string> ResourceLoader::scene_paths() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const auto& [path, e] : _scenes) out.push_back(path);
    return out;
}

bool ResourceLoader::is_cached(std::string_view path) const {
    std::lock_guard lock(_mutex);
    auto it = _requests.find(path);
    return it != _requests.end() && it->second.status == LoadStatus::LOADED;
}

bool ResourceLoader::threaded() const {
    std::lock_guard lock(_mutex);
    // True even before the thread exists, since it is started by the first request that needs it.
    return !_force_sync && !_thread_failed;
}

bool ResourceLoader::run_prepare(const ScenePrepare& prepare, LoadJob& job) {
    if (!prepare) return true;
    // The loader thread has no caller to hand an exception to, so a throwing
    // preparation counts as a failed one rather than ending the process.
    try {
        return prepare(job);
    } catch (const std::exception& e) {
        log_warning(format("Loading %s failed: %s", job.path().c_str(), e.what()));
    } catch (...) {
        log_warning(format("Loading %s failed", job.path().c_str()));
    }
    return false;
}

void ResourceLoader::finish_locked(const std::string& path, uint64_t generation, const std::shared_ptr<LoadJob>& job,
                                   bool ok) {
    auto it = _requests.find(path);
    // A request replaced or dropped meanwhile keeps its newer state.
    if (it == _requests.end() || it->second.job != job || it->second.generation != generation) return;
    it->second.status = ok ? LoadStatus::LOADED : LoadStatus::FAILED;
    // Covers preparations that never report progress, including an empty one.
    if (ok) job->set_progress(1.0);
    _finished.notify_all();
}

bool ResourceLoader::start_thread_locked() {
    if (_thread.joinable()) return true;
    if (_thread_failed) return false;
    try {
        _thread = std::thread([this] { thread_main(); });
    } catch (const std::system_error& e) {
        log_warning(format("No loader thread (%s); loading in the foreground", e.what()));
        // Remembered, so later requests go straight to the foreground instead of trying again.
        _thread_failed = true;
        return false;
    }
    return true;
}

bool ResourceLoader::load_threaded_request(std::string_view path) {
    std::unique_lock lock(_mutex);
    auto scene = _scenes.find(path);
    if (scene == _scenes.end()) return false;
    auto existing = _requests.find(path);
    // A request in progress or loaded is shared; a failed one falls through and is replaced by a
    // new attempt.
    if (existing != _requests.end() && existing->second.status != LoadStatus::FAILED) return true;

    const std::string key(path);
    auto job = std::make_shared<LoadJob>(key);
    // Generation and callback are copied under the lock, as the scene may be registered anew or
    // removed while the preparation runs.
    const uint64_t generation = scene->second.generation;
    ScenePrepare prepare = scene->second.prepare;
    _requests[key] = Request{job, LoadStatus::IN_PROGRESS, generation};

    if (!_force_sync && start_thread_locked()) {
        _queue.push_back({key, std::move(prepare), job, generation});
        lock.unlock();
        _wake.notify_one();
        return true;
    }
    // Without a thread the preparation blocks the caller. The result is true even if it fails,
    // since it only says the request was accepted; the status carries the outcome.
    lock.unlock();
    const bool ok = run_prepare(prepare, *job);
    lock.lock();
    finish_locked(key, generation, job, ok);
    return true;
}

LoadStatus ResourceLoader::load_threaded_get_status(std::string_view path, double* progress) const {
    std::lock_guard lock(_mutex);
    auto it = _requests.find(path);
    if (it == _requests.end() || _scenes.find(path) == _scenes.end()) {
        if (progress) *progress = 0.0;
        return LoadStatus::INVALID;
    }
    if (progress) *progress = it->second.status == LoadStatus::LOADED ? 1.0 : it->second.job->progress();
    return it->second.status;
}

// Does not wait: anything but LOADED yields null. The request stays in place, so each further call
// builds another node without preparing again.
std::unique_ptr<Node> ResourceLoader::load_threaded_get(std::string_view path) {
    SceneBuild build;
    {
        std::lock_guard lock(_mutex);
        auto it = _requests.find(path);
        auto scene = _scenes.find(path);
        if (it == _requests.end() || scene == _scenes.end() || it->second.status != LoadStatus::LOADED) return nullptr;
        build = scene->second.build;
    }
    // Outside the lock: a factory may register or load other screens.
    return build();
}

std::unique_ptr<Node> ResourceLoader::load(std::string_view path) {
    std::unique_lock lock(_mutex);
    const std::string key(path);
    for (;;) {
        auto scene = _scenes.find(key);
        if (scene == _scenes.end()) return nullptr;
        auto it = _requests.find(key);
        if (it != _requests.end() && it->second.status == LoadStatus::IN_PROGRESS) {
            // Waiting releases the lock, so both iterators may be stale afterwards; the loop looks
            // everything up again.
            _finished.wait(lock);
            continue;
        }
        if (it != _requests.end() && it->second.status == LoadStatus::LOADED) {
            SceneBuild build = scene->second.build;
            lock.unlock();
            return build();
        }
        // Not prepared (or failed before): prepare here, on the calling thread.
        auto job = std::make_shared<LoadJob>(key);
        const uint64_t generation = scene->second.generation;
        ScenePrepare prepare = scene->second.prepare;
        SceneBuild build = scene->second.build;
        // Published before unlocking, so another load() of this path waits for this preparation
        // instead of repeating it.
        _requests[key] = Request{job, LoadStatus::IN_PROGRESS, generation};
        lock.unlock();
        const bool ok = run_prepare(prepare, *job);
        lock.lock();
        finish_locked(key, generation, job, ok);
        // Uses this run's own result, not the stored status: if the request was replaced
        // meanwhile, the node still comes from the factory copied above.
        if (!ok) return nullptr;
        lock.unlock();
        return build();
    }
}

void ResourceLoader::thread_main() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
        // Checked before the queue is touched, so stopping wins over work still waiting.
        if (_stop) return;
        Queued q = std::move(_queue.front());
        _queue.pop_front();
        // Lets the destructor cancel the job in hand, which is no longer in the queue.
        _running = q.job;
        lock.unlock();
        // A job cancelled while it was queued is never run and counts as failed; finish_locked
        // ignores it if its request is gone or replaced.
        const bool ok = !q.job->cancelled() && run_prepare(q.prepare, *q.job);
        lock.lock();
        _running.reset();
        finish_locked(q.path, q.generation, q.job, ok);
    }
}

}  // namespace fw
