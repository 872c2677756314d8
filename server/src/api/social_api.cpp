// The friends and groups routes of the API.

#include "api/api.hpp"
#include "core/api_error.hpp"
#include "realtime/hub.hpp"
#include "realtime/realtime.hpp"

namespace fw::server {
namespace {

// Caps each list in a request, and in friends/add also the ids and names taken together.
constexpr size_t MAX_TARGETS = 20;
constexpr size_t MAX_DESCRIPTION = 200;

// A list of plain names or ids under `key`, at most MAX_TARGETS.
std::vector<std::string> name_list(const Json& body, const char* key, size_t max_len) {
    // A missing key or null gives an empty list and not an error, so each route decides whether
    // naming nobody is allowed.
    std::vector<std::string> out;
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return out;
    if (!it->is_array() || it->size() > MAX_TARGETS)
        throw bad_request(std::string("\"") + key + "\" must be a list of at most " + std::to_string(MAX_TARGETS));
    for (const Json& v : *it) {
        if (!v.is_string() || !is_plain_name(v.get<std::string>(), max_len))
            throw bad_request(std::string("every entry of \"") + key + "\" must be a plain name or id");
        out.push_back(v.get<std::string>());
    }
    return out;
}

// Group names may hold spaces between words: 3 to 24 letters, digits, " ",
// "_" and "-", no space at either end or twice in a row.
std::string group_name(const Json& body) {
    // The 64 here only bounds what is read; the real limit of 24 is tested below. The size test
    // comes first in that chain because front and back may not be called on an empty string.
    std::string n = need_string(body, "name", 64);
    bool ok =
        n.size() >= 3 && n.size() <= 24 && n.front() != ' ' && n.back() != ' ' && n.find("  ") == std::string::npos;
    // unsigned char matters: isalnum is undefined for negative values, which a plain char can hold
    // for bytes above 0x7f.
    for (unsigned char ch : n) ok = ok && (std::isalnum(ch) || ch == ' ' || ch == '_' || ch == '-');
    if (!ok) throw bad_request("a group name has 3 to 24 letters, digits, spaces, \"_\" or \"-\"");
    return n;
}

std::string description(const Json& body) {
    std::string d = get_string(body, "description", MAX_DESCRIPTION);
    // Line breaks and tabs count as control characters and are refused. Read as unsigned, the
    // bytes of UTF-8 letters are 0x80 or more and pass; as signed chars they would be negative and
    // fall below 0x20.
    for (unsigned char ch : d)
        if (ch < 0x20 || ch == 0x7f) throw bad_request("\"description\" may not hold control characters");
    return d;
}

std::string group_id(const Json& body) {
    std::string id = need_string(body, "group_id", 64);
    if (!is_plain_name(id, 64)) throw bad_request("\"group_id\" is not a group id");
    return id;
}

// The one shape of a group in the replies of create, search, mine and get, so a field added here
// reaches all four.
Json group_json(const Group& g) {
    return Json{{"group_id", g.id}, {"name", g.name},           {"description", g.description}, {"open", g.open},
                {"count", g.count}, {"max_count", g.max_count}, {"creator", g.creator},         {"created", g.created}};
}

// Who of the rows' users has a realtime socket open, on any live node.
template <class Row>
std::set<std::string> online_among(const Hub* hub, const std::vector<Row>& rows) {
    // Without a hub, as in a bare test context, nobody counts as online.
    if (!hub) return {};
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    // The ids are gathered so that the hub is asked once for the whole list and not once for each
    // row.
    for (const Row& r : rows) ids.push_back(r.user_id);
    return hub->online_among(ids);
}

}  // namespace

// Each route returns or throws inside its own block, so the order of the blocks does not matter.
// The acting player is always the caller's account; the body can only name the others.
Json Api::social(const Caller& c, const std::string& route, const Json& body) {
    const std::string& me = c.account.id;
    if (route == "friends/list") {
        const int64_t state = get_int(body, "state", -1, 2, -1);
        const int64_t limit = get_int(body, "limit", 1, 100, 100);
        Json out = Json::array();
        // Online: the friend has a realtime socket open on some live node.
        const std::vector<Friend> friends = _ctx.store.friends(me, state, limit);
        const std::set<std::string> online = online_among(_ctx.hub, friends);
        for (const Friend& f : friends)
            out.push_back({{"user_id", f.user_id},
                           {"username", f.username},
                           {"state", f.state},
                           {"online", online.count(f.user_id) > 0}});
        return Json{{"friends", out}};
    }
    if (route == "friends/add") {
        std::vector<std::string> ids = name_list(body, "user_ids", 64);
        // All names are turned into ids before the first friend is added, so an unknown name ends
        // the request with nothing stored.
        for (const std::string& name : name_list(body, "usernames", 20)) {
            std::string id = _ctx.store.user_by_name(name);
            if (id.empty()) throw not_found("no player is called " + name);
            ids.push_back(id);
        }
        // Each list was capped on its own, so the sum is checked again: 15 ids and 10 names pass
        // name_list but make 25 and are refused.
        if (ids.empty() || ids.size() > MAX_TARGETS)
            throw bad_request("name 1 to 20 players in \"user_ids\" or \"usernames\"");
        for (const std::string& id : ids) {
            // The store is asked first, so the other player hears only of a change that was
            // accepted. Ids are handled one at a time: if the third is refused, the first two have
            // already been added and notified.
            if (!_ctx.store.add_friend(me, id)) throw bad_request("cannot befriend " + id);
            // 101: the other player's friends changed (a request came, or it was accepted).
            if (_ctx.realtime)
                _ctx.realtime->notify(id, 101, {{"user_id", me}, {"name", c.account.username}, {"change", "added"}});
        }
        return Json::object();
    }
    if (route == "friends/remove") {
        for (const std::string& id : name_list(body, "user_ids", 64)) {
            // An empty list is fine here and removes nobody. The notification has the same code
            // 101 as an added friend; "change" tells the two apart.
            _ctx.store.remove_friend(me, id);
            if (_ctx.realtime)
                _ctx.realtime->notify(id, 101, {{"user_id", me}, {"name", c.account.username}, {"change", "removed"}});
        }
        return Json::object();
    }
    if (route == "groups/create") {
        // Checked before the call below because C++ does not fix the order in which arguments are
        // evaluated; this way a bad name is reported before any other bad field.
        std::string name = group_name(body);
        auto g = _ctx.store.create_group(me, name, description(body), get_bool(body, "open", true),
                                         get_int(body, "max_count", 2, 100, 50));
        if (!g) throw conflict("name_taken", "a group of that name exists");
        return group_json(*g);
    }
    if (route == "groups/search") {
        // Only the length is limited, not the form that group_name asks for, since the start of a
        // name may be shorter than 3 characters or end in a space.
        std::string prefix = get_string(body, "name", 24);
        Json out = Json::array();
        for (const Group& g : _ctx.store.search_groups(prefix, get_int(body, "limit", 1, 100, 20)))
            out.push_back(group_json(g));
        return Json{{"groups", out}};
    }
    if (route == "groups/mine") {
        Json out = Json::array();
        for (const auto& [g, state] : _ctx.store.user_groups(me))
            out.push_back({{"group", group_json(g)}, {"state", state}});
        return Json{{"groups", out}};
    }
    // One group by id, for an invite link naming a clan that a listing
    // would not reach.
    if (route == "groups/get") {
        auto g = _ctx.store.group(group_id(body));
        if (!g) throw not_found("no such group");
        return group_json(*g);
    }
    if (route == "groups/join") return Json{{"state", _ctx.store.join_group(me, group_id(body))}};
    if (route == "groups/leave") {
        _ctx.store.leave_group(me, group_id(body));
        return Json::object();
    }
    if (route == "groups/members") {
        std::string id = group_id(body);
        // Asked first so that an unknown group is answered with an error before its members are
        // read.
        if (!_ctx.store.group(id)) throw not_found("no such group");
        Json out = Json::array();
        const std::vector<GroupMember> members = _ctx.store.group_members(id);
        const std::set<std::string> online = online_among(_ctx.hub, members);
        for (const GroupMember& m : members)
            out.push_back({{"user_id", m.user_id},
                           {"username", m.username},
                           {"state", m.state},
                           {"online", online.count(m.user_id) > 0}});
        return Json{{"members", out}};
    }
    // Reached only when no block above matched the route.
    throw not_found("no such route");
}

}  // namespace fw::server
