#pragma once
// The start-up services of ProgressionStack and the ones above them that
// fixtures of the upper folders need: adverts and modes.

#include <memory>

#include "engine/text/translations.hpp"
#include "modes/modes.hpp"
#include "monetize/ads.hpp"
#include "online/online.hpp"
#include "online/remote_flags.hpp"
#include "support/progression_stack.hpp"

namespace fw::test {

class ServiceStack : public ProgressionStack {
public:
    ~ServiceStack() override { ServiceStack::shut_down(); }

    // Adverts; they need only the events and the remote flags.
    void boot_ads(Events& events, const RemoteFlags& flags, Ads::Options options) {
        ads = std::make_unique<Ads>(events, flags, std::move(options));
    }

    // The modes service over the booted progression; `setup` reads its data.
    void boot_modes(const Start& s, Online& online, Translations& translations, bool setup = true) {
        modes = std::make_unique<Modes>(s.events, *data, *save, *game, *meta, online, translations, s.files, ads.get(),
                                        s.clock);
        if (setup) modes->setup();
    }

    void shut_down() override {
        modes.reset();
        ads.reset();
        ProgressionStack::shut_down();
    }

    std::unique_ptr<Ads> ads;
    std::unique_ptr<Modes> modes;
};

}  // namespace fw::test
