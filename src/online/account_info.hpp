#pragma once
// AccountInfo: the slice of the account calls that the player's own profile
// card needs: the account's information, a rename, and a direct remote call
// (no loading panel, no error dialog). The App hands the card the account
// facade through this; a test hands it a scripted one.
//
// Every answer is a JSON object; one holding "error" is a failure whose value
// is the text to show. Nothing here shows a dialog of its own.

#include <string>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"

namespace fw {

class AccountInfo {
public:
    virtual ~AccountInfo() = default;
    // "account_info": "display_name", "email", "google", "apple", "cloud_ts"
    // (or "error"). An answer that is not an object counts as an empty one.
    virtual Task<Var> info() = 0;
    // "account_set_name" with "name"; on success the answer's "username" is
    // the name the server kept (it may append a number to a taken name), and
    // the gateway's and the profile's names are updated.
    virtual Task<Var> set_name(std::string name) = 0;
    // Any remote call by id, answered the same way ("profile_get" for other
    // players' cards).
    virtual Task<Var> call_rpc(std::string id, Var payload) = 0;
};

}  // namespace fw
