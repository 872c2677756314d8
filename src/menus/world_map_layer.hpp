#pragma once
// WorldMapLayer: where Modes shows the world map when the router could not
// (a name such as "mode_select" without a screen of its own): a drawing
// layer at order 20 above the screens, made one frame after the navigation
// when no world map screen is shown, and removed by the next navigation.

#include "engine/scene/canvas_item.hpp"
#include "menus/menu_services.hpp"

namespace fw {

class WorldMapLayerHost : public Node {
public:
    // `services` must outlive the host.
    explicit WorldMapLayerHost(MenuServices& services);

    void remove();
    // Arms the check that runs on the next frame.
    void show_soon();
    // The layer shown now (a borrow), null when none.
    CanvasLayer* layer() const { return _layer.get(); }

protected:
    void _process(double dt) override;

private:
    MenuServices& _s;
    WeakRef<CanvasLayer> _layer;
    bool _armed = false;
};

}  // namespace fw
