/*
 * Gives monotonic milliseconds from an arbitrary start, unless an injected clock replaces them.
 */
#include "ui/run_ui_services.hpp"

#include <chrono>

namespace fw {

int64_t RunUiServices::msec() const {
    if (msec_clock) return msec_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace fw
