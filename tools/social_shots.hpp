#pragma once
// The friends, leaderboards and daily challenge screens and every page of the
// report and block dialog, for `menu_shots`.

#include <functional>
#include <string>

namespace fw {

class App;

// `shoot` saves the picture of that name (false when it could not);
// `frames` plays that many frames.
bool social_shots(App& app, const std::function<bool(const std::string&)>& shoot,
                  const std::function<void(int)>& frames);

}  // namespace fw
