#include "realtime/realtime.hpp"

#include <array>

#include "core/api_error.hpp"

namespace fw::server {
namespace {

// The operations later features serve; they are part of the framing now so
// that a client can tell "not yet" from "never".
constexpr std::array<const char*, 10> RESERVED_OPS = {
    "matchmaker_add", "matchmaker_remove", "match_create",  "match_join",      "match_leave",
    "match_data",     "channel_join",      "channel_leave", "channel_history", "channel_write",
};

std::string error_message(const Json& cid, const std::string& code, const std::string& message) {
    return Json{{"cid", cid}, {"error", {{"code", code}, {"message", message}}}}.dump();
}

}  // namespace

std::optional<std::string> Realtime::authenticate(const HttpRequest& req) {
    if (req.bearer.empty()) return std::nullopt;
    auto claims = _ctx.signer.verify(req.bearer, _ctx.now_ms() / 1000);
    if (!claims) return std::nullopt;
    auto account = _ctx.store.account(claims->user_id);
    if (!account || account->generation != claims->generation) return std::nullopt;
    return account->id;
}

void Realtime::opened(const std::shared_ptr<RealtimeSocket>& socket) {
    _ctx.metrics.socket_opened();
    if (_hub.add(socket)) tell_friends(socket->user_id(), true);
}

void Realtime::closed(const RealtimeSocket& socket) {
    _ctx.metrics.socket_closed();
    if (_hub.remove(&socket)) tell_friends(socket.user_id(), false);
}

void Realtime::tell_friends(const std::string& user_id, bool online) {
    try {
        const std::string text = Json{{"op", "presence"}, {"user_id", user_id}, {"online", online}}.dump();
        for (const Friend& f : _ctx.store.friends(user_id, 0, 1000)) deliver(f.user_id, text);
    } catch (const std::exception& e) {
        _ctx.log.warn("presence not sent", {{"error", e.what()}});
    }
}

void Realtime::notify(const std::string& user_id, int code, const Json& body) {
    deliver(user_id, Json{{"op", "notification"}, {"code", code}, {"body", body}}.dump());
}

void Realtime::deliver(const std::string& user_id, const std::string& text) {
    _hub.send(user_id, text);
    if (_relay) _relay->publish(_ctx.store.pool(), user_id, text);
}

std::string Realtime::message(const std::string& user_id, const std::string& text) {
    Json cid = nullptr;
    try {
        if (!_ctx.limiter.allow("ws:" + user_id, _ctx.now_ms()))
            return error_message(cid, "rate_limited", "too many messages; slow down");
        Json msg = parse_object(text);
        if (msg.contains("cid")) {
            cid = msg["cid"];
            if (!cid.is_string() || cid.get<std::string>().size() > 32)
                return error_message(nullptr, "bad_request", "\"cid\" must be a short text");
        }
        const std::string op = need_string(msg, "op", 32);
        if (op == "ping") return Json{{"cid", cid}, {"op", "pong"}}.dump();
        if (op == "status") {
            Json online = Json::array();
            for (const Friend& f : _ctx.store.friends(user_id, 0, 1000))
                if (_hub.online(f.user_id)) online.push_back(f.user_id);
            return Json{{"cid", cid}, {"op", "status"}, {"online", online}}.dump();
        }
        for (const char* reserved : RESERVED_OPS)
            if (op == reserved) return error_message(cid, "not_implemented", op + " is not served yet");
        return error_message(cid, "not_found", "no operation " + op);
    } catch (const ApiError& e) {
        return error_message(cid, e.code, e.what());
    } catch (const std::exception& e) {
        _ctx.log.error("socket message failed", {{"error", e.what()}});
        return error_message(cid, "internal", "the server could not answer");
    }
}

}  // namespace fw::server
