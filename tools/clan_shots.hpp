#pragma once
// The clan screen's find view and its four tabs, with sample clans, for
// `menu_shots`.

#include <functional>
#include <string>

namespace fw {

class App;

// `shoot` saves the picture of that name (false when it could not);
// `frames` plays that many frames.
bool clan_shots(App& app, const std::function<bool(const std::string&)>& shoot, const std::function<void(int)>& frames);

}  // namespace fw
