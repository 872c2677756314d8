#pragma once
// The server's own copy of what the market stall, the live events and the
// first-run funnel are checked against: the stall's stock, the event list,
// and from the game's packaged catalogue the heroes, their skins, the
// cosmetics and the tutorial's steps. Everything is read and checked once at
// start-up; an entry that breaks a rule is left out with a warning, so a bad
// file can never reach a player's stall or a board.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/json_input.hpp"

namespace fw::server {

// One thing the stall can sell, as checked at load.
struct StockItem {
    std::string type;  // "skin", "cosmetic" or "gold"
    std::string id;    // skin or cosmetic id; empty for gold
    int64_t amount = 0;
    int64_t price = 0;
    std::string currency;  // "gold" or "gems"
    int64_t discount = 0;
};

// One live event, as checked at load; `record` is what the game is sent.
struct LiveEvent {
    std::string id;
    int64_t start = 0;
    int64_t end = 0;
    Json record;
};

class LiveContent {
public:
    // Reads the catalogue under `root` (the packaged game) and the stock and
    // event files: "shop_stock.json" and "events.json" of `data_dir` when
    // present, else data/shop/stock.json and data/seasonal/events.json under
    // `root`. Every problem found is appended to `warnings`.
    void load(const std::string& root, const std::string& data_dir, std::vector<std::string>& warnings);

    // The checks alone, for tests and the loader.
    std::vector<StockItem> checked_stock(const Json& list, std::vector<std::string>& warnings) const;
    std::vector<LiveEvent> checked_events(const Json& file, std::vector<std::string>& warnings) const;

    std::vector<StockItem> daily;
    std::vector<StockItem> featured;
    std::vector<LiveEvent> events;
    std::set<std::string, std::less<>> heroes;
    std::set<std::string, std::less<>> skins;
    std::set<std::string, std::less<>> cosmetics;
    std::set<std::string, std::less<>> tutorial_steps;
};

}  // namespace fw::server
