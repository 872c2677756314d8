/*
 * Runs a callback on its own thread until a flag under the mutex ends the loop.
 */
#include "core/ticker.hpp"

namespace fw::server {

Ticker::Ticker(std::chrono::milliseconds period, std::function<void()> fn) {
    _thread = std::thread([this, period, fn = std::move(fn)] {
        std::unique_lock lock(_mutex);
        while (!_stop) {
            _wake.wait_for(lock, period);
            if (_stop) break;
            // Unlocked, so the destructor can set the flag during a long call.
            lock.unlock();
            fn();
            lock.lock();
        }
    });
}

Ticker::~Ticker() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

}  // namespace fw::server
