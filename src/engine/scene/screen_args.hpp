#pragma once
// ScreenArgs: a screen that reads the arguments of the navigation that opened
// it. The router sets `args` before the screen enters the tree, so its setup
// already sees them; it is the navigation's own record, not a copy.

#include "engine/data/var.hpp"

namespace fw {

class ScreenArgs {
public:
    virtual ~ScreenArgs() = default;
    Var args = Var::dict();
};

}  // namespace fw
