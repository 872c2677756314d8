#pragma once
// Canvas: gathers the drawing of a scene tree into a sorted frame and hands it
// to a renderer.
//
// Layers are drawn in depth order (the world canvas is layer 0; equal depths
// keep tree order). Inside a layer, items are sorted by their effective z
// (stable, so tree order breaks ties; items shown behind their parent come
// before it). The world canvas moves with the current camera and is
// multiplied by the world colour; CanvasLayers keep their own transform
// unless they follow the viewport.

#include <cstdint>
#include <vector>

#include "engine/render/renderer.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

struct CanvasDraw {
    const CanvasItem* item = nullptr;
    DrawState state;
    int z = 0;
    uint32_t seq = 0;  // recording order within the layer
};

struct CanvasLayerFrame {
    int layer = 0;
    bool world = false;     // moves with the camera and takes the world colour
    Transform2D transform;  // layer coordinates to screen
    std::vector<CanvasDraw> draws;
};

class Canvas {
public:
    explicit Canvas(Vec2 viewport_size = {640.0, 360.0}) : _viewport(viewport_size) {}

    Vec2 viewport_size() const { return _viewport; }
    void set_viewport_size(Vec2 size) { _viewport = size; }

    // The colour multiplier over the whole world canvas (layer 0 and layers
    // that follow the viewport), for dusk, storms and the like.
    const Color& world_modulate() const { return _world_modulate; }
    void set_world_modulate(const Color& c) { _world_modulate = c; }

    // The current camera of the tree under root, or null.
    static Camera2D* find_current_camera(Node& root);

    // Runs pending redraws and sorts the frame. Items without commands are
    // left out. The frame holds borrows valid until the tree changes.
    const std::vector<CanvasLayerFrame>& build(Node& root);
    const std::vector<CanvasLayerFrame>& frame() const { return _layers; }

    // Hands the built frame to the renderer (between its begin and end):
    // first the items' own render targets, then the layers.
    void submit(Renderer& renderer) const;
    // The items drawn this frame whose own target is painted in this frame.
    const std::vector<const CanvasItem*>& target_items() const { return _targets; }
    // build + begin_frame + submit + end_frame.
    void draw(Node& root, Renderer& renderer, const Color& clear = Color::BLACK);

private:
    struct Inherited {
        Transform2D xf;
        Color modulate = Color::WHITE;
        const Material* material = nullptr;
        int z = 0;
        std::optional<Rect2> clip;  // output pixels, from the clipping ancestors
    };
    enum class Pass { ALL, BEHIND, FRONT };
    void visit_children(Node& node, const Inherited& in, size_t layer, Pass pass);
    void visit_item(CanvasItem& item, const Inherited& in, size_t layer);
    size_t add_layer(int depth, bool world, const Transform2D& xf);

    Vec2 _viewport;
    Color _world_modulate = Color::WHITE;
    std::vector<CanvasLayerFrame> _layers;
    std::vector<const CanvasItem*> _targets;
    std::vector<std::vector<CanvasDraw>> _spare;  // emptied draw lists, buffers kept
    Transform2D _camera_xf;
};

}  // namespace fw
