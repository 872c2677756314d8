#pragma once
// The frame of a layer that stands over the whole game (the update gate, the
// age prompt): an opaque backdrop that takes every press, so nothing below
// can be used, and a centred column for the layer's own controls.

#include <memory>
#include <string>

#include "engine/ui/containers.hpp"
#include "engine/ui/control.hpp"

namespace fw {

class UiKit;

struct BlockingFrame {
    std::unique_ptr<Control> root;  // goes into the layer
    VBoxContainer* column = nullptr;
};

BlockingFrame blocking_frame(const UiKit& kit, const std::string& name, double column_width, int separation);

}  // namespace fw
