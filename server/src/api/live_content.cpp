/*
 * Builds the server's checked copy of the stall's stock, the live events and the ids they may
 * name. load fills the sets of heroes, skins, cosmetics and tutorial steps from the packaged files
 * first, then passes the stock and event files through checked_stock and checked_events. Both look
 * ids up in those sets, so if they ran before the sets were filled they would refuse every entry
 * naming a hero, skin or cosmetic. A bad entry costs only itself: it is dropped with a warning and
 * the loop goes on to the next one.
 */
#include "api/live_content.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fw::server {
namespace {

constexpr size_t MAX_FILE = 1 << 20;
constexpr size_t MAX_STOCK = 200;
constexpr size_t MAX_EVENTS = 32;
constexpr int64_t MAX_PRICE = 1'000'000;
constexpr int64_t MAX_AMOUNT = 1'000'000;

// Reward kinds the game's grant understands, with or without an id.
const std::set<std::string, std::less<>> AMOUNT_REWARDS = {"gold", "gems", "seeds", "bp_xp", "hero_xp"};
const std::set<std::string, std::less<>> ID_REWARDS = {"hero",  "skin",  "hat",    "back",     "pet",  "trail",
                                                       "frame", "title", "avatar", "death_fx", "decor"};

// Returns null on failure with the reason in *fault, and leaves *fault untouched on success.
// Callers test the type of the result, so a null from a failed read is handled like a file with
// nothing usable in it.
Json read_json(const std::string& path, std::string* fault) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        *fault = "cannot read " + path;
        return nullptr;
    }
    // On an error file_size returns the largest value of its type, so a file whose size cannot be
    // read is refused here as well. A file of exactly 1048576 bytes still passes.
    if (std::filesystem::file_size(path, ec) > MAX_FILE) {
        *fault = path + " is larger than 1 MiB";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // The last argument turns exceptions off: a syntax error gives a discarded value, which
    // becomes a fault text instead of a throw out of the loader.
    Json j = Json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) {
        *fault = path + " is not JSON";
        return nullptr;
    }
    return j;
}

// A whole number from lo to hi (a JSON integer, or a float with no fraction).
bool whole_in(const Json& v, int64_t lo, int64_t hi, int64_t* out) {
    if (v.is_number_integer()) {
        const int64_t n = v.get<int64_t>();
        // *out is written only once the range holds, so a refused value leaves the caller's
        // variable as it was.
        if (n < lo || n > hi) return false;
        *out = n;
        return true;
    }
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    // The range is tested first because NaN fails both comparisons and a float far outside int64_t
    // has no defined cast. The cast then drops the fraction: 3.0 equals its cast and gives 3,
    // while 3.5 is compared with 3 and refused.
    if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) || d != static_cast<double>(int64_t(d)))
        return false;
    *out = static_cast<int64_t>(d);
    return true;
}

// A missing key and a value that is not a string both give "", so callers need only one test, and
// a missing type or currency fails as an unknown one.
std::string text_of(const Json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Why a stall or reward record of a live event breaks the rules; empty when sound.
std::string reward_fault(const Json& r, const LiveContent& c) {
    // checked_events passes null for a stall item without a reward, so a missing reward is refused
    // here too.
    if (!r.is_object()) return "a reward must be an object";
    const std::string type = text_of(r, "type");
    int64_t n = 0;
    if (AMOUNT_REWARDS.contains(type)) {
        // The number in n is not used further; the call only proves the range, and the game gets
        // the amount from the event's record.
        if (!r.contains("amount") || !whole_in(r["amount"], 1, MAX_AMOUNT, &n))
            return "reward " + type + " needs a whole amount above 0";
        return {};
    }
    if (!ID_REWARDS.contains(type)) return "unknown reward type \"" + type + "\"";
    const std::string id = text_of(r, "id");
    if (type == "hero" && !c.heroes.contains(id)) return "unknown hero \"" + id + "\"";
    if (type == "skin" && !c.skins.contains(id)) return "unknown skin \"" + id + "\"";
    // Heroes and skins have their own sets; the remaining nine kinds with an id share the one set
    // of cosmetics.
    if (type != "hero" && type != "skin" && !c.cosmetics.contains(id)) return "unknown cosmetic \"" + id + "\"";
    return {};
}

}  // namespace

std::vector<StockItem> LiveContent::checked_stock(const Json& list, std::vector<std::string>& warnings) const {
    std::vector<StockItem> out;
    if (!list.is_array()) {
        warnings.push_back("the stock must be a list");
        return out;
    }
    // The cap counts accepted entries, so refused ones do not use up a place in the stock.
    for (size_t i = 0; i < list.size() && out.size() < MAX_STOCK; ++i) {
        const Json& e = list[i];
        const std::string where = "stock entry " + std::to_string(i) + ": ";
        if (!e.is_object()) {
            warnings.push_back(where + "not an object");
            continue;
        }
        StockItem s;
        s.type = text_of(e, "type");
        s.id = text_of(e, "id");
        s.currency = text_of(e, "currency");
        // Holds the first fault found. Each later check runs only while it is empty, so an entry
        // gives at most one warning, about its earliest problem.
        std::string fault;
        if (s.type == "skin") {
            if (!skins.contains(s.id)) fault = "unknown skin \"" + s.id + "\"";
        } else if (s.type == "cosmetic") {
            if (!cosmetics.contains(s.id)) fault = "unknown cosmetic \"" + s.id + "\"";
        } else if (s.type == "gold") {
            // Gold is bought by amount, so an id given in the file is dropped to keep the rule
            // that a gold item's id is empty.
            s.id.clear();
            if (!e.contains("amount") || !whole_in(e["amount"], 1, MAX_AMOUNT, &s.amount))
                fault = "a gold slot needs a whole amount above 0";
        } else {
            fault = "type \"" + s.type + "\" grants nothing";
        }
        // A price of 0 is allowed, but the key itself must be there: a forgotten price is a fault
        // and not a free item.
        if (fault.empty() && (!e.contains("price") || !whole_in(e["price"], 0, MAX_PRICE, &s.price)))
            fault = "the price must be a whole number from 0";
        if (fault.empty() && s.currency != "gold" && s.currency != "gems") fault = "the currency must be gold or gems";
        // The discount is optional and stays 0 when left out.
        if (fault.empty() && e.contains("discount") && !whole_in(e["discount"], 0, 95, &s.discount))
            fault = "the discount must be a whole percent from 0 to 95";
        if (!fault.empty()) {
            warnings.push_back(where + fault);
            continue;
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<LiveEvent> LiveContent::checked_events(const Json& file, std::vector<std::string>& warnings) const {
    std::vector<LiveEvent> out;
    // Takes both shapes of the file, {"events": [...]} and a bare list. An object without "events"
    // is taken as the list itself and fails the array test below.
    const Json* list = file.is_object() && file.contains("events") ? &file["events"] : &file;
    if (!list->is_array()) {
        warnings.push_back("the event list must be a list");
        return out;
    }
    std::set<std::string, std::less<>> seen;
    for (size_t i = 0; i < list->size() && out.size() < MAX_EVENTS; ++i) {
        const Json& e = (*list)[i];
        std::string fault;
        LiveEvent ev;
        if (!e.is_object()) {
            warnings.push_back("event " + std::to_string(i) + ": not an object");
            continue;
        }
        ev.id = text_of(e, "id");
        const std::string where = "event " + std::to_string(i) + " (" + ev.id + "): ";
        if (!is_plain_name(ev.id, 64)) fault = "the id must be a plain name";
        // Only accepted events are in seen. If the first "spring" is refused for its dates, a
        // second "spring" further down can still be taken; after an accepted one it is refused.
        if (fault.empty() && seen.contains(ev.id)) fault = "the id is used twice";
        // The operands run in order: the keys must exist before they are indexed, and whole_in
        // must have filled ev.start and ev.end before they are compared. Equal times are refused,
        // since such an event would have no length.
        if (fault.empty() &&
            (!e.contains("start") || !e.contains("end") || !whole_in(e["start"], 0, INT64_MAX / 2, &ev.start) ||
             !whole_in(e["end"], 0, INT64_MAX / 2, &ev.end) || ev.start >= ev.end))
            fault = "start and end must be whole Unix seconds, start before end";
        if (fault.empty()) {
            // An event without a currency gets an empty object and passes with no rates, while an
            // explicit null is not an object and is refused.
            const Json c = e.value("currency", Json::object());
            if (!c.is_object()) fault = "the currency must be an object";
            int64_t n = 0;
            for (const char* k : {"per_kills", "per_stage", "win"}) {
                if (!fault.empty() || !c.contains(k)) continue;
                // per_kills must be at least 1, while the other two rates may be 0. lo also picks
                // the wording of the fault below.
                const int64_t lo = std::string_view(k) == "per_kills" ? 1 : 0;
                if (!whole_in(c[k], lo, MAX_AMOUNT, &n))
                    fault = std::string("currency rate \"") + k +
                            (lo ? "\" must be a whole number of at least 1" : "\" must be a whole number from 0");
            }
        }
        if (fault.empty() && e.contains("shop")) {
            const Json& shop = e["shop"];
            if (!shop.is_array()) fault = "the stall must be a list";
            // Stops at the first bad item, and that one item refuses the whole event. A limit may
            // be missing or null, but when a number is given it must be whole and not negative.
            for (size_t k = 0; fault.empty() && k < shop.size(); ++k) {
                const Json& it = shop[k];
                int64_t n = 0;
                const std::string item = "stall item " + std::to_string(k) + ": ";
                if (!it.is_object() || !is_plain_name(text_of(it, "id"), 64))
                    fault = item + "needs a plain id";
                else if (!it.contains("cost") || !whole_in(it["cost"], 0, MAX_PRICE, &n))
                    fault = item + "the cost must be a whole number from 0";
                else if (it.contains("limit") && !it["limit"].is_null() && !whole_in(it["limit"], 0, MAX_AMOUNT, &n))
                    fault = item + "the limit must be a whole number from 0";
                else if (std::string r = reward_fault(it.value("reward", Json()), *this); !r.empty())
                    fault = item + r;
            }
        }
        if (!fault.empty()) {
            warnings.push_back(where + fault);
            continue;
        }
        seen.insert(ev.id);
        // Keeps the entry as it stood in the file, with its currency and shop, which have no
        // members of their own in LiveEvent.
        ev.record = e;
        out.push_back(std::move(ev));
    }
    return out;
}

void LiveContent::load(const std::string& root, const std::string& data_dir, std::vector<std::string>& warnings) {
    namespace fs = std::filesystem;
    std::string fault;
    std::error_code ec;
    // The sets are emptied so that a second load does not keep ids that have left the files; the
    // lists are replaced by assignment further down.
    heroes.clear();
    skins.clear();
    cosmetics.clear();
    tutorial_steps.clear();
    // With ec passed, a missing folder gives an empty range instead of a throw, and the empty hero
    // set is then reported below.
    for (const auto& entry : fs::directory_iterator(root + "/data/heroes", ec)) {
        if (entry.path().extension() != ".json") continue;
        Json h = read_json(entry.path().string(), &fault);
        if (!h.is_object() || text_of(h, "id").empty()) continue;
        heroes.insert(text_of(h, "id"));
        if (h.contains("skins") && h["skins"].is_array())
            for (const Json& s : h["skins"])
                if (s.is_object() && !text_of(s, "id").empty()) skins.insert(text_of(s, "id"));
    }
    if (heroes.empty()) warnings.push_back("no heroes under " + root + "/data/heroes");
    Json cos = read_json(root + "/data/cosmetics/catalog.json", &fault);
    if (cos.is_object() && cos.contains("ids") && cos["ids"].is_array()) {
        for (const Json& id : cos["ids"])
            if (id.is_string()) cosmetics.insert(id.get<std::string>());
    } else {
        warnings.push_back(fault.empty() ? "data/cosmetics/catalog.json holds no \"ids\"" : fault);
    }
    Json tut = read_json(root + "/data/modes/tutorial.json", &fault);
    if (tut.is_array())
        for (const Json& s : tut)
            if (s.is_object() && !text_of(s, "id").empty()) tutorial_steps.insert(text_of(s, "id"));
    // A skipped tutorial announces the step "skip".
    tutorial_steps.insert("skip");

    // A file in data_dir replaces the packaged one whole; the two are not merged. Only its
    // existence is tested, so a broken file of its own gives a warning and not a return to the
    // packaged file.
    auto pick = [&](const char* own, const std::string& packaged) {
        const std::string mine = data_dir + "/" + own;
        return fs::exists(mine, ec) ? mine : root + "/" + packaged;
    };
    // Text left by a hero or tutorial read would otherwise be reported as a fault of the stock
    // file.
    fault.clear();
    const std::string stock_path = pick("shop_stock.json", "data/shop/stock.json");
    Json stock = read_json(stock_path, &fault);
    std::vector<std::string> found;
    // The two lists are checked apart, so each has its own cap of MAX_STOCK. A missing list
    // arrives as null and gives the "must be a list" warning.
    daily = checked_stock(stock.is_object() ? stock.value("daily", Json()) : Json(), found);
    featured = checked_stock(stock.is_object() ? stock.value("featured", Json()) : Json(), found);
    if (!fault.empty()) warnings.push_back(fault);
    for (const std::string& w : found) warnings.push_back(stock_path + ": " + w);

    fault.clear();
    found.clear();
    const std::string events_path = pick("events.json", "data/seasonal/events.json");
    Json ev = read_json(events_path, &fault);
    // A failed read is null and skips the check, so its fault is not followed by a second warning
    // about a missing list.
    events = ev.is_null() ? std::vector<LiveEvent>() : checked_events(ev, found);
    if (!fault.empty()) warnings.push_back(fault);
    for (const std::string& w : found) warnings.push_back(events_path + ": " + w);
}

}  // namespace fw::server
