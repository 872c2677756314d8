#pragma once
// A small separable box blur, run twice (close to a Gaussian), for small
// targets such as a spinning wheel's face. It works in premultiplied alpha so
// transparent pixels lend no colour; the size is kept and edges clamp.

#include "engine/render/image.hpp"

namespace fw {

// radius 0 or less leaves the image as it is.
Image blurred(const Image& src, int radius);

}  // namespace fw
