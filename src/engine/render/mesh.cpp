/*
 * Turns draw commands into coloured triangles appended to a Mesh. tessellate() combines the
 * transforms and the colours once, then branches on the op and hands the shape to the helpers
 * above it. Points are transformed as they are stored, so line widths and radii given in local
 * units scale with the item. Indices count from the vertices already present, which lets one mesh
 * gather many commands.
 */
#include "engine/render/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace fw {

namespace {

int add_vertex(Mesh& m, Vec2 p, const Color& c, Vec2 uv = {}) {
    m.vertices.push_back({p, c, uv});
    return static_cast<int>(m.vertices.size()) - 1;
}

void add_tri(Mesh& m, int a, int b, int c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

// A quad of four points in order (a, b, c, d around the edge).
void add_quad(Mesh& m, Vec2 a, Vec2 b, Vec2 c, Vec2 d, const Color& ca, const Color& cb, const Color& cc,
              const Color& cd, Vec2 ua = {}, Vec2 ub = {}, Vec2 uc = {}, Vec2 ud = {}) {
    // The four vertices are stored in a row from i, and both triangles share the diagonal from a
    // to c. stroke() depends on this order to find the corners of a segment.
    int i = add_vertex(m, a, ca, ua);
    add_vertex(m, b, cb, ub);
    add_vertex(m, c, cc, uc);
    add_vertex(m, d, cd, ud);
    add_tri(m, i, i + 1, i + 2);
    add_tri(m, i, i + 2, i + 3);
}

void rect_quad(Mesh& m, const Transform2D& xf, const Rect2& r, const Color& c) {
    Vec2 p = r.position, e = r.end();
    add_quad(m, xf.xform(p), xf.xform({e.x, p.y}), xf.xform(e), xf.xform({p.x, e.y}), c, c, c, c);
}

// uv0 belongs to the corner at dst.position and uv1 to the opposite one, so passing them with x
// exchanged mirrors the picture.
void textured_quad(Mesh& m, const Transform2D& xf, const Rect2& dst, Vec2 uv0, Vec2 uv1, const Color& c) {
    Vec2 p = dst.position, e = dst.end();
    add_quad(m, xf.xform(p), xf.xform({e.x, p.y}), xf.xform(e), xf.xform({p.x, e.y}), c, c, c, c, uv0, {uv1.x, uv0.y},
             uv1, {uv0.x, uv1.y});
}

// Thick line strip in list coordinates: one quad per segment, with a bevel
// triangle pair at each interior joint so turns show no notch.
void stroke(Mesh& m, const Transform2D& xf, std::span<const Vec2> pts, std::span<const Color> cols, const Color& tint,
            double width, bool closed) {
    size_t n = pts.size();
    if (n < 2) return;
    // Widths below 1 are drawn as 1, measured before xf scales them.
    double hw = std::max(width, 1.0) * 0.5;
    // When cols is not empty it needs one colour for each point.
    auto col = [&](size_t i) { return cols.empty() ? tint : cols[i % n] * tint; };
    size_t segs = closed ? n : n - 1;
    // These hold vertex indices, with -1 meaning that no segment has been drawn yet.
    int prev_l = -1, prev_r = -1;
    int first_l = -1, first_r = -1;
    for (size_t s = 0; s < segs; ++s) {
        size_t i = s, j = (s + 1) % n;
        Vec2 a = pts[i], b = pts[j];
        Vec2 d = (b - a).normalized();
        // A segment without a direction, such as one between repeated points, is skipped. prev_l
        // and prev_r stay as they are, so the next segment joins the last one drawn.
        if (d == Vec2{}) continue;
        // The direction turned a quarter and scaled to half the width: for (1, 0) and a width of 4
        // it is (0, 2).
        Vec2 nrm{-d.y * hw, d.x * hw};
        Color ca = col(i), cb = col(j);
        int base = static_cast<int>(m.vertices.size());
        add_quad(m, xf.xform(a + nrm), xf.xform(b + nrm), xf.xform(b - nrm), xf.xform(a - nrm), ca, cb, cb, ca);
        if (prev_l >= 0) {
            // Joint at a: previous segment ended at prev_l / prev_r.
            int centre = add_vertex(m, xf.xform(a), ca);
            // Both sides get a triangle because the turn may open the gap on either one. base and
            // base + 3 are the start corners of the new segment.
            add_tri(m, centre, prev_l, base);
            add_tri(m, centre, prev_r, base + 3);
        } else {
            first_l = base;
            first_r = base + 3;
        }
        // By the order in add_quad(), base + 1 and base + 2 are the two corners at b, where the
        // next segment starts.
        prev_l = base + 1;
        prev_r = base + 2;
    }
    // The last segment of a closed line ends at the first point, so this joint links it to the
    // corners saved from the first drawn segment.
    if (closed && prev_l >= 0 && first_l >= 0) {
        int centre = add_vertex(m, xf.xform(pts[0]), col(0));
        add_tri(m, centre, prev_l, first_l);
        add_tri(m, centre, prev_r, first_r);
    }
}

// One run of a tiled axis: destination [a, b) showing texture coordinates
// [u0, u1). A run that starts or ends inside a texel shows that one texel
// whole, so no renderer has to sample a fraction of a texel at a clipped edge.
struct Span {
    double a, b, u0, u1;
};

// Cuts [lo, hi) at the tile borders counted from origin. With 16-texel tiles of size 16, origin 0
// and the range 4 to 40, the runs are 4 to 16, 16 to 32 and 32 to 40, showing 0.25 to 1, 0 to 1
// and 0 to 0.5.
void tile_spans(double lo, double hi, double origin, double tile, int texels, std::vector<Span>& out) {
    // A tile of size 0 would never advance the loop below.
    if (tile <= 0.0 || texels <= 0 || hi <= lo) return;
    double ts = tile / texels;  // one texel in destination units
    // floor() finds the tile at or before lo on the negative side too: lo -5 with origin 0 and
    // tile 16 gives -1, so the first tile starts at -16.
    double k = std::floor((lo - origin) / tile);
    for (double t0 = origin + k * tile; t0 < hi; t0 += tile) {
        double c0 = std::max(lo, t0), c1 = std::min(hi, t0 + tile);
        if (c1 <= c0) continue;
        double f0 = (c0 - t0) / ts, f1 = (c1 - t0) / ts;  // texel positions in this tile
        // The whole texels inside the run. The 1e-9 lets a start a hair above a texel border, or
        // an end a hair below one, count as lying on it.
        double w0 = std::ceil(f0 - 1e-9), w1 = std::floor(f1 + 1e-9);
        if (w1 < w0) {  // inside one texel
            double tx = std::floor(f0);
            out.push_back({c0, c1, tx / texels, (tx + 1) / texels});
            continue;
        }
        // Up to three runs: a cut first texel, the whole ones, a cut last one. Texel positions 1.5
        // to 3.25 give 1.5 to 2 showing texel 1, 2 to 3 showing texel 2, and 3 to 3.25 showing
        // texel 3.
        if (w0 > f0) out.push_back({c0, t0 + w0 * ts, (w0 - 1) / texels, w0 / texels});
        if (w1 > w0) out.push_back({t0 + w0 * ts, t0 + w1 * ts, w0 / texels, w1 / texels});
        if (f1 > w1) out.push_back({t0 + w1 * ts, c1, w1 / texels, (w1 + 1) / texels});
    }
}

// Twice the signed area of the triangle o, a, b; positive for (0, 0), (1, 0), (0, 1), and 0 when
// the points lie on one line.
double cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Works for either winding, and a point on an edge counts as inside.
bool inside_tri(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

}  // namespace

int circle_segments(double radius_on_screen) {
    // A radius of 5 gets the minimum of 12, a radius of 20 gets 30, and from 64 upwards it stays
    // at 96.
    return std::clamp(static_cast<int>(std::ceil(radius_on_screen * 1.5)), 12, 96);
}

std::vector<int> triangulate_polygon(const std::vector<Vec2>& pts) {
    std::vector<int> out;
    int n = static_cast<int>(pts.size());
    if (n < 3) return out;
    double area = 0.0;
    for (int i = 0; i < n; ++i) area += cross({}, pts[i], pts[(i + 1) % n]);
    std::vector<int> idx(n);
    // The sum above is twice the signed area, and its sign tells the winding. Listing the points
    // backwards when it is negative makes convex corners come out positive in the test below,
    // while the values still index pts.
    for (int i = 0; i < n; ++i) idx[i] = area >= 0 ? i : n - 1 - i;  // counter-clockwise in math terms
    int guard = 0;
    while (idx.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        int m = static_cast<int>(idx.size());
        for (int k = 0; k < m; ++k) {
            int a = idx[(k + m - 1) % m], b = idx[k], c = idx[(k + 1) % m];
            if (cross(pts[a], pts[b], pts[c]) <= 0) continue;  // reflex or flat
            bool ear = true;
            for (int q : idx) {
                // Corners are recognised by index, not position, so another point at the same spot
                // as a corner still blocks the ear.
                if (q == a || q == b || q == c) continue;
                if (inside_tri(pts[q], pts[a], pts[b], pts[c])) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            out.insert(out.end(), {a, b, c});
            // Removing b changes the corners on both sides of it, so the search starts again from
            // the front. When all ears are found, n points give n - 2 triangles.
            idx.erase(idx.begin() + k);
            clipped = true;
            break;
        }
        if (!clipped) break;  // self-intersecting or degenerate: draw what we have
    }
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

void tessellate(const DrawList& list, const DrawCommand& cmd, const Transform2D& item_xf, const Color& modulate,
                Mesh& out) {
    Transform2D xf = item_xf * cmd.transform;
    Color tint = cmd.color * modulate;
    auto pts = list.points(cmd);
    auto cols = list.colors(cmd);
    switch (cmd.op) {
        case DrawOp::RECT:
            rect_quad(out, xf, cmd.rect, tint);
            break;
        case DrawOp::RECT_OUTLINE: {
            // The outline is centred on the rectangle's edge. For a 10 x 10 rectangle at the
            // origin with width 2, the top bar covers x -1 to 11 and y -1 to 1, and the side bars
            // run from y 1 to 9 between the bars, so translucent corners are not drawn twice.
            double w = std::max(cmd.width, 1.0), h = w * 0.5;
            Vec2 p = cmd.rect.position, e = cmd.rect.end();
            rect_quad(out, xf, {p.x - h, p.y - h, e.x - p.x + w, w}, tint);  // top
            rect_quad(out, xf, {p.x - h, e.y - h, e.x - p.x + w, w}, tint);  // bottom
            rect_quad(out, xf, {p.x - h, p.y + h, w, e.y - p.y - w}, tint);  // left
            rect_quad(out, xf, {e.x - h, p.y + h, w, e.y - p.y - w}, tint);  // right
            break;
        }
        case DrawOp::CIRCLE: {
            // A circle keeps its centre in rect.position and its radius in rect.size.x.
            Vec2 c = cmd.rect.position;
            double r = cmd.rect.size.x;
            if (r <= 0.0) break;
            // The larger axis scale decides, so a stretched circle gets enough segments along its
            // long side; abs() covers mirrored transforms.
            double scale = std::max(std::abs(xf.get_scale().x), std::abs(xf.get_scale().y));
            int segs = circle_segments(r * scale);
            int centre = add_vertex(out, xf.xform(c), tint);
            for (int i = 0; i < segs; ++i) {
                add_vertex(out, xf.xform(c + Vec2::from_angle(2.0 * std::numbers::pi * i / segs) * r), tint);
            }
            // A fan around the centre; the modulo ties the last triangle back to the first rim
            // vertex.
            for (int i = 0; i < segs; ++i) add_tri(out, centre, centre + 1 + i, centre + 1 + (i + 1) % segs);
            break;
        }
        case DrawOp::POLYLINE:
            stroke(out, xf, pts, cols, tint, cmd.width, cmd.closed);
            break;
        case DrawOp::POLYGON: {
            // The triangles are found in local coordinates and index the polygon's own points, so
            // base must be added to each index before it fits the mesh.
            std::vector<Vec2> local(pts.begin(), pts.end());
            std::vector<int> tris = triangulate_polygon(local);
            int base = static_cast<int>(out.vertices.size());
            for (size_t i = 0; i < local.size(); ++i) {
                add_vertex(out, xf.xform(local[i]), cols.empty() ? tint : cols[i] * tint);
            }
            for (int t : tris) out.indices.push_back(base + t);
            break;
        }
        case DrawOp::TRIANGLES: {
            // Every three points in a row form one triangle, with no vertices shared.
            int base = static_cast<int>(out.vertices.size());
            for (size_t i = 0; i < pts.size(); ++i) {
                add_vertex(out, xf.xform(pts[i]), cols.empty() ? tint : cols[i] * tint);
                out.indices.push_back(base + static_cast<int>(i));
            }
            break;
        }
        case DrawOp::TEXTURE_RECT: {
            if (!cmd.texture || cmd.texture->width() == 0 || cmd.texture->height() == 0) break;
            Vec2 ts = cmd.texture->size();
            // A source without area means the whole texture. In a texture 64 wide, a source at x
            // 16 with width 16 spans 0.25 to 0.5.
            Rect2 src = cmd.src.has_area() ? cmd.src : Rect2{{}, ts};
            Vec2 uv0{src.position.x / ts.x, src.position.y / ts.y};
            Vec2 uv1{src.end().x / ts.x, src.end().y / ts.y};
            if (cmd.flip_h) std::swap(uv0.x, uv1.x);
            textured_quad(out, xf, cmd.rect, uv0, uv1, tint);
            break;
        }
        case DrawOp::TEXTURE_TILED: {
            if (!cmd.texture || cmd.texture->width() == 0 || !cmd.rect.has_area()) break;
            // Both tile sides must be positive, or the texture's own size is used for both.
            Vec2 tile = cmd.tile_size.x > 0.0 && cmd.tile_size.y > 0.0 ? cmd.tile_size : cmd.texture->size();
            const Rect2& area = cmd.rect;
            // The axes are cut separately and each pair of runs becomes one quad, so 3 by 2 runs
            // give 6. Tiles start from grid_origin rather than the area's corner, so areas with
            // the same origin and tile size line up.
            std::vector<Span> xs, ys;
            tile_spans(area.position.x, area.end().x, cmd.grid_origin.x, tile.x, cmd.texture->width(), xs);
            tile_spans(area.position.y, area.end().y, cmd.grid_origin.y, tile.y, cmd.texture->height(), ys);
            for (const Span& sy : ys) {
                for (const Span& sx : xs) {
                    textured_quad(out, xf, {sx.a, sy.a, sx.b - sx.a, sy.b - sy.a}, {sx.u0, sy.u0}, {sx.u1, sy.u1},
                                  tint);
                }
            }
            break;
        }
    }
}

}  // namespace fw
