/*
 * Holds the current shop offer, sells its slots for profile currency and keeps a copy on disk for
 * offline use. fetch() and refresh() pass a server answer through _clean() into _use(), which
 * stamps it, writes the cache and emits changed; without a usable answer fetch() turns to
 * cached(), while refresh() leaves the offer as it was. buy() lets _pay() charge and grant on the
 * device first and reports to the server afterwards. The cache file carries _user as its owner,
 * and a sign-in by another player drops both the offer and the file.
 */
#include "shop/shop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "cosmetics/cosmetics.hpp"
#include "engine/log/log.hpp"
#include "engine/text/text_format.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"
#include "monetize/ads.hpp"
#include "online/remote_calls.hpp"

namespace fw {

using namespace meta_values;

namespace {

// A whole number from outside (JSON numbers arrive as reals).
std::optional<int64_t> whole_number(const Var& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.as_real();
    // The bound lies just under 2^53, where a double still holds every whole number exactly, so
    // the cast neither rounds nor overflows. 3.0 gives 3; 3.5, NaN and infinity give nothing.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(d);
}

// More lenient than whole_number(): a fraction is cut, so 12.7 gives 12, and anything that is not
// a finite number gives 0.
int64_t seconds_of(const Var& v) {
    const auto n = whole_number(v);
    if (n) return *n;
    return v.is_number() && std::isfinite(v.as_real()) ? static_cast<int64_t>(v.as_real()) : 0;
}

std::string capped(const Var& v, size_t cap) {
    std::string s = text(v);
    if (s.size() > cap) s.resize(cap);
    return s;
}

// Copies known keys only, so nothing else in an answer gets into _data or the cache file.
Var clean_slot(const Var& raw) {
    Var s = Var::dict();
    s["slot"] = capped(raw.get("slot"), 64);
    s["type"] = capped(raw.get("type"), 32);
    s["id"] = capped(raw.get("id"), 64);
    // A missing or non-finite number stays missing instead of becoming 0; otherwise a slot without
    // a price would pass sellable() as free.
    for (const char* k : {"amount", "price", "discount"})
        if (raw.get(k).is_number() && std::isfinite(raw.get(k).as_real())) s[k] = raw.get(k).as_real();
    s["currency"] = capped(raw.get("currency"), 16);
    s["personal"] = flag(raw.get("personal"));
    s["bought"] = flag(raw.get("bought"));
    return s;
}

Var clean_slots(const Var& list) {
    Var out = Var::array();
    if (!list.is_array()) return out;
    for (const Var& r : list.as_array()) {
        // The cap counts kept slots; entries that are not records are skipped and use up none of
        // it.
        if (out.size() >= Shop::MAX_SLOTS) break;
        if (r.is_dict()) out.push_back(clean_slot(r));
    }
    return out;
}

}  // namespace

Shop::Shop(Services services) : _s(std::move(services)) {
    _s.events.auth_done.connect(this, [this](bool ok, const std::string& id) { _on_auth_done(ok, id); });
}

Shop::~Shop() = default;

int64_t Shop::now() const {
    if (_s.clock) return _s.clock();
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void Shop::open() {
    _s.events.navigate.emit(SCREEN, Var::dict({{"scene", SCENE}, {"back", "hub"}}));
}

// Used for server answers and for the cache file alike. It does not carry over fetched_at or
// user_id, so _use(), cached() and _write_cache() add these themselves.
Var Shop::_clean(const Var& answer) const {
    Var d = Var::dict();
    d["slots"] = clean_slots(answer.get("slots"));
    d["featured"] = clean_slots(answer.get("featured"));
    d["day"] = seconds_of(answer.get("day"));
    // A missing countdown stays missing, and a negative one becomes 0.
    for (const char* k : {"resets_in", "featured_resets_in"})
        if (answer.get(k).is_number()) d[k] = std::max<int64_t>(0, seconds_of(answer.get(k)));
    d["can_refresh"] = flag(answer.get("can_refresh"));
    return d;
}

Task<Var> Shop::fetch() {
    std::optional<Var> answer;
    if (_s.calls && _s.calls->is_online()) answer = co_await _s.calls->_rpc(std::string("shop_get"), Var::dict());
    if (answer && answer->is_dict() && answer->has("slots")) {
        _use(_clean(*answer));
    } else {
        _use(cached());
    }
    co_return _data;
}

void Shop::_use(Var data) {
    _data = std::move(data);
    // An empty record, as cached() gives when it has nothing to show, is neither stamped nor
    // written, but listeners are still told.
    if (_data.has("slots")) {
        // Restamping a cached copy loses no time, as cached() has already taken off its age. With
        // resets_in 3600 fetched at 1000, a copy used at 1600 holds 3000 and the stamp 1600; at
        // 1900 it gives 2700, the same as 3600 - 900.
        _data["fetched_at"] = now();
        _write_cache();
    }
    changed.emit(_data);
}

void Shop::_write_cache() const {
    // The owner goes into a copy, so _data as handed to listeners does not contain it.
    Var copy = _data.deep_copy();
    copy["user_id"] = _user;
    std::error_code ec;
    // A failure here is not reported on its own; opening the file below then fails and logs the
    // warning.
    std::filesystem::create_directories(_s.user_dir, ec);
    const std::filesystem::path path = _s.user_dir / CACHE_FILE;
    // Written beside the target and then renamed over it, so a write that fails here leaves the
    // previous cache in place. The inner block closes the stream before the rename.
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << copy.dump();
        if (!out) {
            log_warning("shop: cannot write " + temp.string());
            return;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) log_warning("shop: cannot write " + path.string() + ": " + ec.message());
}

Var Shop::cached() const {
    const std::filesystem::path path = _s.user_dir / CACHE_FILE;
    std::error_code ec;
    // On an error file_size() returns the largest possible value, so an unreadable size is turned
    // down like a file that is too big.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > MAX_CACHE_BYTES)
        return Var::dict();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::optional<Var> parsed = Var::parse(ss.str());
    if (!parsed || !parsed->is_dict() || !parsed->has("slots")) return Var::dict();
    const int64_t t = now();
    // The offer is good for its own UTC day only. A missing day would read as 0, hence the extra
    // test that it is a number.
    if (seconds_of(parsed->get("day")) != utc_day(t) || !parsed->get("day").is_number()) return Var::dict();
    Var d = _clean(*parsed);
    // If the device clock was set back, the age would be negative and lengthen the countdowns; it
    // is held at 0.
    const int64_t age = std::max<int64_t>(0, t - seconds_of(parsed->get("fetched_at")));
    for (const char* k : {"resets_in", "featured_resets_in"})
        if (d.has(k)) d[k] = std::max<int64_t>(0, seconds_of(d.get(k)) - age);
    d["can_refresh"] = false;  // no refresh while offline
    // Kept so that a copy shown again keeps counting from the first fetch.
    d["fetched_at"] = seconds_of(parsed->get("fetched_at"));
    return d;
}

// Clears memory and disk together, so that a later fetch() without an answer cannot bring the old
// offer back.
void Shop::forget() {
    _data = Var::dict();
    std::error_code ec;
    std::filesystem::remove(_s.user_dir / CACHE_FILE, ec);
    changed.emit(_data);
}

void Shop::_on_auth_done(bool ok, const std::string& user_id) {
    if (!ok || user_id.empty()) return;
    // Another player's stall must not show, not even offline.
    std::string owner = _user;
    // Right after a start no user is known yet, so the owner is read from the cache file. With a
    // file of "a", a sign-in as "b" drops it and one as "a" keeps it; a file that names no owner
    // is kept too.
    if (owner.empty()) {
        std::ifstream in(_s.user_dir / CACHE_FILE, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        if (std::optional<Var> c = Var::parse(ss.str()); c && c->is_dict()) owner = text(c->get("user_id"));
    }
    // Set before forget(), whose signal may lead listeners back into the shop; whatever is cached
    // from then on carries the new owner.
    _user = user_id;
    if (!owner.empty() && owner != user_id) forget();
}

bool Shop::can_refresh() const {
    return flag(_data.get("can_refresh")) && _s.ads && _s.ads->ads_available();
}

Task<bool> Shop::refresh() {
    // Everything needed is checked before the ad, so that nobody watches one for a request that
    // cannot be sent. can_refresh() also makes sure that ads is not null.
    if (!can_refresh() || !_s.calls) co_return false;
    const bool watched = co_await _s.ads->show_rewarded(PLACEMENT);
    if (!watched) co_return false;
    std::optional<Var> answer = co_await _s.calls->_rpc(std::string("shop_refresh"), Var::dict());
    if (!answer || !answer->is_dict() || !answer->has("slots")) co_return false;
    _use(_clean(*answer));
    co_return true;
}

// Only skins and cosmetics can be owned. Gold never is, so its slot is closed by the bought flag
// alone.
bool Shop::owned(const Var& slot) const {
    const std::string type = text(slot.get("type"));
    const std::string id = text(slot.get("id"));
    if (type == "skin") return _s.meta.owns_skin(id);
    if (type == "cosmetic") return _s.cosmetics && _s.cosmetics->owns(id);
    return false;
}

std::string Shop::price_text(const Var& slot) {
    return format("%lld %s", static_cast<long long>(whole(slot.get("price"))), text(slot.get("currency")).c_str());
}

std::string Shop::item_name(const Var& slot) const {
    const std::string type = text(slot.get("type"));
    const std::string id = text(slot.get("id"));
    if (type == "cosmetic" && _s.cosmetics) {
        const std::string name = _s.cosmetics->def(id).name;
        return name.empty() ? id : name;
    }
    if (type == "gold") return format("%lld gold", static_cast<long long>(whole(slot.get("amount"))));
    std::string out;
    bool start = true;
    // Makes a readable name from an id: "ice_queen" becomes "Ice Queen". The cast to unsigned char
    // is needed because toupper() is undefined for negative values.
    for (char c : id) {
        if (c == '_') {
            out += ' ';
            start = true;
            continue;
        }
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        start = false;
    }
    return out;
}

// Confirms before any payment that the goods can be granted: gold needs a positive whole amount, a
// cosmetic a valid definition, and a skin an entry with some hero. Other types and currencies are
// refused; a price of 0 is allowed.
bool Shop::sellable(const Var& slot) const {
    const auto price = whole_number(slot.get("price"));
    if (!price || *price < 0) return false;
    const std::string currency = text(slot.get("currency"));
    if (currency != "gold" && currency != "gems") return false;
    const std::string type = text(slot.get("type"));
    const std::string id = text(slot.get("id"));
    if (type == "gold") {
        const auto amount = whole_number(slot.get("amount"));
        return amount && *amount > 0;
    }
    if (type == "cosmetic") return _s.cosmetics && _s.cosmetics->def(id).valid();
    if (type == "skin") {
        if (!_s.data || id.empty()) return false;
        for (const auto& def : _s.data->all("heroes")) {
            const auto* hero = dynamic_cast<const HeroDef*>(def.get());
            if (!hero || !hero->skins.is_array()) continue;
            for (const Var& s : hero->skins.as_array())
                if (text(s.get("id")) == id) return true;
        }
    }
    return false;
}

// Returns a pointer into _data, good only until _data is replaced, so it must not be held across a
// co_await. An id present in both lists is found in "slots" first.
Var* Shop::_find_slot(const std::string& id) {
    for (const char* list : {"slots", "featured"}) {
        if (!_data.get(list).is_array()) continue;
        for (Var& s : _data[list].as_array())
            if (text(s.get("slot")) == id) return &s;
    }
    return nullptr;
}

bool Shop::_pay(Var& slot) {
    if (_busy || flag(slot.get("bought")) || owned(slot) || !sellable(slot)) return false;
    // The caller's slot is a copy that may be older than _data, so the current entry is asked as
    // well. It can be null when the offer has changed since.
    Var* mine = _find_slot(text(slot.get("slot")));
    if (mine && flag(mine->get("bought"))) return false;
    // The last step that can refuse. All other checks come earlier, so no currency is taken for a
    // purchase that is then turned down.
    if (!_s.save.spend_currency(text(slot.get("currency")), whole(slot.get("price")))) return false;
    const std::string type = text(slot.get("type"));
    if (type == "skin") {
        _s.meta.grant_reward(Var::dict({{"type", "skin"}, {"id", text(slot.get("id"))}}));
    } else if (type == "cosmetic") {
        // sellable() has already made sure that cosmetics is not null, and that the branch below
        // can only be gold.
        _s.cosmetics->grant(text(slot.get("id")));
    } else {
        _s.save.add_currency("gold", whole(slot.get("amount")));
    }
    // Comes after both the charge and the grant, so this save holds the two together.
    _s.save.save_profile();
    // Marks the caller's copy and the live entry, then writes the cache, so the slot still shows
    // as bought when the offer is read back offline.
    slot["bought"] = true;
    if (mine) (*mine)["bought"] = true;
    _write_cache();
    return true;
}

Task<bool> Shop::buy(Var slot) {
    if (!_pay(slot)) co_return false;
    if (_s.calls && _s.calls->is_online()) {
        // Until the report is done, _pay() refuses any further purchase. Offline there is no
        // report, and the purchase stands.
        _busy = true;
        Var payload = Var::dict();
        payload["slot"] = text(slot.get("slot"));
        // The answer is not read: the bought slot stands whatever it says.
        co_await try_await(_s.calls->_rpc(std::string("shop_buy"), std::move(payload)));
        _busy = false;
    }
    changed.emit(_data);
    co_return true;
}

}  // namespace fw
