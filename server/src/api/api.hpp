#pragma once
// The game server's HTTP interface: routes, the client-key and session
// checks, per-session rate limits, and the turning of every failure into a
// JSON error {code, message}.
//
// Routes (all bodies and answers are JSON):
//   GET  /healthz, /metrics
//   POST /v1/auth/device, /v1/auth/email, /v1/auth/google, /v1/auth/apple
//   POST /v1/account, /v1/account/link/{email,device,google,apple},
//        /v1/account/unlink/{email,device}
//   POST /v1/storage/write, /v1/storage/read, /v1/storage/delete
//   POST /v1/leaderboard/list
//   POST /v1/friends/{list,add,remove}
//   POST /v1/groups/{create,search,join,leave,members,mine}
//   POST /v1/rpc/<id>  (the body is the call's payload, the answer its reply)

#include <functional>
#include <map>
#include <string>

#include "api/context.hpp"
#include "http/http_server.hpp"

namespace fw::server {

class Api {
public:
    explicit Api(Context& ctx);
    HttpResponse handle(const HttpRequest& req);

    // The signed-in caller of a request.
    struct Caller {
        Account account;
        TokenClaims claims;
    };
    using Route = std::function<Json(const Caller*, const Json& body, const HttpRequest& req)>;

private:
    HttpResponse dispatch(const HttpRequest& req);
    Caller authenticate(const HttpRequest& req);
    Json session_reply(const Account& a, bool created);
    void check_client_key(const Json& body);

    Json auth_device(const Json& body);
    Json auth_email(const Json& body);
    Json account_info(const Caller& c);
    Json link(const Caller& c, const std::string& what, const Json& body);
    Json unlink(const Caller& c, const std::string& what, const Json& body);
    Json storage_write(const Caller& c, const Json& body);
    Json storage_read(const Caller& c, const Json& body);
    Json storage_delete(const Caller& c, const Json& body);
    Json leaderboard_list(const Caller& c, const Json& body);
    Json social(const Caller& c, const std::string& route, const Json& body);

    Context& _ctx;
};

Json record_json(const BoardRecord& r);
// A fresh session of the account, as the sign-in routes answer it:
// "token", "user_id", "username", "expires_at", "created".
Json session_json(Context& ctx, const Account& a, bool created);
// The checks every e-mail address passes before it is stored or looked up.
bool valid_email(const std::string& e);

}  // namespace fw::server
