#pragma once
// Looking into a built screen as the player sees it: the texts of its labels
// and its controls by name.

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"

namespace fw::test {

inline void walk_nodes(Node& n, const std::function<void(Node&)>& fn) {
    fn(n);
    for (size_t i = 0; i < n.get_child_count(); ++i) walk_nodes(*n.get_child(i), fn);
}

// Every label's text under n, in tree order.
inline std::vector<std::string> label_texts(Node& n) {
    std::vector<std::string> out;
    walk_nodes(n, [&](Node& c) {
        if (auto* l = dynamic_cast<Label*>(&c)) out.push_back(l->text());
    });
    return out;
}

inline bool shows_text(Node& n, std::string_view text) {
    const std::vector<std::string> all = label_texts(n);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Every button under n, in tree order.
inline std::vector<Button*> buttons_in(Node& n) {
    std::vector<Button*> out;
    walk_nodes(n, [&](Node& c) {
        if (auto* b = dynamic_cast<Button*>(&c)) out.push_back(b);
    });
    return out;
}

template <class T>
T* named(Node& n, std::string_view name) {
    return dynamic_cast<T*>(n.find_child(name));
}

}  // namespace fw::test
