#pragma once
// The one rule set of hero skins, read by the hero and by the hero kit
// service: the four-colour palettes, the palettes that have drawn sprites,
// and which skins a profile owns.

#include <optional>
#include <string>
#include <string_view>

#include "engine/data/var.hpp"
#include "engine/render/material.hpp"

namespace fw {

class Meta;

namespace skin_rules {

// The four colours ("c0" darkest to "c3" lightest) of a palette; none for a
// name that is not one.
std::optional<Palette> palette(std::string_view name);
// The file suffix of a palette with drawn skin sprites ("golden" -> "gold"),
// or empty.
std::string_view sprite_suffix(std::string_view palette);
// Bought skins (the profile's "skins"), then by the unlock type: "default"
// (also when absent) and unknown types are owned, "level" by the hero's
// level (not owned without `meta`), "gold" and "gems" only once bought.
bool owned(const Var& profile, const Meta* meta, std::string_view hero_id, const Var& skin);

}  // namespace skin_rules
}  // namespace fw
