#pragma once
// The layout containers.
//
// Theme items (type in brackets, constants unless said):
//   [BoxContainer / VBoxContainer / HBoxContainer] separation
//   [GridContainer] h_separation, v_separation
//   [MarginContainer] margin_left, margin_top, margin_right, margin_bottom
//   [FlowContainer / HFlowContainer] h_separation, v_separation
//   [PanelContainer] stylebox panel

#include <string>

#include "engine/ui/container.hpp"

namespace fw {

// Where a box puts its children along its axis when none of them expands.
enum class BoxAlignment : uint8_t { BEGIN, CENTER, END };

// Children in a row or column, each at least its minimum size; the room left
// goes to the children that expand along the axis, by their stretch ratios
// (a child whose share would be under its minimum keeps its minimum and the
// rest share again).
class BoxContainer : public Container {
public:
    explicit BoxContainer(bool vertical, std::string name = "BoxContainer");

    bool vertical() const { return _vertical; }
    BoxAlignment alignment() const { return _align; }
    void set_alignment(BoxAlignment a);

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override;
    void _sort_children() override;

private:
    bool _vertical;
    BoxAlignment _align = BoxAlignment::BEGIN;
};

class VBoxContainer : public BoxContainer {
public:
    explicit VBoxContainer(std::string name = "VBoxContainer") : BoxContainer(true, std::move(name)) {}
};

class HBoxContainer : public BoxContainer {
public:
    explicit HBoxContainer(std::string name = "HBoxContainer") : BoxContainer(false, std::move(name)) {}
};

// Children row by row in `columns` columns. A column is as wide as its widest
// child, a row as high as its highest; columns holding a horizontally
// expanding child (rows with a vertically expanding one) share the room left.
class GridContainer : public Container {
public:
    explicit GridContainer(int columns = 1, std::string name = "GridContainer");

    int columns() const { return _columns; }
    void set_columns(int columns);

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"GridContainer"}; }
    void _sort_children() override;

private:
    struct Tracks;
    Tracks measure() const;
    int _columns;
};

// Every child inside the rectangle less the four margin constants.
class MarginContainer : public Container {
public:
    explicit MarginContainer(std::string name = "MarginContainer");

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"MarginContainer"}; }
    void _sort_children() override;
};

// Every child at its minimum size, centred (or its centre on the top-left
// corner with use_top_left).
class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = "CenterContainer");

    bool use_top_left() const { return _top_left; }
    void set_use_top_left(bool on);

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"CenterContainer"}; }
    void _sort_children() override;

private:
    bool _top_left = false;
};

// A frame (stylebox "panel") with every child in its content rectangle.
class PanelContainer : public Container {
public:
    explicit PanelContainer(std::string name = "PanelContainer");

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"PanelContainer"}; }
    void _sort_children() override;
    void _draw(DrawList& list) override;
};

// A row that wraps: children left to right, a new line when the next one
// would pass the right edge. Lines are as high as their highest child; the
// room left in a line goes to its horizontally expanding children, else the
// line is aligned. Like a wrapped label, its minimum height follows its width.
class FlowContainer : public Container {
public:
    explicit FlowContainer(std::string name = "FlowContainer");

    BoxAlignment alignment() const { return _align; }
    void set_alignment(BoxAlignment a);
    // Lines of the last layout.
    int line_count() const { return _lines; }

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"HFlowContainer", "FlowContainer"}; }
    void _sort_children() override;

private:
    // Lays out at width; places the children when `place` is set. Returns the height.
    double flow(double width, bool place) const;
    BoxAlignment _align = BoxAlignment::BEGIN;
    mutable int _lines = 0;
};

class HFlowContainer : public FlowContainer {
public:
    explicit HFlowContainer(std::string name = "HFlowContainer") : FlowContainer(std::move(name)) {}
};

}  // namespace fw
