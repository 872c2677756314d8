/*
 * Turns the text messages of realtime sockets into answers and sends presence, notifications and
 * group messages to users. quick_message() handles match_data cheaply and returns nullopt for
 * other operations, which message() answers through a full parse; both share answer() and
 * failed(). Room operations then go either to the rooms of this node or, when linked_node() names
 * another, over a NodeLinks link. An empty answer means that there is nothing to send back now,
 * not that something failed.
 */
#include "realtime/realtime.hpp"

#include <array>

#include "core/api_error.hpp"
#include "engine/data/base64.hpp"
#include "realtime/node_links.hpp"
#include "realtime/nodes.hpp"
#include "realtime/room_data.hpp"
#include "realtime/rooms.hpp"
#include "rpc/clan_calls.hpp"

namespace fw::server {
namespace {

// The operations later features serve; they are part of the framing now so
// that a client can tell "not yet" from "never".
constexpr std::array<const char*, 1> RESERVED_OPS = {"match_create"};

// A group's channel is named by its group.
const std::string GROUP_CHANNEL = "group:";

// Used for the history and for live messages alike, so that clients read one shape.
Json message_json(const Store::ChannelMessage& m, const std::string& channel) {
    return Json{{"channel_id", channel},  {"message_id", m.id},   {"sender_id", m.sender},
                {"username", m.username}, {"content", m.content}, {"create_time", m.created}};
}

std::string error_message(const Json& cid, const std::string& code, const std::string& message) {
    return Json{{"cid", cid}, {"error", {{"code", code}, {"message", message}}}}.dump();
}

}  // namespace

// The path decides which kind of token is expected. Both checks need the account to exist still,
// so a token outlives no deleted account.
std::optional<std::string> Realtime::authenticate(const HttpRequest& req) {
    if (req.bearer.empty()) return std::nullopt;
    if (req.path == NodeLinks::PATH) {
        // Another node, for one of its players: signed with the secret the nodes share.
        auto user = NodeLinks::token_user(_ctx.signer, req.bearer, _ctx.now_ms() / 1000);
        // A node without rooms has nothing to link to and refuses.
        if (!user || !_ctx.rooms || !_ctx.store.account(*user)) return std::nullopt;
        return user;
    }
    auto claims = _ctx.signer.verify(req.bearer, _ctx.now_ms() / 1000);
    if (!claims) return std::nullopt;
    auto account = _ctx.store.account(claims->user_id);
    // A token counts for one generation of the account: once the account's number has changed,
    // tokens made before are refused even if they have not expired.
    if (!account || account->generation != claims->generation) return std::nullopt;
    return account->id;
}

void Realtime::opened(const std::shared_ptr<RealtimeSocket>& socket) {
    _ctx.metrics.socket_opened();
    // A link carries one player's room and nothing else: the player's
    // presence is its own node's to tell.
    if (socket->node_link()) return;
    if (_hub.add(socket)) {
        // Already connected to another node: the friends know.
        const bool elsewhere = _ctx.nodes && !_ctx.nodes->online_elsewhere({socket->user_id()}).empty();
        if (_ctx.nodes) _ctx.nodes->user_online(socket->user_id());
        if (!elsewhere) tell_friends(socket->user_id(), true);
    }
}

void Realtime::closed(const RealtimeSocket& socket) {
    _ctx.metrics.socket_closed();
    // Before the check for a link, because in the rooms a link is a member's socket like any
    // other.
    if (_ctx.rooms) _ctx.rooms->socket_closed(socket);
    if (socket.node_link()) return;
    if (_ctx.links) _ctx.links->client_closed(socket);
    if (_hub.remove(&socket)) {
        if (_ctx.nodes) _ctx.nodes->user_offline(socket.user_id());
        // Still connected to another node: still online.
        if (!_hub.online(socket.user_id())) tell_friends(socket.user_id(), false);
    }
}

// Errors stop here: a socket must open or close properly even when its friends cannot be told. At
// most 1000 friends are asked for.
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

// Presence, notifications and channel messages all go out this way. The relay is optional; without
// one only the hub gets the text.
void Realtime::deliver(const std::string& user_id, const std::string& text) {
    _hub.send(user_id, text);
    if (_relay) _relay->publish(_ctx.store.pool(), user_id, text);
}

// Needs _ctx.rooms, which answer() and quick_message() check beforehand. answer() lets five
// operations in, and the last part takes whatever the earlier tests left as matchmaker_remove, so
// a new operation needs its own branch before it. Joins return "" and hand the cid on for a later
// reply.
std::string Realtime::room_message(const std::shared_ptr<RealtimeSocket>& socket, const std::string& op,
                                   const Json& cid, const Json& msg, const std::string& text) {
    Rooms& rooms = *_ctx.rooms;
    const std::string& user_id = socket->user_id();
    if (op == "match_data" || op == "match_join" || op == "match_leave") {
        // A room of another node is reached through a link; a link itself
        // never leads further.
        const std::string match_id = need_string(msg, "match_id", 64);
        const std::string node = linked_node(*socket, match_id);
        if (!node.empty()) return linked_room_message(socket, op, cid, match_id, node, text);
        // Entering a room here leaves one reached through a link.
        if (op == "match_join" && _ctx.links) _ctx.links->leave(*socket);
    }
    if (op == "match_data") {
        // Base64 takes 4 characters for 3 bytes, so twice MAX_DATA leaves room for a payload of
        // MAX_DATA bytes.
        const std::string b64 = get_string(msg, "data_b64", Rooms::MAX_DATA * 2);
        const std::string match_id = need_string(msg, "match_id", 64);
        relay_here(*socket, match_id, need_int(msg, "op_code", 0, 255), b64);
        return "";
    }
    if (op == "match_join") {
        auto account = _ctx.store.account(user_id);
        rooms.join(socket, account ? account->username : "", need_string(msg, "match_id", 64), cid);
        return "";
    }
    if (op == "match_leave") {
        rooms.leave(user_id, need_string(msg, "match_id", 64));
        return Json{{"cid", cid}, {"op", "match_left"}}.dump();
    }
    if (op == "matchmaker_add") {
        auto account = _ctx.store.account(user_id);
        Json props = msg.contains("string_properties") ? msg["string_properties"] : Json::object();
        if (!props.is_object()) throw bad_request("\"string_properties\" must be an object");
        rooms.matchmaker_add(socket, account ? account->username : "", get_string(msg, "query", 64, "*"),
                             get_int(msg, "min_count", 1, 16, 2), get_int(msg, "max_count", 1, 16, 4), props, cid);
        return "";
    }
    // matchmaker_remove
    rooms.matchmaker_remove(user_id, need_string(msg, "ticket", 64));
    return Json{{"cid", cid}, {"op", "matchmaker_removed"}}.dump();
}

// The client's text goes on unchanged, cid included, so the other node's answer already fits the
// client's request. Needs _ctx.links and _ctx.nodes, which linked_node() has checked.
std::string Realtime::linked_room_message(const std::shared_ptr<RealtimeSocket>& socket, const std::string& op,
                                          const Json& cid, const std::string& match_id, const std::string& node,
                                          const std::string& text) {
    NodeLinks& links = *_ctx.links;
    if (op == "match_data") {
        // No error goes back for data without a link; it is counted as dropped.
        if (!links.send(*socket, match_id, text)) _ctx.metrics.relay_dropped("not_member");
        return "";
    }
    if (op == "match_leave") {
        // The result is ignored on purpose of the answer: leaving a room the player is not in also
        // gives match_left.
        links.leave(*socket, match_id);
        return Json{{"cid", cid}, {"op", "match_left"}}.dump();
    }
    // match_join: one room per player, wherever it lives.
    auto address = _ctx.nodes->address_of(node);
    if (!address)
        throw ApiError(503, "room_elsewhere", "the server node of that room cannot be reached; try again later");
    _ctx.rooms->leave_all(socket->user_id());
    // Returns at once; the answer comes later through the link, be it the node's own or the link's
    // error.
    links.join(socket, *address, match_id, cid, text);
    return "";
}

std::string Realtime::channel_message(const std::string& user_id, const std::string& op, const Json& cid,
                                      const Json& msg) {
    std::string group_id;
    if (op == "channel_join") {
        if (get_int(msg, "type", 0, 16, CHANNEL_GROUP) != CHANNEL_GROUP)
            throw bad_request("only group channels are served");
        group_id = need_string(msg, "target", 64);
    } else {
        const std::string channel = need_string(msg, "channel_id", 80);
        // rfind with position 0 tests for the prefix only: "group:abc" passes and gives the group
        // id "abc". The limit of 80 has room for the prefix of 6 and an id of 64.
        if (channel.rfind(GROUP_CHANNEL, 0) != 0) throw not_found("no such channel");
        group_id = channel.substr(GROUP_CHANNEL.size());
    }
    const std::string channel = GROUP_CHANNEL + group_id;
    // Members only: a player who left (or never joined) reads and writes nothing.
    auto clan = _ctx.store.clan_of(user_id);
    if (!clan || clan->first.id != group_id) throw forbidden("you are not a member of that group");
    // Joining and leaving change nothing here: live messages go to the group's members, whether
    // they joined the channel or not. The two answers only complete the exchange.
    if (op == "channel_join") return Json{{"cid", cid}, {"op", "channel"}, {"channel_id", channel}}.dump();
    if (op == "channel_leave") return Json{{"cid", cid}, {"op", "channel_left"}}.dump();
    if (op == "channel_history") {
        Json out = Json::array();
        for (const auto& m :
             _ctx.store.channel_history(channel, get_int(msg, "limit", 1, CHANNEL_HISTORY_MAX, CHANNEL_HISTORY_MAX)))
            out.push_back(message_json(m, channel));
        return Json{{"cid", cid}, {"op", "channel_history"}, {"messages", out}}.dump();
    }
    // channel_write: the content is an object, or the JSON text of one.
    Json content = msg.contains("content") ? msg["content"] : Json(nullptr);
    // Broken JSON gives a discarded value instead of an exception. A longer string is not parsed
    // and stays a string; clan_message_content() judges either.
    if (content.is_string() && content.get<std::string>().size() <= 256)
        content = Json::parse(content.get<std::string>(), nullptr, false);
    auto stored = clan_message_content(content);
    if (!stored) throw bad_request("a clan message is {\"emote\": id} with one of the game's emote ids");
    {
        const int64_t now = _ctx.now_ms();
        // Test and update share one lock, so two sockets of one user cannot both pass. A refused
        // message does not move the time: with a gap of 1500 ms and one accepted at 10,000, a try
        // at 11,000 fails and one at 11,500 passes. Invalid content was refused earlier and uses
        // up nothing.
        std::lock_guard lock(_writes_mutex);
        auto it = _last_write.find(user_id);
        if (it != _last_write.end() && now - it->second < CHANNEL_WRITE_GAP_MS)
            throw ApiError(429, "rate_limited", "one message per 1.5 s");
        _last_write[user_id] = now;
    }
    auto account = _ctx.store.account(user_id);
    const auto m =
        _ctx.store.add_channel_message(channel, user_id, account ? account->username : "", *stored, CHANNEL_KEPT);
    Json out = message_json(m, channel);
    out["op"] = "channel_message";
    const std::string text = out.dump();
    for (const GroupMember& member : _ctx.store.group_members(group_id))
        if (member.state < JOIN_REQUEST) deliver(member.user_id, text);
    return Json{{"cid", cid}, {"op", "channel_ack"}, {"message_id", m.id}, {"create_time", m.created}}.dump();
}

// cid is declared outside the try because answer() fills it on the way: an error thrown later can
// still name the request it belongs to. If the text does not parse, it stays null.
std::string Realtime::message(const std::shared_ptr<RealtimeSocket>& socket, const std::string& text) {
    Json cid = nullptr;
    try {
        return answer(socket, parse_object(text), text, cid);
    } catch (const std::exception& e) {
        return failed(cid, e);
    }
}

// Gives "" when the match is to be handled here: its id names no node or this one, or nodes or
// links are not set up. A socket that is itself a link always stays here, so a message cannot
// travel on from node to node.
std::string Realtime::linked_node(const RealtimeSocket& socket, const std::string& match_id) const {
    const std::string node = Rooms::node_of(match_id);
    if (_ctx.nodes && _ctx.links && !socket.node_link() && !node.empty() && node != _ctx.nodes->id()) return node;
    return "";
}

// Common end of the quick and the full path, so both refuse bad base64 in the same way.
void Realtime::relay_here(const RealtimeSocket& socket, const std::string& match_id, int64_t op_code,
                          std::string_view b64) {
    auto bytes = base64_decode(b64);
    if (!bytes) throw bad_request("\"data_b64\" must be base64");
    _ctx.rooms->data(socket, match_id, op_code, *bytes);
}

// Returns nullopt when the text is not match_data and "" when it was handled without an answer;
// the two must not be mixed up.
std::optional<std::string> Realtime::quick_message(const std::shared_ptr<RealtimeSocket>& socket,
                                                   const std::string& text) {
    // A cheap first test without parsing. It may let too much through, such as another operation
    // with this word in a field; the checks below sort that out.
    if (!_ctx.rooms || text.find("\"match_data\"") == std::string::npos) return std::nullopt;
    Json cid = nullptr;
    // The plain form without a JSON tree; the rest through the full parse.
    if (auto d = read_room_data(text, Rooms::MAX_DATA * 2)) {
        // Set before the try, so that failed() can send it back.
        if (d->cid) cid = std::string(*d->cid);
        try {
            const std::string match_id(d->match_id);
            const std::string node = linked_node(*socket, match_id);
            if (!node.empty()) return linked_room_message(socket, "match_data", cid, match_id, node, text);
            relay_here(*socket, match_id, d->op_code, d->data_b64);
            return std::string();
        } catch (const std::exception& e) {
            return failed(cid, e);
        }
    }
    try {
        Json msg = parse_object(text);
        auto op = msg.find("op");
        // Nothing has been counted or changed yet, so the same text can go through message()
        // afterwards without costing the user twice in the limiter.
        if (op == msg.end() || !op->is_string() || op->get_ref<const std::string&>() != "match_data")
            return std::nullopt;
        return answer(socket, msg, text, cid);
    } catch (const std::exception& e) {
        return failed(cid, e);
    }
}

// An ApiError is meant for the client and passes with its code and text. Anything else may carry
// inner details, so it goes to the log and the client gets a general answer.
std::string Realtime::failed(const Json& cid, const std::exception& e) {
    if (const auto* api = dynamic_cast<const ApiError*>(&e)) return error_message(cid, api->code, api->what());
    _ctx.log.error("socket message failed", {{"error", e.what()}});
    return error_message(cid, "internal", "the server could not answer");
}

// The order matters: limit first, then cid, then op, so that errors from op onwards carry the cid
// the client sent.
std::string Realtime::answer(const std::shared_ptr<RealtimeSocket>& socket, const Json& msg, const std::string& text,
                             Json& cid) {
    const std::string& user_id = socket->user_id();
    const bool room_data = msg.value("op", "") == "match_data";
    // Room messages have the relay's own cap per member, set for a
    // running co-op game's rates; every other message shares this one.
    if (!room_data && !_ctx.limiter.allow("ws:" + user_id, _ctx.now_ms()))
        return error_message(msg.contains("cid") && msg["cid"].is_string() ? msg["cid"] : Json(nullptr), "rate_limited",
                             "too many messages; slow down");
    if (msg.contains("cid")) {
        cid = msg["cid"];
        // A cid that is no text or longer than 32 characters is not sent back; that answer has
        // null in its place.
        if (!cid.is_string() || cid.get<std::string>().size() > 32)
            return error_message(nullptr, "bad_request", "\"cid\" must be a short text");
    }
    const std::string op = need_string(msg, "op", 32);
    if (op == "ping") return Json{{"cid", cid}, {"op", "pong"}}.dump();
    if (socket->node_link() && op != "match_data" && op != "match_join" && op != "match_leave")
        return error_message(cid, "not_found", "a node link carries room messages only");
    if (op == "status") {
        Json online = Json::array();
        const std::vector<Friend> friends = _ctx.store.friends(user_id, 0, 1000);
        std::vector<std::string> ids;
        for (const Friend& f : friends) ids.push_back(f.user_id);
        // Asked for all friends in one call; the loop after it keeps the order of the friend list.
        const std::set<std::string> on = _hub.online_among(ids);
        for (const Friend& f : friends)
            if (on.count(f.user_id)) online.push_back(f.user_id);
        return Json{{"cid", cid}, {"op", "status"}, {"online", online}}.dump();
    }
    // Without rooms these operations fall through to the "no operation" answer at the end.
    if (_ctx.rooms && (op == "match_data" || op == "match_join" || op == "match_leave" || op == "matchmaker_add" ||
                       op == "matchmaker_remove"))
        return room_message(socket, op, cid, msg, text);
    if (op == "channel_join" || op == "channel_leave" || op == "channel_history" || op == "channel_write")
        return channel_message(user_id, op, cid, msg);
    for (const char* reserved : RESERVED_OPS)
        if (op == reserved) return error_message(cid, "not_implemented", op + " is not served yet");
    return error_message(cid, "not_found", "no operation " + op);
}

}  // namespace fw::server
