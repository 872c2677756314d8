#pragma once
// A thread that calls a function at a steady pace until it is destroyed.
// The end wakes the thread at once and waits for a call under way, so the
// function may use its owner's members until the ticker is gone: an owner
// destroys its ticker first.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace fw::server {

class Ticker {
public:
    Ticker(std::chrono::milliseconds period, std::function<void()> fn);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _thread;
};

}  // namespace fw::server
