/*
 * Draws the frames behind controls and works out the room they leave inside. The flat box is
 * painted back to front as shadow, centre and border; square boxes use plain rectangles, while
 * rounded ones build an outer and an inner contour with equal point counts and join them with
 * ring. The texture box cuts its picture into nine cells and stretches each over its part of the
 * target.
 */
#include "engine/ui/style_box.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace fw {

double StyleBox::get_margin(Side side) const {
    // A negative content margin means unset and falls back to default_margin; if that is negative
    // too, the margin is 0.
    double m = _content[static_cast<int>(side)];
    if (m < 0.0) m = default_margin(side);
    return m < 0.0 ? 0.0 : m;
}

Vec2 StyleBox::minimum_size() const {
    return {get_margin(Side::LEFT) + get_margin(Side::RIGHT), get_margin(Side::TOP) + get_margin(Side::BOTTOM)};
}

Rect2 StyleBox::content_rect(const Rect2& rect) const {
    double l = get_margin(Side::LEFT), t = get_margin(Side::TOP);
    // A rect smaller than its margins gives a zero size, not a negative one, though the position
    // still moves by the left and top margins.
    Vec2 size{std::max(0.0, rect.size.x - l - get_margin(Side::RIGHT)),
              std::max(0.0, rect.size.y - t - get_margin(Side::BOTTOM))};
    return {rect.position + Vec2{l, t}, size};
}

namespace {

using Radii = std::array<double, 4>;  // TL, TR, BR, BL

// Radii shrunk in proportion so that neighbouring corners never overlap.
Radii fit_radii(Radii r, Vec2 size) {
    // One factor serves all four corners, set by the tightest side. Radii of 30 in a box 40 wide
    // and 100 high give k = 40 / 60, so each becomes 20.
    double k = 1.0;
    auto limit = [&](double a, double b, double span) {
        if (a + b > span && a + b > 0.0) k = std::min(k, span / (a + b));
    };
    limit(r[0], r[1], size.x);
    limit(r[3], r[2], size.x);
    limit(r[0], r[3], size.y);
    limit(r[1], r[2], size.y);
    for (double& v : r) v = std::max(0.0, v * k);
    return r;
}

// detail + 1 points per corner, clockwise from the top-left corner's left end,
// so that two contours of one detail pair up point for point.
std::vector<Vec2> contour(const Rect2& rc, const Radii& r, int detail) {
    std::vector<Vec2> pts;
    pts.reserve(static_cast<size_t>(4 * (detail + 1)));
    const double pi = std::numbers::pi;
    Vec2 centers[4] = {rc.position + Vec2{r[0], r[0]}, Vec2{rc.end().x - r[1], rc.position.y + r[1]},
                       rc.end() - Vec2{r[2], r[2]}, Vec2{rc.position.x + r[3], rc.end().y - r[3]}};
    // y grows downwards, so rising angles run clockwise on screen, and pi is the left end of the
    // top-left arc. detail must be at least 1, as the angle is divided by it; 4 gives 20 points,
    // 22.5 degrees apart within a corner.
    double start[4] = {pi, 1.5 * pi, 0.0, 0.5 * pi};
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i <= detail; ++i) {
            double a = start[c] + 0.5 * pi * i / detail;
            pts.push_back(centers[c] + Vec2{std::cos(a), std::sin(a)} * r[c]);
        }
    }
    return pts;
}

// The contour without repeated points (square corners repeat theirs), for
// filling: polygon fills need a simple outline.
std::vector<Vec2> distinct(const std::vector<Vec2>& pts) {
    std::vector<Vec2> out;
    for (Vec2 p : pts) {
        if (out.empty() || out.back().distance_squared_to(p) > 1e-12) out.push_back(p);
    }
    while (out.size() > 1 && out.front().distance_squared_to(out.back()) <= 1e-12) out.pop_back();
    return out;
}

// Fills the band between two contours with two triangles per segment, wrapping from the last point
// to the first. outer[i] is joined to inner[i], so both need the same count and are passed as
// contour made them, not thinned by distinct.
void ring(DrawList& list, const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, const Color& outer_c,
          const Color& inner_c) {
    std::vector<Vec2> pts;
    std::vector<Color> cols;
    size_t n = outer.size();
    pts.reserve(n * 6);
    cols.reserve(n * 6);
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        pts.insert(pts.end(), {outer[i], outer[j], inner[j], outer[i], inner[j], inner[i]});
        cols.insert(cols.end(), {outer_c, outer_c, inner_c, outer_c, inner_c, inner_c});
    }
    list.triangles(pts, cols);
}

}  // namespace

void StyleBoxFlat::draw(DrawList& list, const Rect2& rect) const {
    if (!rect.has_area()) return;
    bool rounded = std::any_of(_radius.begin(), _radius.end(), [](double r) { return r > 0.0; });
    Radii radii = fit_radii(_radius, rect.size);

    bool shadow = _shadow_color.a > 0.0 && (_shadow_size > 0.0 || _shadow_offset != Vec2{});
    if (shadow) {
        Rect2 sr{rect.position + _shadow_offset, rect.size};
        auto core = contour(sr, radii, _detail);
        list.polygon(distinct(core), _shadow_color);
        if (_shadow_size > 0.0) {
            // The radii grow by the same amount as the rect, so both contours share their corner
            // centres and the fading band is equally wide all round.
            Radii grown = radii;
            for (double& v : grown) v += _shadow_size;
            ring(list, contour(sr.grown(_shadow_size), grown, _detail), core, _shadow_color.with_alpha(0.0),
                 _shadow_color);
        }
    }

    double bl = _border[0], bt = _border[1], br = _border[2], bb = _border[3];
    bool border = _border_color.a > 0.0 && (bl > 0 || bt > 0 || br > 0 || bb > 0);
    Rect2 inner{rect.position + Vec2{bl, bt},
                {std::max(0.0, rect.size.x - bl - br), std::max(0.0, rect.size.y - bt - bb)}};
    // Without a visible border the fill covers the whole rect, even if border widths are set.
    if (!border) inner = rect;

    if (!rounded) {
        if (_draw_center && _bg.a > 0.0 && inner.has_area()) list.rect(inner, _bg);
        if (border) {
            // Four strips; top and bottom span the whole width, the sides fit between.
            if (bt > 0) list.rect({rect.position, {rect.size.x, std::min(bt, rect.size.y)}}, _border_color);
            if (bb > 0) {
                // The top strip is served first: with a height of 10 and both borders 6, the top
                // takes 6, the bottom gets the 4 left, and mid_h is -2, so no sides are drawn.
                double h = std::min(bb, rect.size.y - std::min(bt, rect.size.y));
                if (h > 0) list.rect({{rect.position.x, rect.end().y - h}, {rect.size.x, h}}, _border_color);
            }
            double mid_h = rect.size.y - bt - bb;
            if (mid_h > 0) {
                if (bl > 0)
                    list.rect({{rect.position.x, rect.position.y + bt}, {std::min(bl, rect.size.x), mid_h}},
                              _border_color);
                if (br > 0) {
                    double w = std::min(br, rect.size.x);
                    list.rect({{rect.end().x - w, rect.position.y + bt}, {w, mid_h}}, _border_color);
                }
            }
        }
        return;
    }

    // Each inner corner loses the thicker of its two borders: radius 8 with left 2 and top 4
    // leaves 4, and a border at least as thick as the radius leaves a square corner.
    Radii inner_r{std::max(0.0, radii[0] - std::max(bl, bt)), std::max(0.0, radii[1] - std::max(br, bt)),
                  std::max(0.0, radii[2] - std::max(br, bb)), std::max(0.0, radii[3] - std::max(bl, bb))};
    if (!border) inner_r = radii;
    inner_r = fit_radii(inner_r, inner.size);
    auto inner_pts = contour(inner, inner_r, _detail);
    if (_draw_center && _bg.a > 0.0 && inner.has_area()) list.polygon(distinct(inner_pts), _bg);
    if (border) ring(list, contour(rect, radii, _detail), inner_pts, _border_color, _border_color);
}

void StyleBoxTexture::draw(DrawList& list, const Rect2& rect) const {
    if (!_texture || !rect.has_area()) return;
    Rect2 src = _region.has_area() ? _region : Rect2{{}, _texture->size()};
    double ml = _margin[0], mt = _margin[1], mr = _margin[2], mb = _margin[3];
    // Margins wider than the source or the target shrink together, so the
    // frame's corners never overlap.
    auto fit = [](double& a, double& b, double span) {
        if (a + b > span && a + b > 0.0) {
            double k = span / (a + b);
            a *= k;
            b *= k;
        }
    };
    double sl = ml, sr = mr, st = mt, sb = mb;
    fit(sl, sr, src.size.x);
    fit(st, sb, src.size.y);
    // The target starts from the fitted source margins, so corners keep their pixel size while
    // there is room. Margins of 16 in a target 24 wide shrink by 24 / 32 to 12 each; the source
    // cut stays at 16, so the corners are scaled down.
    double dl = sl, dr = sr, dt = st, db = sb;
    fit(dl, dr, rect.size.x);
    fit(dt, db, rect.size.y);

    double sx[4] = {src.position.x, src.position.x + sl, src.end().x - sr, src.end().x};
    double sy[4] = {src.position.y, src.position.y + st, src.end().y - sb, src.end().y};
    double dx[4] = {rect.position.x, rect.position.x + dl, rect.end().x - dr, rect.end().x};
    double dy[4] = {rect.position.y, rect.position.y + dt, rect.end().y - db, rect.end().y};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !_draw_center) continue;
            Rect2 d{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            Rect2 s{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            // Margins that are 0 or use up the whole span leave empty cells, which are skipped.
            if (!d.has_area() || !s.has_area()) continue;
            list.texture_rect(_texture, d, s, _modulate);
        }
    }
}

}  // namespace fw
