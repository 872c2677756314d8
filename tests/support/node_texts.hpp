#pragma once
// What a built screen shows: every node under a root in tree order, and the
// texts of its labels and buttons.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/node.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"

namespace fw::test {

inline void walk(Node& n, const std::function<void(Node&)>& fn) {
    fn(n);
    for (size_t i = 0; i < n.get_child_count(); ++i) walk(*n.get_child(i), fn);
}

inline std::vector<std::string> texts(Node& n) {
    std::vector<std::string> out;
    walk(n, [&](Node& c) {
        if (auto* l = dynamic_cast<Label*>(&c)) out.push_back(l->text());
        if (auto* b = dynamic_cast<Button*>(&c)) out.push_back(b->text());
    });
    return out;
}

inline bool shows(Node& n, const std::string& text) {
    const auto all = texts(n);
    return std::find(all.begin(), all.end(), text) != all.end();
}

}  // namespace fw::test
