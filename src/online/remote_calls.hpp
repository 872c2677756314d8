#pragma once
// RemoteCalls: the small slice of the gateway that the live events and the
// first-run funnel need: whether the game is online, and one remote call by
// id. The App hands them the gateway through OnlineCalls; a test hands them a
// scripted caller whose answers come canned, fail, or arrive late.

#include <optional>
#include <string>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Online;

class RemoteCalls {
public:
    virtual ~RemoteCalls() = default;
    virtual bool is_online() const = 0;
    // The decoded answer, or none on failure (offline, refused, timed out).
    virtual Task<std::optional<Var>> _rpc(std::string id, Var payload) = 0;
    // The same call with no loading panel and no error dialog, for a call the
    // player did not ask for (a refresh after signing in).
    virtual Task<std::optional<Var>> _rpc_quiet(std::string id, Var payload) = 0;
};

// The game-server gateway as a caller; the gateway must outlive it.
class OnlineCalls final : public RemoteCalls {
public:
    explicit OnlineCalls(Online& online) : _online(online) {}
    bool is_online() const override;
    Task<std::optional<Var>> _rpc(std::string id, Var payload) override;
    Task<std::optional<Var>> _rpc_quiet(std::string id, Var payload) override;

private:
    Online& _online;
};

}  // namespace fw
