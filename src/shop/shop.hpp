#pragma once
// Shop: the market stall. The game server rolls its stock every UTC day (a
// grid of daily slots) and every week (a row of featured slots); this service
// fetches it, keeps a same-day copy in "shop_cache.json" of the user folder
// for offline viewing, buys slots with the game's currencies and refreshes
// the stock once a day after a rewarded advert, when the server allows it.
//
// A slot is checked before anything is paid: one whose type grants nothing,
// whose skin or cosmetic is not in the catalogue, whose price is not a whole
// number from 0 or whose gold amount is not above 0 is refused. A bought
// slot stands locally whatever the server answers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Ads;
class Cosmetics;
class Data;
class Events;
class Meta;
class RemoteCalls;
class Save;

class Shop : public Object {
public:
    static constexpr const char* SCENE = "src/shop/ui/shop_screen";
    static constexpr const char* SCREEN = "shop";
    static constexpr const char* CACHE_FILE = "shop_cache.json";
    static constexpr const char* PLACEMENT = "shop_refresh";
    static constexpr int64_t DAY_S = 86400;
    static constexpr size_t MAX_SLOTS = 24;
    static constexpr size_t MAX_CACHE_BYTES = 256 * 1024;

    // Unix seconds; tests inject their own.
    using Clock = std::function<int64_t()>;

    struct Services {
        Events& events;
        Save& save;
        Meta& meta;
        Cosmetics* cosmetics = nullptr;
        Ads* ads = nullptr;
        // Null: always offline.
        RemoteCalls* calls = nullptr;
        // The catalogue skins are looked up in; null: no skin is known.
        const Data* data = nullptr;
        std::filesystem::path user_dir;
        Clock clock;
    };

    explicit Shop(Services services);
    ~Shop() override;
    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    // Announced whenever new data is taken into use and after every bought slot.
    Signal<const Var&> changed;

    // Opens the stall screen.
    void open();
    // "shop_get", else today's cached copy.
    Task<Var> fetch();
    bool can_refresh() const;
    // The rewarded advert, then "shop_refresh".
    Task<bool> refresh();
    bool owned(const Var& slot) const;
    static std::string price_text(const Var& slot);
    std::string item_name(const Var& slot) const;
    // Pays, grants and tells the server.
    Task<bool> buy(Var slot);
    // Whether a slot grants something that can be paid for (the checks above).
    bool sellable(const Var& slot) const;

    // The data in use ({} before the first fetch).
    const Var& data() const { return _data; }
    // Today's cached copy with its countdowns run down, or {}.
    Var cached() const;
    // Forgets the current data and the cache file (another player signed in).
    void forget();

    int64_t now() const;
    static int64_t utc_day(int64_t unix_s) { return unix_s >= 0 ? unix_s / DAY_S : -((-unix_s + DAY_S - 1) / DAY_S); }

private:
    void _use(Var data);
    // Steps 1 to 3 of a buy and the local mark; false with nothing changed.
    bool _pay(Var& slot);
    void _write_cache() const;
    Var _clean(const Var& answer) const;
    Var* _find_slot(const std::string& id);
    void _on_auth_done(bool ok, const std::string& user_id);

    Services _s;
    Var _data = Var::dict();
    std::string _user;
    bool _busy = false;
};

}  // namespace fw
