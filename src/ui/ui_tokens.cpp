/*
 * Reads the reduced-motion switch from the settings store and turns fade lengths to zero under it.
 */
#include "ui/ui_tokens.hpp"

#include "core/settings.hpp"

namespace fw {

bool UiTokens::reduced() const {
    const Var v = _settings.get_value("reduced_motion", Var(false));
    return v.as_bool(false);
}

double UiTokens::dur(double seconds) const {
    return reduced() ? 0.0 : seconds;
}

}  // namespace fw
