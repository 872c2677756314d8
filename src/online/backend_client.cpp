/*
 * Turns each server operation into a route, a JSON body and a token, and passes all three through
 * request(). That one path adds scheme, host and port, hands the job to the NetThread, waits, and
 * lets reply_of() sort the result into success, server error or no answer. Sign-in calls carry the
 * server key in the body with an empty token; the typed calls after sign-in send the session's
 * token instead. The client stores no session, so a caller takes one from a sign-in reply with
 * session_of() and passes it to each later call.
 */
#include "online/backend_client.hpp"

#include <utility>

#include "engine/data/var.hpp"

namespace fw {
namespace {

// Replies are bounded in size by the network thread; nesting is bounded
// here, before the parser recurses into it.
constexpr int MAX_REPLY_DEPTH = 64;

// Only a 2xx status with a JSON record counts as ok, so a caller may read fields from the body
// after checking that flag alone. For example, a 200 with body "[1]" parses but ends as
// "bad_reply", with the status and raw text still filled in.
BackendReply reply_of(const HttpResult& r) {
    BackendReply out;
    if (!r.transport_ok) {
        out.code = "network";
        out.message = r.error.empty() ? "no answer from the server" : r.error;
        return out;
    }
    out.status = r.status;
    out.text = r.body;
    // An answer nested too deeply is not parsed: the body stays null while the text keeps what was
    // sent.
    if (json_depth_within(r.body, MAX_REPLY_DEPTH)) {
        if (auto v = Var::parse(r.body)) out.body = *v;
    }
    if (r.status >= 200 && r.status < 300) {
        out.ok = out.body.is_dict();
        if (!out.ok) {
            out.code = "bad_reply";
            out.message = "the server's answer is not a JSON record";
        }
        return out;
    }
    // A refusal that names no code gets one made from its status, so a 404 with body "{}" becomes
    // "http_404".
    out.code = out.body.get("code").as_string("http_" + std::to_string(r.status));
    out.message = out.body.get("message").as_string("the server refused the request");
    return out;
}

}  // namespace

// Keeps a reference to the NetThread, which must outlive the client; nothing is sent yet.
BackendClient::BackendClient(NetThread& net, std::string server_key, std::string host, int port, std::string scheme)
    : _net(net), _key(std::move(server_key)), _host(std::move(host)), _port(port), _scheme(std::move(scheme)) {}

// Token and user id are both required. A missing expiry becomes 0, which is_expired() treats as
// already run out.
std::optional<BackendSession> BackendClient::session_of(const BackendReply& reply) {
    if (!reply.ok) return std::nullopt;
    BackendSession s;
    s.token = reply.body.get("token").as_string();
    s.user_id = reply.body.get("user_id").as_string();
    s.username = reply.body.get("username").as_string();
    s.expires_at = static_cast<std::time_t>(reply.body.get("expires_at").as_int(0));
    if (s.token.empty() || s.user_id.empty()) return std::nullopt;
    return s;
}

// The strings are taken by value so that they live in the coroutine itself and not in a caller
// that may have moved on.
Task<BackendReply> BackendClient::request(std::string path, std::string body, std::string token) {
    HttpRequest req;
    req.scheme = _scheme;
    req.host = _host;
    req.port = _port;
    req.path = std::move(path);
    req.body = std::move(body);
    req.token = std::move(token);
    // Nothing of `this` is touched after the wait: the client may be gone.
    HttpResult result = co_await wait_signal(_net.submit(std::move(req)));
    co_return reply_of(result);
}

Task<BackendReply> BackendClient::authenticate_device(std::string device_id, std::string username, bool create,
                                                      std::string install) {
    // Optional fields are left out when empty, so the server sees an absent field and not an empty
    // string.
    Var body = Var::dict({{"server_key", _key}, {"device_id", device_id}, {"create", create}});
    if (!username.empty()) body["username"] = username;
    if (!install.empty()) body["install"] = install;
    return request("/v1/auth/device", body.dump(), "");
}

Task<BackendReply> BackendClient::authenticate_email(std::string email, std::string password, bool create,
                                                     std::string username) {
    Var body = Var::dict({{"server_key", _key}, {"email", email}, {"password", password}, {"create", create}});
    if (!username.empty()) body["username"] = username;
    return request("/v1/auth/email", body.dump(), "");
}

// The provider is the last part of the route: "google" goes to "/v1/auth/google".
Task<BackendReply> BackendClient::authenticate_provider(std::string provider, std::string token) {
    Var body = Var::dict({{"server_key", _key}, {"token", token}});
    return request("/v1/auth/" + provider, body.dump(), "");
}

// Fields that are not a record are replaced by "{}", so the request still carries a JSON object.
Task<BackendReply> BackendClient::link(BackendSession session, std::string method, Var fields) {
    return request("/v1/account/link/" + method, fields.is_dict() ? fields.dump() : "{}", session.token);
}

Task<BackendReply> BackendClient::unlink(BackendSession session, std::string method, Var fields) {
    return request("/v1/account/unlink/" + method, fields.is_dict() ? fields.dump() : "{}", session.token);
}

Task<BackendReply> BackendClient::write_object(BackendSession session, std::string collection, std::string key,
                                               std::string value, int read, int write, std::optional<int64_t> version) {
    Var o = Var::dict({{"collection", collection}, {"key", key}, {"value", value}, {"read", read}, {"write", write}});
    // Tests whether a version was given, not its value: 0 must be sent, because it asks for a
    // write only when the object is absent.
    if (version) o["version"] = *version;
    return request("/v1/storage/write", Var::dict({{"objects", Var::array({o})}}).dump(), session.token);
}

Task<BackendReply> BackendClient::read_object(BackendSession session, std::string collection, std::string key,
                                              std::string owner) {
    Var o = Var::dict({{"collection", collection}, {"key", key}});
    if (!owner.empty()) o["owner"] = owner;
    return request("/v1/storage/read", Var::dict({{"objects", Var::array({o})}}).dump(), session.token);
}

Task<BackendReply> BackendClient::list_records(BackendSession session, std::string board, int limit, Var owner_ids,
                                               bool around_self) {
    Var body = Var::dict({{"board", board}, {"limit", limit}, {"around_self", around_self}});
    if (owner_ids.is_array()) body["owner_ids"] = owner_ids;
    return request("/v1/leaderboard/list", body.dump(), session.token);
}

Task<BackendReply> BackendClient::list_friends(BackendSession session, int state, int limit) {
    return request("/v1/friends/list", Var::dict({{"state", state}, {"limit", limit}}).dump(), session.token);
}

// Either list may be left out by passing a Var that is not an array.
Task<BackendReply> BackendClient::add_friends(BackendSession session, Var user_ids, Var usernames) {
    Var body = Var::dict();
    if (user_ids.is_array()) body["user_ids"] = user_ids;
    if (usernames.is_array()) body["usernames"] = usernames;
    return request("/v1/friends/add", body.dump(), session.token);
}

Task<BackendReply> BackendClient::remove_friends(BackendSession session, Var user_ids) {
    return request("/v1/friends/remove", Var::dict({{"user_ids", user_ids}}).dump(), session.token);
}

Task<BackendReply> BackendClient::groups(BackendSession session, std::string op, Var body) {
    return request("/v1/groups/" + op, body.is_dict() ? body.dump() : "{}", session.token);
}

// The payload is already JSON text and goes out as it stands; dumping it again would turn it into
// a quoted string.
Task<BackendReply> BackendClient::rpc(BackendSession session, std::string id, std::string payload) {
    return request("/v1/rpc/" + id, payload.empty() ? "{}" : payload, session.token);
}

}  // namespace fw
