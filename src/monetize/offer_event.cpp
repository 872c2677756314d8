/*
 * Builds event records stamped with a given or current time; props that are not a dictionary
 * become an empty one, so lookups stay valid.
 */
#include "monetize/offer_event.hpp"

#include <chrono>

namespace fw {

Var OfferEvent::make_at(std::string_view name, double unix_time, const Var& props) {
    return Var::dict({{"name", name}, {"t", unix_time}, {"props", props.is_dict() ? props : Var::dict()}});
}

Var OfferEvent::make(std::string_view name, const Var& props) {
    using namespace std::chrono;
    double now = duration<double>(system_clock::now().time_since_epoch()).count();
    return make_at(name, now, props);
}

}  // namespace fw
