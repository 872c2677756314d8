#pragma once
// The argument and cropping rules of the effect capture tool.

#include <string>

#include "engine/core/vec2.hpp"
#include "engine/render/pixel_rect.hpp"
#include "tools/tool.hpp"

namespace fw {

class DefMap;

// "mode=NAME", else the last bare word, else "heroes".
std::string vfx_capture_mode(const ToolArgs& args);
// A w x h region centred on `centre`, clipped to an image of that size.
PixelRect vfx_capture_crop(int image_w, int image_h, Vec2 centre, int w, int h);
// The chest whose light column the capture shows: the last kind of rarity
// "epic" or "legendary" in catalogue order, else the first kind, else ""
// (drawn as a common one).
std::string vfx_capture_chest(const DefMap& containers);

}  // namespace fw
