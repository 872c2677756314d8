#pragma once
// OfferEvent: the words shared by advertising, offer targeting and the
// analytics stream, and the event record they exchange:
//   {"name": event name, "t": Unix seconds with fraction, "props": record}

#include <string_view>

#include "engine/data/var.hpp"

namespace fw {

struct OfferEvent {
    // Event names.
    static constexpr const char* SESSION_START = "session_start";
    static constexpr const char* SESSION_END = "session_end";
    static constexpr const char* RUN_START = "run_start";
    static constexpr const char* RUN_END = "run_end";
    static constexpr const char* DEATH_NEAR_RECORD = "death_near_record";
    static constexpr const char* AD_PROMPT_SHOWN = "ad_prompt_shown";
    static constexpr const char* AD_WATCHED = "ad_watched";
    static constexpr const char* AD_SKIPPED = "ad_skipped";
    static constexpr const char* INTERSTITIAL_SHOWN = "interstitial_shown";
    static constexpr const char* OFFER_SHOWN = "offer_shown";
    static constexpr const char* OFFER_ACCEPTED = "offer_accepted";
    static constexpr const char* OFFER_DISMISSED = "offer_dismissed";
    static constexpr const char* CURRENCY_LOW = "currency_low";
    static constexpr const char* HUB_UPGRADE = "hub_upgrade";
    static constexpr const char* ACHIEVEMENT = "achievement";
    static constexpr const char* DAILY_CLAIM = "daily_claim";
    static constexpr const char* SPIN = "spin";
    static constexpr const char* BP_TIER = "bp_tier";

    // Contexts.
    static constexpr const char* CONTEXT_MENU = "menu";
    static constexpr const char* CONTEXT_RUN_END = "run_end";
    static constexpr const char* CONTEXT_DEATH = "death";
    static constexpr const char* CONTEXT_LEVELUP = "levelup";
    static constexpr const char* CONTEXT_SHOP = "shop";
    static constexpr const char* CONTEXT_HUB = "hub";
    static constexpr const char* CONTEXT_STARTUP = "startup";

    // Advertisement placements.
    static constexpr const char* PLACEMENT_REVIVE = "revive";
    static constexpr const char* PLACEMENT_DOUBLE_SEEDS = "double_seeds";
    static constexpr const char* PLACEMENT_REROLL = "reroll";
    static constexpr const char* PLACEMENT_FREE_CHEST = "free_chest";
    static constexpr const char* PLACEMENT_SPIN = "spin";
    static constexpr const char* PLACEMENT_INTERSTITIAL = "interstitial";

    // A new event record stamped with the current Unix time.
    static Var make(std::string_view name, const Var& props = Var());
    // The same with a given time, for callers with their own clock.
    static Var make_at(std::string_view name, double unix_time, const Var& props = Var());
};

}  // namespace fw
