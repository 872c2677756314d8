#pragma once
// The danger tier of an enemy or boss definition, as the camera rig and the
// off-screen arrows see it: the record's own `tier` ("miniboss" for a boss
// record such as a moth queen that fights as a miniboss), "boss" for a boss
// record without one, "normal" for anything unknown.

#include <string>
#include <string_view>

namespace fw {

class Data;

std::string spectacle_tier_of(const Data* data, std::string_view def_id);

}  // namespace fw
