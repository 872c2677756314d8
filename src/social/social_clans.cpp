// The clan half of the social service: the player's clan on the server's
// groups, its goals, chest and board, and its emote chat over the service's
// own realtime socket (which also carries the server's notifications).

#include <algorithm>
#include <cmath>

#include "contracts/events.hpp"
#include "cosmetics/catalog.hpp"
#include "meta/meta.hpp"
#include "online/backend_client.hpp"
#include "online/online.hpp"
#include "online/realtime_client.hpp"
#include "safety/safety.hpp"
#include "social/social.hpp"

namespace fw {

namespace {

// A whole number from outside (JSON numbers arrive as reals); -1 for
// anything else.
int64_t whole_amount(const Var& v) {
    // Integers pass unchanged, negative ones included, so callers test the sign themselves. For
    // reals, 12.0 gives 12 while 2.5 gives -1; the limit of 1e15 lies below 2^53, where doubles
    // still hold whole numbers exactly and the cast is defined.
    if (v.is_int()) return v.as_int();
    if (!v.is_real()) return -1;
    const double d = v.as_real();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e15) return -1;
    return static_cast<int64_t>(d);
}

// A clan row of the groups listing as the screens read it.
Var clan_row(const Var& g) {
    // Renames the server's fields for the screens. A group that does not say whether it is open
    // counts as open.
    return Var::dict({{"id", g.get("group_id").as_string()},
                      {"name", g.get("name").as_string()},
                      {"members", g.get("count").as_int()},
                      {"max", g.get("max_count").as_int()},
                      {"open", g.get("open").as_bool(true)}});
}

// The emote of a channel message's content, "" unless it is {"emote": id}.
std::string emote_of(const Var& content) {
    // The content is itself a JSON string, the form send_clan_emote() writes, so it needs its own
    // parse. Ids outside EMOTES give "", which callers treat as nothing to show.
    if (!content.is_string()) return {};
    std::optional<Var> v = Var::parse(content.as_string_view());
    if (!v || !v->is_dict()) return {};
    std::string emote = v->get("emote").as_string();
    return Social::is_emote(emote) ? emote : std::string();
}

}  // namespace

// --- Clans ------------------------------------------------------------------------------

Task<Var> Social::refresh_clan() {
    // Emptied before the first wait, so the clan reads as none while the request runs and stays so
    // when it fails. Code that needs the old id must copy it beforehand, as clan_leave() does.
    clan = Var::dict();
    const bool ok = co_await _ok();
    if (!ok) co_return clan;
    Var body = Var::dict();
    BackendReply reply = co_await _online._client()->groups(*_online._session, std::string("mine"), body);
    const Var& groups = reply.ok ? reply.body.get("groups") : Var();
    for (size_t i = 0; groups.is_array() && i < groups.size(); ++i) {
        // A missing state reads as -1 and is skipped like a pending request. With states 3 and 2
        // in the listing, the second group becomes the clan, with role 2.
        const int64_t state = groups.at(i).get("state").as_int(-1);
        // A pending join request is no membership.
        if (state < 0 || state > 2) continue;
        Var row = clan_row(groups.at(i).get("group"));
        clan = Var::dict({{"id", row.get("id")},
                          {"name", row.get("name")},
                          {"members", row.get("members")},
                          {"max", row.get("max")},
                          {"role", state}});
        break;
    }
    _events.social_updated.emit("clan", clan);
    co_return clan;
}

Task<Var> Social::clan_search(std::string name) {
    Var out = Var::array();
    const bool ok = co_await _ok();
    if (!ok) co_return out;
    // The server matches names beginning with the text (all for "").
    Var body = Var::dict({{"name", name}, {"limit", int64_t{20}}});
    BackendReply reply = co_await _online._client()->groups(*_online._session, std::string("search"), body);
    const Var& groups = reply.ok ? reply.body.get("groups") : Var();
    // The limit is applied again to the reply, so a longer list is cut at 20 rows.
    for (size_t i = 0; groups.is_array() && i < groups.size() && out.size() < 20; ++i)
        out.push_back(clan_row(groups.at(i)));
    co_return out;
}

Task<Var> Social::clan_get(std::string group_id) {
    if (group_id.empty()) co_return Var::dict();
    const bool ok = co_await _ok();
    if (!ok) co_return Var::dict();
    Var body = Var::dict({{"group_id", group_id}});
    BackendReply reply = co_await _online._client()->groups(*_online._session, std::string("get"), body);
    // This reply is a single group rather than a list, and it must name the id asked for; anything
    // else counts as unknown.
    if (!reply.ok || reply.body.get("group_id").as_string() != group_id) co_return Var::dict();
    co_return clan_row(reply.body);
}

Task<bool> Social::clan_create(std::string name, std::string desc) {
    Var payload = Var::dict({{"name", name}, {"desc", desc}});
    std::optional<Var> reply = co_await _rpc(std::string("clan_create"), payload);
    if (!reply) co_return false;
    // Refreshing comes first because join_clan_chat() takes the id from the refreshed clan. The
    // result stays true even if one of these two steps fails, since the clan already exists on the
    // server.
    co_await refresh_clan();
    co_await join_clan_chat();
    co_return true;
}

Task<bool> Social::clan_join(std::string group_id) {
    const bool ok = co_await _ok();
    if (!ok) co_return false;
    Var body = Var::dict({{"group_id", group_id}});
    BackendReply reply = co_await _online._client()->groups(*_online._session, std::string("join"), body);
    // True means that the server accepted the request, not that the player is a member: if the
    // request is pending, refresh_clan() finds no clan and the chat join returns false, yet this
    // method returns true.
    if (!reply.ok) co_return false;
    co_await refresh_clan();
    co_await join_clan_chat();
    co_return true;
}

Task<bool> Social::clan_leave() {
    const std::string id = clan.get("id").as_string();
    if (id.empty()) co_return false;
    const bool ok = co_await _ok();
    if (!ok) co_return false;
    Var body = Var::dict({{"group_id", id}});
    BackendReply reply = co_await _online._client()->groups(*_online._session, std::string("leave"), body);
    if (!reply.ok) co_return false;
    // The channel is forgotten before the wait below, so messages still arriving for it fail the
    // test in on_channel_message(). The explicit clear is needed because a moved-from string has
    // no specified content.
    const std::string channel = std::move(_clan_channel);
    _clan_channel.clear();
    clan_log = Var::array();
    if (!channel.empty() && _socket && _socket->is_connected()) co_await _socket->leave_channel(channel);
    co_await refresh_clan();
    co_return true;
}

Task<Var> Social::clan_members() {
    // Kept as a copy because clan may be replaced while the reply is awaited. The fresh count is
    // stored only if the clan still has this id.
    const std::string id = clan.get("id").as_string();
    if (id.empty()) co_return Var::array();
    const bool ok = co_await _ok();
    if (!ok) co_return Var::array();
    Var body = Var::dict({{"group_id", id}});
    BackendReply reply = co_await _online._client()->groups(*_online._session, std::string("members"), body);
    Var out = Var::array();
    const Var& members = reply.ok ? reply.body.get("members") : Var();
    int64_t seated = 0;
    for (size_t i = 0; members.is_array() && i < members.size(); ++i) {
        const Var& m = members.at(i);
        // A missing state counts as an ordinary member (2). States outside 0 to 2 are listed but
        // hold no seat: 0, 2, 2 and 3 give four rows and a count of 3.
        const int64_t role = m.get("state").as_int(2);
        if (role >= 0 && role <= 2) ++seated;
        out.push_back(Var::dict({{"user_id", m.get("user_id").as_string()},
                                 {"name", m.get("username").as_string()},
                                 {"online", m.get("online").as_bool()},
                                 {"role", role}}));
    }
    // Others join and leave while the clan is on screen: the list is the
    // fresh count (blocked players still hold their seats, so count before
    // the filter).
    if (members.is_array() && clan.get("id").as_string() == id) clan["members"] = seated;
    co_return _safety.filter(out);
}

Task<Var> Social::clan_status() {
    std::optional<Var> reply = co_await _rpc(std::string("clan_status"));
    // A failed call and an empty answer look the same to the caller: an empty record.
    co_return reply && reply->is_dict() ? *reply : Var::dict();
}

Task<Var> Social::clan_board() {
    std::optional<Var> reply = co_await _rpc(std::string("clan_board"));
    if (!reply || !reply->get("clans").is_array()) co_return Var::array();
    co_return reply->get("clans");
}

Var Social::clan_reward(const Var& reward) {
    Var out = Var::dict();
    if (!reward.is_dict()) return out;
    for (const char* kind : {"gems", "gold"}) {
        // For {"gems": 250000, "gold": 0.5} the gems are capped at CLAN_REWARD_MAX (100000), and
        // the gold becomes -1 and is left out.
        const int64_t n = whole_amount(reward.get(kind));
        if (n > 0) out[kind] = std::min(n, CLAN_REWARD_MAX);
    }
    // Only a frame the catalogue knows is granted as one.
    const std::string id = reward.get("cosmetic").as_string();
    const CosmeticItem* item = id.empty() ? nullptr : cosmetic_catalog::find(id);
    if (item && item->kind == "frame") out["cosmetic"] = id;
    return out;
}

Task<Var> Social::clan_claim() {
    std::optional<Var> reply = co_await _rpc(std::string("clan_claim"));
    Var granted = Var::array();
    if (!reply || !reply->is_dict()) co_return granted;
    const Var& list = reply->get("granted");
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
        Var reward = clan_reward(list.at(i).get("reward"));
        // A tier with nothing payable left is neither granted nor returned, so the result lists
        // just what was handed to _meta.
        if (reward.empty()) continue;
        // Gems and gold go out together in one grant, the frame in a second one, as it needs a
        // record of its own shape.
        Var currency = Var::dict();
        for (const char* kind : {"gems", "gold"})
            if (reward.has(kind)) currency[kind] = reward.get(kind);
        if (!currency.empty()) _meta.grant_reward(currency);
        if (reward.has("cosmetic")) _meta.grant_reward(Var::dict({{"type", "frame"}, {"id", reward.get("cosmetic")}}));
        granted.push_back(Var::dict({{"tier", list.at(i).get("tier")}, {"reward", reward}}));
    }
    co_return granted;
}

// --- Clan chat --------------------------------------------------------------------------

Task<bool> Social::join_clan_chat() {
    const std::string id = clan.get("id").as_string();
    if (id.empty() || !_socket || !_socket->is_connected()) co_return false;
    // Remembered to notice a change: the socket may be retired or replaced while the join is
    // awaited, and a channel joined on the old one must not be stored.
    RealtimeClient* socket = _socket.get();
    std::string channel = co_await socket->join_channel(id, CHANNEL_GROUP, true, false);
    if (channel.empty() || _socket.get() != socket) co_return false;
    _clan_channel = channel;
    // Emptied on every join, so a reconnect does not add the replayed history to entries that are
    // already there.
    clan_log = Var::array();
    std::optional<Var> history = co_await socket->channel_history(channel, CHAT_HISTORY);
    // The chat is joined at this point, so missing history still gives true. If the channel
    // changed during the wait, the history belongs to another chat and is not logged.
    if (!history || _clan_channel != channel) co_return true;
    // The server lists the newest first; the log reads oldest first.
    for (size_t i = history->size(); i-- > 0;) {
        const Var& m = history->at(i);
        const std::string emote = emote_of(m.get("content"));
        if (emote.empty() || _safety.is_blocked(m.get("sender_id").as_string_view())) continue;
        // Written straight to the log without emitting clan_emote_received, so old emotes are not
        // announced as if they had just been sent.
        log_clan_emote(m.get("username").as_string(), emote);
    }
    // A chat tab drawn before the history came shows it now.
    _events.social_updated.emit("clan", clan);
    co_return true;
}

Task<bool> Social::send_clan_emote(std::string emote) {
    // Needs a finished join_clan_chat(), since _clan_channel is empty until then. Nothing is
    // logged here; clan_log grows through messages received on the channel.
    if (!is_emote(emote) || _clan_channel.empty() || !_socket || !_socket->is_connected()) co_return false;
    std::string content = Var::dict({{"emote", emote}}).dump();
    const bool ok = co_await _socket->write_channel(_clan_channel, content);
    co_return ok;
}

void Social::on_channel_message(const Var& message) {
    // The test for an empty channel matters on its own: without it, a message lacking a channel id
    // could match while no chat is joined.
    if (_clan_channel.empty() || message.get("channel_id").as_string_view() != _clan_channel) return;
    const std::string emote = emote_of(message.get("content"));
    const std::string sender = message.get("sender_id").as_string();
    if (emote.empty() || _safety.is_blocked(sender)) return;
    _events.clan_emote_received.emit(sender, message.get("username").as_string(), emote);
}

void Social::log_clan_emote(const std::string& name, const std::string& emote) {
    clan_log.push_back(Var::dict({{"name", name}, {"emote", emote}}));
    if (clan_log.size() <= CLAN_LOG_MAX) return;
    Var kept = Var::array();
    // Keeps the last CLAN_LOG_MAX entries: with 51 the copy starts at index 1 and the oldest falls
    // out.
    for (size_t i = clan_log.size() - CLAN_LOG_MAX; i < clan_log.size(); ++i) kept.push_back(clan_log.at(i));
    clan_log = kept;
}

// --- The social socket ------------------------------------------------------------------

void Social::retire_socket() {
    if (!_socket) return;
    _socket->close();
    // The move leaves _socket null, so a second call does nothing, and coroutines that compare
    // their remembered pointer with it see that the socket has gone.
    _retired_sockets.push_back(std::move(_socket));
}

void Social::tick_socket(double dt) {
    _retired_sockets.clear();
    // Zero or less means that no wait is running, so the signal fires once per wait: with 1.0
    // second left and frames of 0.4, it fires in the third frame.
    if (_reconnect_wait <= 0.0) return;
    _reconnect_wait -= dt;
    if (_reconnect_wait <= 0.0) _reconnect_wait_over.emit();
}

Task<bool> Social::_connect_socket() {
    if (_socket && _socket->is_connected()) co_return true;
    if (!_online._client()) _online._ensure_client();
    if (!_online._client()) co_return false;
    const bool ok = co_await _ok();
    if (!ok || !_online._session) co_return false;
    // The handlers are connected just once per socket; a caller arriving while another connect is
    // under way finds _socket set and skips this.
    if (!_socket) {
        _socket = _online.make_socket();
        _socket->channel_message.connect(this, [this](const Var& m) { on_channel_message(m); });
        _socket->notification.connect(this, [this](int64_t code, Var body) { on_notification(code, body); });
        _socket->closed.connect(this, [this] { on_socket_closed(); });
    }
    // A connect under way is shared; the socket is pumped by `process`.
    RealtimeClient* socket = _socket.get();
    const bool connected = co_await socket->connect(*_online._session);
    // The socket may have been closed and retired during the wait; the result then says nothing
    // about the current one.
    if (_socket.get() != socket) co_return false;
    if (!connected) {
        // A failed socket is not reused. With _socket null again, the next attempt makes a new one
        // and connects its handlers.
        retire_socket();
        co_return false;
    }
    _reconnect_failures = 0;
    co_await join_clan_chat();
    co_return true;
}

void Social::on_socket_closed() {
    retire_socket();
    // The old channel id ends with its connection, while clan is kept, so the join after a
    // reconnect knows which chat to enter.
    _clan_channel.clear();
    // A close that happens during the loop's own attempts must not start a second loop.
    if (!_reconnecting) bind(*this, _reconnect()).detach();
}

Task<void> Social::_reconnect() {
    _reconnecting = true;
    for (int i = 1; i <= RECONNECT_TRIES; ++i) {
        // The wait grows by a second per attempt: 1, 2, 3 and so on up to 6, at most 21 seconds of
        // waiting in all. tick_socket() counts it down, so it advances only while process() is
        // called.
        _reconnect_wait = static_cast<double>(i);
        co_await wait_signal(_reconnect_wait_over);
        // A sign-in may have created a socket during the wait; that path then owns the connection
        // and this loop ends.
        if (_socket) break;
        const bool ok = co_await _connect_socket();
        if (ok) break;
        ++_reconnect_failures;
    }
    // Reached on success and after the last failure alike, so a later close can start a new loop.
    // After six failures the next sign-in also tries again, through after_sign_in().
    _reconnecting = false;
}

}  // namespace fw
