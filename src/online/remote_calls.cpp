/*
 * Forwards to the gateway and keeps no state; the quiet call goes to _rpc_raw, the other to the
 * gateway method of the same name.
 */
#include "online/remote_calls.hpp"

#include "online/online.hpp"

namespace fw {

bool OnlineCalls::is_online() const {
    return _online.is_online();
}

Task<std::optional<Var>> OnlineCalls::_rpc(std::string id, Var payload) {
    return _online._rpc(std::move(id), std::move(payload));
}

Task<std::optional<Var>> OnlineCalls::_rpc_quiet(std::string id, Var payload) {
    return _online._rpc_raw(std::move(id), std::move(payload));
}

}  // namespace fw
