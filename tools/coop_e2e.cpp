#include "app/app.hpp"
#include "tools/tool.hpp"
namespace fw {
int tool_coop_e2e(App&, const ToolArgs&) { return 1; }
}  // namespace fw
