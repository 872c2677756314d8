#pragma once
// LobbyBackdrop: the home screen's night scene, three packaged images drawn
// back to front at twice their pixel size around the window centre. Each
// sways slowly sideways and shifts a little against the pointer, the far
// layers least.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"

namespace fw {

class TextureCache;

class LobbyBackdrop : public Control {
public:
    struct Layer {
        const char* path;
        double depth;
    };
    static const std::vector<Layer>& LAYERS();

    // `textures` may be null (no layers then); it must outlive the backdrop.
    explicit LobbyBackdrop(TextureCache* textures);

    // Where a layer of `depth` sits, t seconds after the backdrop was made,
    // with the pointer at `mouse` in a window of `window` pixels: each
    // coordinate snapped to the nearest even whole number. A window without
    // a size (minimised) takes the pointer as centred.
    static Vec2 layer_offset(double t, Vec2 mouse, Vec2 window, double depth);

    // The pointer moved to a window position.
    void set_pointer(Vec2 p) {
        _pointer = p;
        _pointer_known = true;
    }
    size_t layer_count() const { return _layers.size(); }

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    struct Shown {
        TextureRef tex;
        double depth;
    };
    std::vector<Shown> _layers;
    double _t = 0.0;
    Vec2 _pointer;
    bool _pointer_known = false;
};

}  // namespace fw
