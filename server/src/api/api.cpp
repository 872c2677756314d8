#include "api/api.hpp"

#include "auth/crypto.hpp"
#include "core/api_error.hpp"
#include "rpc/calls.hpp"

namespace fw::server {
namespace {

constexpr size_t MAX_NAME = 64;
constexpr size_t MAX_OBJECTS = 32;
constexpr size_t MAX_OWNERS = 100;

HttpResponse json_response(int status, const Json& j) {
    return {status, j.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json"};
}

HttpResponse error_response(int status, const std::string& code, const std::string& message) {
    return json_response(status, Json{{"code", code}, {"message", message}});
}

std::string plain(const Json& body, const char* key, size_t max_len, bool required = true) {
    std::string s = required ? need_string(body, key, max_len) : get_string(body, key, max_len);
    if ((required || !s.empty()) && !is_plain_name(s, max_len))
        throw bad_request(std::string("\"") + key + "\" may hold only letters, digits, \"_\", \"-\" and \".\"");
    return s;
}

}  // namespace

bool valid_email(const std::string& e) {
    if (e.size() < 3 || e.size() > 254) return false;
    size_t at = e.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= e.size() || e.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : e)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\') return false;
    return e.find('.', at) != std::string::npos;
}

namespace {

std::string need_password(const Json& body, const char* key) {
    std::string p = need_string(body, key, 128);
    if (p.size() < 8) throw bad_request("the password must have at least 8 characters");
    return p;
}

std::string need_device_id(const Json& body) {
    std::string d = plain(body, "device_id", 128);
    if (d.size() < 10) throw bad_request("\"device_id\" must have at least 10 characters");
    return d;
}

// The game's install id beside a device id: optional, and one that is not
// a plain token is ignored rather than refused (older games send none).
std::string install_of(const Json& body) {
    auto it = body.find("install");
    if (it == body.end() || !it->is_string()) return {};
    const std::string s = it->get<std::string>();
    return s.size() >= 10 && is_plain_name(s, 64) ? s : std::string();
}

ApiError provider_not_available() {
    return ApiError(503, "provider_not_available", "provider not available");
}

}  // namespace

Json record_json(const BoardRecord& r) {
    return Json{{"rank", r.rank},   {"owner_id", r.owner}, {"username", r.username},
                {"score", r.score}, {"meta", r.meta},      {"updated", r.updated}};
}

Api::Api(Context& ctx) : _ctx(ctx) {}

HttpResponse Api::handle(const HttpRequest& req) {
    try {
        return dispatch(req);
    } catch (const ApiError& e) {
        return error_response(e.status, e.code, e.what());
    } catch (const DbError& e) {
        _ctx.log.error("database error", {{"path", req.path}, {"error", e.what()}});
        return error_response(503, "unavailable", "the server could not reach its database; try again");
    } catch (const std::exception& e) {
        _ctx.log.error("request failed", {{"path", req.path}, {"error", e.what()}});
        return error_response(500, "internal", "the server could not complete the request");
    }
}

void Api::check_client_key(const Json& body) {
    std::string key = get_string(body, "server_key", 128);
    if (!equal_constant_time(key, _ctx.config.server_key)) throw unauthorized("unknown client key");
}

Api::Caller Api::authenticate(const HttpRequest& req) {
    if (req.bearer.empty()) throw unauthorized("sign in first");
    auto claims = _ctx.signer.verify(req.bearer, _ctx.now_ms() / 1000);
    if (!claims) throw unauthorized("the session is not valid or has expired");
    if (!_ctx.limiter.allow("u:" + claims->user_id, _ctx.now_ms()))
        throw ApiError(429, "rate_limited", "too many requests; slow down");
    auto account = _ctx.store.account(claims->user_id);
    if (!account || account->generation != claims->generation)
        throw unauthorized("the session has ended; sign in again");
    return Caller{*account, *claims};
}

Json session_json(Context& ctx, const Account& a, bool created) {
    TokenClaims c{a.id, a.generation, ctx.now_ms() / 1000 + ctx.config.session_seconds};
    return Json{{"token", ctx.signer.sign(c)},
                {"user_id", a.id},
                {"username", a.username},
                {"expires_at", c.expires_at},
                {"created", created}};
}

Json Api::session_reply(const Account& a, bool created) {
    return session_json(_ctx, a, created);
}

HttpResponse Api::dispatch(const HttpRequest& req) {
    if (req.method == "GET" && req.path == "/healthz")
        return json_response(200, Json{{"ok", true}, {"db", std::string(_ctx.store.pool().backend())}});
    if (req.method == "GET" && req.path == "/metrics") return {200, _ctx.metrics.text(), "text/plain; version=0.0.4"};
    if (req.path.rfind("/v1/", 0) != 0) throw not_found("no such route");
    if (req.method != "POST") throw ApiError(405, "method_not_allowed", "use POST");

    const std::string route = req.path.substr(4);
    if (route.rfind("auth/", 0) == 0) {
        if (!_ctx.limiter.allow("a:" + req.remote, _ctx.now_ms()))
            throw ApiError(429, "rate_limited", "too many sign-in attempts; slow down");
        Json body = parse_object(req.body);
        check_client_key(body);
        if (route == "auth/device") return json_response(200, auth_device(body));
        if (route == "auth/email") return json_response(200, auth_email(body));
        if (route == "auth/google" || route == "auth/apple") throw provider_not_available();
        throw not_found("no such route");
    }

    Caller caller = authenticate(req);
    if (route.rfind("rpc/", 0) == 0) {
        _ctx.metrics.rpc_call();
        std::string id = route.substr(4);
        if (!is_plain_name(id, MAX_NAME)) throw bad_request("bad remote call id");
        const RpcHandler* h = find_rpc(id);
        if (!h) {
            for (auto known : known_rpc_ids())
                if (known == id)
                    throw ApiError(501, "not_implemented", "remote call " + id + " is not implemented yet");
            throw not_found("no remote call " + id);
        }
        Json payload = parse_object(req.body);
        const std::string session = base64url(hmac_sha256("session", req.bearer)).substr(0, 22);
        return json_response(200, (*h)(_ctx, RpcCaller{caller.account, session}, payload));
    }
    Json body = parse_object(req.body);
    if (route == "account") return json_response(200, account_info(caller));
    if (route.rfind("account/link/", 0) == 0) return json_response(200, link(caller, route.substr(13), body));
    if (route.rfind("account/unlink/", 0) == 0) return json_response(200, unlink(caller, route.substr(15), body));
    if (route == "storage/write") return json_response(200, storage_write(caller, body));
    if (route == "storage/read") return json_response(200, storage_read(caller, body));
    if (route == "storage/delete") return json_response(200, storage_delete(caller, body));
    if (route == "leaderboard/list") return json_response(200, leaderboard_list(caller, body));
    if (route.rfind("friends/", 0) == 0 || route.rfind("groups/", 0) == 0)
        return json_response(200, social(caller, route, body));
    throw not_found("no such route");
}

// --- Sign-in ---------------------------------------------------------------

Json Api::auth_device(const Json& body) {
    std::string device = need_device_id(body);
    // A name the game offers that is not a valid user name is not an error:
    // the account simply gets a made-up one.
    std::string name = get_string(body, "username", 256);
    if (!is_plain_name(name, 20)) name.clear();
    auto r = _ctx.store.device_sign_in(device, name, get_bool(body, "create", true));
    if (!r) throw not_found("no account uses this device");
    _ctx.store.note_install(r->account.id, install_of(body));
    return session_reply(r->account, r->created);
}

Json Api::auth_email(const Json& body) {
    std::string email = need_string(body, "email", 254);
    if (!valid_email(email)) throw bad_request("not an e-mail address");
    std::string password = need_password(body, "password");
    if (get_bool(body, "create", false)) {
        std::string name = get_string(body, "username", 256);
        if (!is_plain_name(name, 20)) name.clear();
        std::string hash = hash_password(password);
        if (hash.empty()) throw ApiError(500, "internal", "the server could not complete the request");
        auto a = _ctx.store.email_register(email, hash, name);
        if (!a) throw conflict("email_taken", "an account already uses this e-mail address");
        return session_reply(*a, true);
    }
    auto found = _ctx.store.email_account(email);
    // The same answer for an unknown address and a wrong password, so the
    // reply never tells which addresses have accounts.
    if (!found || !verify_password(found->second, password))
        throw unauthorized("the e-mail address or the password is wrong");
    return session_reply(found->first, false);
}

// --- Account ---------------------------------------------------------------

Json Api::account_info(const Caller& c) {
    return Json{{"user_id", c.account.id},
                {"username", c.account.username},
                {"email", c.account.email},
                {"devices", _ctx.store.devices(c.account.id)},
                {"linked", Json{{"google", false}, {"apple", false}}},
                {"created", c.account.created}};
}

Json Api::link(const Caller& c, const std::string& what, const Json& body) {
    if (what == "google" || what == "apple") throw provider_not_available();
    if (what == "email") {
        std::string email = need_string(body, "email", 254);
        if (!valid_email(email)) throw bad_request("not an e-mail address");
        std::string hash = hash_password(need_password(body, "password"));
        if (!_ctx.store.link_email(c.account.id, email, hash))
            throw conflict("email_taken", "another account already uses this e-mail address");
        return account_info(Caller{*_ctx.store.account(c.account.id), c.claims});
    }
    if (what == "device") {
        if (!_ctx.store.link_device(c.account.id, need_device_id(body)))
            throw conflict("device_taken", "another account already uses this device");
        _ctx.store.note_install(c.account.id, install_of(body));
        return account_info(c);
    }
    throw not_found("no such sign-in method");
}

Json Api::unlink(const Caller& c, const std::string& what, const Json& body) {
    bool ok = false;
    if (what == "email")
        ok = _ctx.store.unlink_email(c.account.id);
    else if (what == "device")
        ok = _ctx.store.unlink_device(c.account.id, need_device_id(body));
    else
        throw not_found("no such sign-in method");
    if (!ok) throw conflict("last_method", "not linked, or the account would be left with no way to sign in");
    // Unlinking ended every session, this one too: hand back a fresh one.
    auto a = _ctx.store.account(c.account.id);
    return session_reply(*a, false);
}

// --- Stored objects -----------------------------------------------------------

namespace {

const Json& object_list(const Json& body) {
    auto it = body.find("objects");
    if (it == body.end() || !it->is_array()) throw bad_request("\"objects\" must be a list");
    if (it->empty() || it->size() > MAX_OBJECTS)
        throw bad_request("\"objects\" must hold 1 to " + std::to_string(MAX_OBJECTS) + " entries");
    for (const Json& o : *it)
        if (!o.is_object()) throw bad_request("every entry of \"objects\" must be an object");
    return *it;
}

std::optional<int64_t> version_of(const Json& o) {
    if (!o.contains("version") || o["version"].is_null()) return std::nullopt;
    return get_int(o, "version", 0, INT64_MAX, 0);
}

Json object_json(const StoredObject& o, bool with_value) {
    Json j{{"collection", o.collection}, {"key", o.key},   {"owner", o.owner},
           {"version", o.version},       {"read", o.read}, {"write", o.write},
           {"updated", o.updated}};
    if (with_value) j["value"] = o.value;
    return j;
}

}  // namespace

Json Api::storage_write(const Caller& c, const Json& body) {
    std::vector<ObjectWrite> writes;
    for (const Json& o : object_list(body)) {
        ObjectWrite w;
        w.collection = plain(o, "collection", MAX_NAME);
        w.key = plain(o, "key", MAX_NAME);
        w.value = need_string(o, "value", static_cast<size_t>(_ctx.config.max_body));
        // The value is JSON text of an object, checked like any other input,
        // and stored in its canonical form.
        Json v = parse_json(w.value);
        if (!v.is_object()) throw bad_request("\"value\" must be the JSON text of an object");
        w.value = v.dump();
        w.read = get_int(o, "read", 0, 2, 1);
        w.write = get_int(o, "write", 0, 1, 1);
        w.version = version_of(o);
        writes.push_back(std::move(w));
    }
    Json acks = Json::array();
    for (const StoredObject& a : _ctx.store.write_objects(c.account.id, writes)) acks.push_back(object_json(a, false));
    return Json{{"acks", acks}};
}

Json Api::storage_read(const Caller& c, const Json& body) {
    std::vector<ObjectId> ids;
    for (const Json& o : object_list(body))
        ids.push_back(
            ObjectId{plain(o, "collection", MAX_NAME), plain(o, "key", MAX_NAME), plain(o, "owner", MAX_NAME, false)});
    Json out = Json::array();
    for (const StoredObject& s : _ctx.store.read_objects(c.account.id, ids)) out.push_back(object_json(s, true));
    return Json{{"objects", out}};
}

Json Api::storage_delete(const Caller& c, const Json& body) {
    std::vector<ObjectWrite> ids;
    for (const Json& o : object_list(body)) {
        ObjectWrite w;
        w.collection = plain(o, "collection", MAX_NAME);
        w.key = plain(o, "key", MAX_NAME);
        w.version = version_of(o);
        ids.push_back(std::move(w));
    }
    _ctx.store.delete_objects(c.account.id, ids);
    return Json::object();
}

// --- Boards ----------------------------------------------------------------------

Json Api::leaderboard_list(const Caller& c, const Json& body) {
    std::string board = plain(body, "board", MAX_NAME);
    // The game's board screens read today's daily board and the co-op board
    // by their short names; run reports and scores write the long ones.
    if (board == "daily")
        board = "daily_all";
    else if (board == "coop")
        board = "coop_all";
    int64_t limit = get_int(body, "limit", 1, 100, 20);
    std::vector<BoardRecord> records;
    if (body.contains("owner_ids") && !body["owner_ids"].is_null()) {
        const Json& ids = body["owner_ids"];
        if (!ids.is_array() || ids.size() > MAX_OWNERS)
            throw bad_request("\"owner_ids\" must be a list of at most " + std::to_string(MAX_OWNERS) + " ids");
        std::vector<std::string> owners;
        for (const Json& id : ids) {
            if (!id.is_string() || !is_plain_name(id.get<std::string>(), MAX_NAME))
                throw bad_request("every entry of \"owner_ids\" must be a user id");
            owners.push_back(id.get<std::string>());
        }
        records = _ctx.store.by_owners(board, owners);
    } else if (get_bool(body, "around_self", false)) {
        records = _ctx.store.around(board, c.account.id, limit);
    } else {
        records = _ctx.store.top(board, limit);
    }
    Json out = Json::array();
    for (const BoardRecord& r : records) out.push_back(record_json(r));
    return Json{{"records", out}};
}

}  // namespace fw::server
