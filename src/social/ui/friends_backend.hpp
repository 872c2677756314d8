#pragma once
// FriendsBackend: the part of the social service the friends screens use:
// the friend code, redeeming one, the friend list, friend requests, co-op
// invites out and the invites received. The App hands the screens the social
// service through SocialFriends; a test hands them a scripted one.

#include <string>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Social;

class FriendsBackend {
public:
    virtual ~FriendsBackend() = default;
    // The player's friend code, "" when none came.
    virtual Task<std::string> invite_code() = 0;
    // The new friend's record, or an empty one.
    virtual Task<Var> redeem_code(std::string code) = 0;
    // {"user_id", "name", "online", "state"} records; empty on failure.
    virtual Task<Var> friends() = 0;
    // A friend request by user name (accepting theirs when they asked first).
    virtual Task<bool> add_friend(std::string username) = 0;
    // Invites a friend into the current room, making one when needed.
    virtual Task<bool> invite_friend(std::string user_id) = 0;
    // Received co-op invites {"code", "from"}, oldest first; the friends
    // screen takes an invite out when the player joins it.
    virtual Var& invites() = 0;
};

// The social service as the friends screens see it; it must outlive this.
class SocialFriends final : public FriendsBackend {
public:
    explicit SocialFriends(Social& social) : _social(social) {}
    Task<std::string> invite_code() override;
    Task<Var> redeem_code(std::string code) override;
    Task<Var> friends() override;
    Task<bool> add_friend(std::string username) override;
    Task<bool> invite_friend(std::string user_id) override;
    Var& invites() override;

private:
    Social& _social;
};

}  // namespace fw
