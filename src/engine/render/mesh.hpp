#pragma once
// Mesh: triangles ready for a backend. tessellate() turns one draw command
// into triangles in output coordinates; every backend shares it, so a circle
// or a thick line looks the same wherever it is drawn.

#include <cstdint>
#include <vector>

#include "engine/render/draw_list.hpp"

namespace fw {

struct MeshVertex {
    Vec2 pos;
    Color color;
    Vec2 uv;  // 0..1 over the texture
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;  // three per triangle

    void clear() {
        vertices.clear();
        indices.clear();
    }
    bool empty() const { return indices.empty(); }
    size_t triangle_count() const { return indices.size() / 3; }
};

// Appends the triangles of cmd under xf (the item's transform; the command's
// own transform is applied first), colours times modulate. Ops that are not
// drawn as triangles append nothing.
void tessellate(const DrawList& list, const DrawCommand& cmd, const Transform2D& xf, const Color& modulate, Mesh& out);

// Points of a circle of that radius, enough for a smooth outline at the scale
// it is drawn at.
int circle_segments(double radius_on_screen);

// Ear clipping of a simple polygon: indices into points, three per triangle.
// Either winding; degenerate input gives fewer triangles, never a crash.
std::vector<int> triangulate_polygon(const std::vector<Vec2>& points);

}  // namespace fw
