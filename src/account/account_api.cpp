/*
 * Turns account requests into backend calls and, when the identity changes, updates the device
 * file, the gateway's session and the local save in a fixed order. Server functions go through
 * call_rpc, which signs in first and folds a failure into an object with "error"; linking and
 * signing in use the backend client directly. Both sign-in paths end in _adopt, while sign-out and
 * deletion share _reset_local followed by a guest login. _before_switch runs on both routes while
 * the old session is still in place. The session, user id, display name and linked methods are
 * kept in the Online object, so a switch means changing them there.
 */
#include "account/account_api.hpp"

#include <chrono>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "online/online.hpp"

namespace fw {
namespace {

// Keeps inner whitespace: in " a b\n" the first kept index is 1 and the last is 3, so the length
// is 3 - 1 + 1 = 3 and the result is "a b".
std::string trimmed(const std::string& s) {
    const char* ws = " \t\r\n";
    const size_t a = s.find_first_not_of(ws);
    // Text of whitespace alone ends here; npos as a start position would make substr throw.
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// Changes ASCII a to z only, whatever the locale, so a name or message starting with a digit or a
// multi-byte character passes unchanged.
std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// The result is empty exactly when the reply is ok, since error_text puts a default in place of an
// empty message.
std::string reply_error(const BackendReply& r) {
    return r.ok ? std::string() : AccountApi::error_text(r.message);
}

Var error_object(const std::string& text) {
    return Var::dict({{"error", text}});
}

}  // namespace

AccountApi::AccountApi(Events& events, Online& online, Save& save, Options options)
    : _events(events), _online(online), _save(save), _options(std::move(options)) {}

AccountApi::~AccountApi() = default;

// An empty message must not stay empty, because callers read the empty text as success.
std::string AccountApi::error_text(const std::string& message) {
    return message.empty() ? std::string(REQUEST_FAILED) : capitalised(message);
}

int64_t AccountApi::_now() const {
    if (_options.clock) return _options.clock();
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// An empty path means there is no folder to write to. Both writers test for it and treat it like a
// failed write, so the file never lands in the working directory.
std::filesystem::path AccountApi::_device_file() const {
    return _options.user_dir.empty() ? std::filesystem::path() : _options.user_dir / Online::DEVICE_FILE;
}

std::string AccountApi::new_device_id(int64_t now_s) {
    return Online::random_hex(12) + "-" + std::to_string(now_s);
}

// A configured site wins over the gateway's host. The port is always written out, even when it is
// the scheme's default, and the result is empty when neither source is set, so test it before
// appending a page path.
std::string AccountApi::site() const {
    if (!_options.site.empty()) return _options.site;
    if (_online.host.empty()) return {};
    return format("%s://%s:%d", _online.scheme.c_str(), _online.host.c_str(), _online.port);
}

Var AccountApi::device_info() const {
    return Var::dict({{"device", _options.device},
                      {"os", _options.os},
                      {"app_version", _options.app_version.empty() ? std::string("dev") : _options.app_version},
                      {"engine", _options.engine},
                      {"locale", _options.locale},
                      {"name", _online.display_name}});
}

// --- Calls --------------------------------------------------------------------

Task<Var> AccountApi::call_rpc(std::string id, Var payload) {
    // The client and the session are read after this await, not before, because either may have
    // changed while it was suspended.
    const bool signed_in = co_await _online._ensure();
    BackendClient* client = _online._client();
    if (!signed_in || !client || !_online._session) co_return error_object(OFFLINE_TEXT);
    // The backend is given an object in every case: a payload of another kind is replaced by "{}".
    const std::string text = payload.is_dict() ? payload.dump() : std::string("{}");
    BackendReply reply = co_await client->rpc(*_online._session, id, text);
    // The gateway is told that its session was refused, but the call is not repeated here; the
    // caller still gets the error.
    if (reply.status == 401) _online._session_refused();
    if (!reply.ok) co_return error_object(error_text(reply.message));
    auto parsed = Var::parse(reply.text);
    // An ok reply that does not parse to an object becomes an empty object. It has no "error" key,
    // so callers count it as success.
    co_return parsed && parsed->is_dict() ? *parsed : Var::dict();
}

Task<Var> AccountApi::info() {
    const Var payload = Var::dict();
    Var result = co_await call_rpc("account_info", payload);
    co_return result;
}

Task<Var> AccountApi::set_name(std::string name) {
    const Var payload = Var::dict({{"name", name}});
    Var result = co_await call_rpc("account_set_name", payload);
    if (!result.has("error")) {
        // The name in the reply wins: asking for "Bob" and getting the username "Bob7" shows
        // "Bob7", while a reply without a username shows "Bob".
        const std::string kept = result.get("username").as_string();
        _online.display_name = kept.empty() ? name : kept;
        _save.set_value("display_name", name);
    }
    co_return result;
}

// A call that ended every session of the account hands the caller a fresh one.
void AccountApi::_take_session(const Var& result) {
    const Var& s = result.get("session");
    if (!s.is_dict() || !_online._session) return;
    const std::string token = s.get("token").as_string();
    // The token is taken only for the account now signed in. If the identity changed while the
    // call was under way, the late reply is ignored instead of mixing two accounts in one session.
    if (token.empty() || s.get("user_id").as_string() != _online._session->user_id) return;
    _online._session->token = token;
    _online._session->expires_at = static_cast<std::time_t>(s.get("expires_at").as_int(0));
}

// Adds the email to the current account, so a live session is required. The address is trimmed,
// but the password goes out exactly as typed.
Task<std::string> AccountApi::register_email(std::string email, std::string password) {
    const bool signed_in = co_await _online._ensure();
    if (!signed_in || !_online._client() || !_online._session) co_return std::string(OFFLINE_TEXT);
    const Var fields = Var::dict({{"email", trimmed(email)}, {"password", password}});
    BackendReply r = co_await _online._client()->link(*_online._session, "email", fields);
    if (r.ok) _online.linked["email"] = true;
    co_return reply_error(r);
}

// Needs a client but no session, since the credentials yield one. It stays in a local variable
// until _adopt takes it, so refused credentials leave the current account untouched.
Task<std::string> AccountApi::login_email(std::string email, std::string password) {
    _online._ensure_client();
    BackendClient* client = _online._client();
    if (!client) co_return std::string(OFFLINE_TEXT);
    BackendReply r = co_await client->authenticate_email(trimmed(email), password, false);
    auto session = BackendClient::session_of(r);
    // An ok reply can still lack a session. reply_error is then empty, which would read as
    // success, so REQUEST_FAILED is returned instead.
    if (!session) co_return reply_error(r).empty() ? std::string(REQUEST_FAILED) : reply_error(r);
    std::string adopted = co_await _adopt(*session);
    co_return adopted;
}

std::string AccountApi::_provider_missing(const std::string& provider) const {
    return format("%s sign-in is not available on this build", capitalised(provider).c_str());
}

Task<std::string> AccountApi::link_provider(std::string provider) {
    std::string token;
    // Both an unregistered provider and an empty function are skipped, as calling an empty
    // std::function throws. The token then stays empty and the call ends before any request.
    if (auto it = token_providers.find(provider); it != token_providers.end() && it->second)
        token = co_await it->second();
    if (token.empty()) co_return _provider_missing(provider);
    const bool signed_in = co_await _online._ensure();
    if (!signed_in || !_online._client() || !_online._session) co_return std::string(OFFLINE_TEXT);
    const Var fields = Var::dict({{"token", token}});
    BackendReply r =
        co_await _online._client()->link(*_online._session, provider == "google" ? "google" : "apple", fields);
    _online.linked[provider] = r.ok;
    co_return reply_error(r);
}

Task<std::string> AccountApi::login_provider(std::string provider) {
    std::string token;
    if (auto it = token_providers.find(provider); it != token_providers.end() && it->second)
        token = co_await it->second();
    if (token.empty()) co_return _provider_missing(provider);
    _online._ensure_client();
    BackendClient* client = _online._client();
    if (!client) co_return std::string(OFFLINE_TEXT);
    BackendReply r = co_await client->authenticate_provider(provider == "google" ? "google" : "apple", token);
    auto session = BackendClient::session_of(r);
    if (!session) co_return reply_error(r).empty() ? std::string(REQUEST_FAILED) : reply_error(r);
    std::string adopted = co_await _adopt(*session);
    co_return adopted;
}

Task<std::string> AccountApi::unlink(std::string provider) {
    const Var payload = Var::dict({{"provider", provider}});
    Var r = co_await call_rpc("account_unlink", payload);
    if (r.has("error")) co_return r.get("error").as_string();
    // Taken before returning, so the next call goes out with the fresh token.
    _take_session(r);
    if (_online.linked.is_dict()) _online.linked.as_dict().erase(provider);
    co_return std::string();
}

Task<std::string> AccountApi::change_password(std::string old_password, std::string new_password) {
    const Var payload = Var::dict({{"old", old_password}, {"new", new_password}});
    Var r = co_await call_rpc("account_change_password", payload);
    if (r.has("error")) co_return r.get("error").as_string();
    _take_session(r);
    co_return std::string();
}

// Uses call_rpc, so some session must exist even when the address belongs to another account.
Task<std::string> AccountApi::reset_request(std::string email) {
    const Var payload = Var::dict({{"email", trimmed(email)}});
    Var r = co_await call_rpc("account_reset_request", payload);
    co_return r.has("error") ? r.get("error").as_string() : std::string();
}

Task<std::string> AccountApi::reset_confirm(std::string email, std::string code, std::string password) {
    // The code is trimmed as well, so a line end pasted along with it does no harm.
    const Var payload = Var::dict({{"email", trimmed(email)}, {"token", trimmed(code)}, {"password", password}});
    Var r = co_await call_rpc("account_reset_confirm", payload);
    co_return r.has("error") ? r.get("error").as_string() : std::string();
}

Task<Var> AccountApi::create_ticket(Var fields) {
    Var payload = device_info();
    // The caller's fields win over the device's: a "locale" of "de" given here replaces the
    // default "en".
    if (fields.is_dict())
        for (const auto& [k, v] : fields.as_dict()) payload[k] = v;
    Var r = co_await call_rpc("support_ticket_create", payload);
    co_return r;
}

Task<Var> AccountApi::list_tickets() {
    const Var payload = Var::dict();
    Var r = co_await call_rpc("support_ticket_list", payload);
    // An error object has no "tickets" array, so a failure and an empty list look the same to the
    // caller.
    const Var& tickets = r.get("tickets");
    co_return tickets.is_array() ? tickets : Var::array();
}

// --- Identity switches ------------------------------------------------------------

Task<void> AccountApi::_before_switch() {
    // What the old account queued goes out as the old account, or not at all.
    if (_online.is_online() && _online.has_session()) co_await _online.flush_events();
    // Whatever did not go out (offline, a failed or partial batch) must not
    // go out later under the new account.
    _online.drop_events();
    // Steps run one after another and before the signal, so they can still use lists that its
    // listeners then empty.
    for (const auto& step : _before_switch_steps) co_await step();
    identity_switched.emit();
}

Task<std::string> AccountApi::_adopt(BackendSession session) {
    BackendClient* client = _online._client();
    if (!client) co_return std::string(OFFLINE_TEXT);
    // A fresh id is needed because the stored one leads to the account being left.
    const std::string device_id = new_device_id(_now());
    Var payload = Var::dict({{"device_id", device_id}});
    if (const std::string install = _online.install_id(); !install.empty()) payload["install"] = install;
    BackendReply linked = co_await client->link(session, "device", payload);
    if (!linked.ok) co_return reply_error(linked);
    // Written before the switch: a renewal after it must reach this account.
    const std::filesystem::path file = _device_file();
    if (file.empty() || !write_file_atomic(file, device_id)) {
        log_warning(format("Account: cannot write %s; the sign-in is not taken", file.string().c_str()));
        const Var undo = Var::dict({{"device_id", device_id}});
        co_await client->unlink(session, "device", undo);
        co_return std::string(DEVICE_FILE_TEXT);
    }
    // Must precede the next assignment: the queued events are flushed under whatever session the
    // gateway holds.
    co_await _before_switch();
    _online._session = session;
    _online.user_id = session.user_id;
    _online.display_name = session.username;
    _online.linked = Var::dict();
    // Set only after the identity fields, so code reacting to the state or to auth_done reads the
    // new account.
    _online._set_state(Online::State::ONLINE);
    _events.auth_done.emit(true, _online.user_id);
    // The pull needs the new session, and its result does not affect the sign-in, which has
    // already happened.
    co_await _online.cloud_pull();
    co_return std::string();
}

Task<void> AccountApi::_reset_local() {
    co_await _before_switch();
    const std::filesystem::path file = _device_file();
    // Unlike in _adopt, a failed write only warns here and the wipe goes on.
    if (file.empty() || !write_file_atomic(file, new_device_id(_now())))
        log_warning(format("Account: cannot write %s; the next guest sign-in may reach the old account",
                           file.string().c_str()));
    _online._session.reset();
    _online.user_id.clear();
    _online.display_name.clear();
    _online.linked = Var::dict();
    _save.reset();
    // The emptied profile is stored before save_loaded makes listeners read it.
    _save.save_profile();
    _events.save_loaded.emit();
    _online._set_state(Online::State::OFFLINE);
}

Task<void> AccountApi::sign_out() {
    // Must come before the reset, which clears both the progress to back up and the session to
    // send it with.
    if (_online.is_online()) co_await _online.cloud_push();
    co_await _reset_local();
    co_await _online.login_guest();
}

Task<std::string> AccountApi::delete_account() {
    const Var payload = Var::dict({{"confirm", "DELETE"}});
    Var r = co_await call_rpc("account_delete", payload);
    // A refused deletion returns before anything local is touched.
    if (r.has("error")) co_return r.get("error").as_string();
    // The account is gone, and with it every session: nothing to send.
    _online.drop_events();
    co_await _reset_local();
    co_await _online.login_guest();
    co_return std::string();
}

}  // namespace fw
