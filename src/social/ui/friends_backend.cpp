/*
 * Passes each call straight on to the social service and keeps no state of its own; the invites
 * come back by reference, so what a screen changes there changes the service's own list.
 */
#include "social/ui/friends_backend.hpp"

#include "social/social.hpp"

namespace fw {

Task<std::string> SocialFriends::invite_code() {
    return _social.invite_code();
}

Task<Var> SocialFriends::redeem_code(std::string code) {
    return _social.redeem_code(std::move(code));
}

Task<Var> SocialFriends::friends() {
    return _social.friends();
}

Task<bool> SocialFriends::add_friend(std::string username) {
    return _social.add_friend(std::move(username));
}

Task<bool> SocialFriends::invite_friend(std::string user_id) {
    return _social.invite_friend(std::move(user_id));
}

Var& SocialFriends::invites() {
    return _social.invites;
}

}  // namespace fw
