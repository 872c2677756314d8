#pragma once
// CosmeticMenus: what the menu screens of this folder ask of the cosmetics
// layer above them, the run's drop card and the wardrobe.

namespace fw {

class Control;
class Node;

class CosmeticMenus {
public:
    virtual ~CosmeticMenus() = default;
    // The run's cosmetic drop card on the parent (nothing without drops).
    virtual void add_drop_card(Control* parent) = 0;
    // Opens the wardrobe over the parent.
    virtual void open_wardrobe(Node& parent) = 0;
};

}  // namespace fw
