#pragma once
// A scripted remote caller: each call id answers from its own queue of
// replies (an answer, a failure, or a hold that waits until the test
// releases it with an answer of its choice). An id with nothing queued
// fails. Every call is recorded with its payload.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/signal/signal.hpp"
#include "online/remote_calls.hpp"

namespace fw::test {

class ScriptedCalls final : public RemoteCalls {
public:
    struct Call {
        std::string id;
        Var payload;
    };

    bool online = true;
    std::vector<Call> calls;
    std::vector<std::string> quiet;  // ids sent by the quiet path

    bool is_online() const override { return online; }

    void answer(const std::string& id, Var reply) { _queue[id].push_back({Kind::ANSWER, std::move(reply)}); }
    void fail(const std::string& id) { _queue[id].push_back({Kind::FAIL, Var()}); }
    // The next call of id waits until release().
    void hold(const std::string& id) { _queue[id].push_back({Kind::HOLD, Var()}); }

    size_t held() const { return _held.size(); }
    // Ends the i-th held call (in call order) with the answer, or a failure.
    void release(size_t i, std::optional<Var> reply) {
        std::shared_ptr<Held> h = _held.at(i);
        h->reply = std::move(reply);
        h->go.emit();
    }
    size_t count(const std::string& id) const {
        size_t n = 0;
        for (const Call& c : calls) n += c.id == id;
        return n;
    }

    Task<std::optional<Var>> _rpc_quiet(std::string id, Var payload) override {
        quiet.push_back(id);
        return _rpc(std::move(id), std::move(payload));
    }
    Task<std::optional<Var>> _rpc(std::string id, Var payload) override {
        calls.push_back({id, payload});
        Reply r{Kind::FAIL, Var()};
        if (auto it = _queue.find(id); it != _queue.end() && !it->second.empty()) {
            r = it->second.front();
            it->second.pop_front();
        }
        if (r.kind == Kind::FAIL) co_return std::nullopt;
        if (r.kind == Kind::ANSWER) co_return r.reply;
        auto h = std::make_shared<Held>();
        _held.push_back(h);
        co_await wait_signal(h->go);
        co_return h->reply;
    }

private:
    enum class Kind { ANSWER, FAIL, HOLD };
    struct Reply {
        Kind kind;
        Var reply;
    };
    struct Held {
        Signal<> go;
        std::optional<Var> reply;
    };
    std::map<std::string, std::deque<Reply>> _queue;
    std::vector<std::shared_ptr<Held>> _held;
};

}  // namespace fw::test
