/*
 * Chooses advert prompts and offers by Thompson sampling and keeps the counters those choices
 * depend on. An arm is a pair of Beta parameters keyed by context, churn band and advert habit;
 * picks draw from the arms and record_outcome() adds one to a side. Events go through log_event(),
 * which updates counters, appends to the local log and queues the record for sending. Construction
 * loads the stored state before it opens a session, because the session number and the days away
 * come from it.
 */
#include "monetize/offers.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "monetize/offer_event.hpp"
#include "online/remote_flags.hpp"

namespace fw {

namespace {

// A state file larger than this is not ours to read.
constexpr size_t STATE_MAX_BYTES = 4u * 1024u * 1024u;
// Arms and remembered offer picks taken from the file; the real tables are far
// smaller (contexts x bands x habits x candidates).
constexpr size_t TABLE_MAX = 20000;

// The value types double as the schema for _load_state(), which accepts a stored value by the type
// of its default. last_ad_t is left out, and pick_ad_prompt() reads its absence as no advert
// watched yet.
Var default_counters() {
    return Var::dict({
        {"sessions", int64_t{0}},
        {"runs", int64_t{0}},
        {"deaths", int64_t{0}},
        {"near_deaths", int64_t{0}},
        {"ads", int64_t{0}},
        {"prompts", int64_t{0}},
        {"interstitials", int64_t{0}},
        {"last_session_t", 0.0},
        {"first_t", 0.0},
        {"offer_last", Var::dict()},
        {"starter_done", false},
    });
}

bool finite_number(const Var& v) {
    return v.is_number() && std::isfinite(v.as_real());
}

// Beta(1, 1) is uniform between 0 and 1, so an untried arm can still draw high and be explored.
Var prior() {
    return Var::dict({{"a", 1.0}, {"b", 1.0}});
}

// One bad side condemns the pair: _load_state() then resets the whole arm to the prior, since a
// and b only carry meaning together.
bool sound_arm(const Var& arm) {
    for (const char* p : {"a", "b"}) {
        const Var& v = arm.get(p);
        if (!finite_number(v) || v.as_real() < Offers::ARM_MIN) return false;
    }
    return true;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

Offers::Offers(Events& events, const Files& files, const Data* data, Hooks hooks)
    : _events(events), _files(files), _data(data), _hooks(std::move(hooks)) {
    // A non-zero seed makes the draws repeatable; zero asks for one mixed from two clocks.
    if (_hooks.seed != 0) {
        _rng.seed(_hooks.seed);
    } else {
        _rng.seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                  static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    }
    // The defaults have to be in place before loading, which checks stored keys against them.
    _f = default_counters();
    _arms = Var::dict();
    _load_state();
    _events.run_started.connect(this, &Offers::_on_run_started);
    _events.run_ended.connect(this, &Offers::_on_run_ended);
    _start_session();
}

Offers::~Offers() = default;

double Offers::_now() const {
    if (_hooks.now) return _hooks.now();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double Offers::_num(std::string_view key) const {
    return _f.get(key).as_real();
}

Var Offers::counter(std::string_view key) const {
    return _f.get(key);
}

Var Offers::arm(std::string_view key) const {
    return _arms.get(key);
}

// --- State file ---------------------------------------------------------------

void Offers::_load_state() {
    auto text = _files.read_user(STATE_FILE);
    if (!text) return;
    std::optional<Var> parsed;
    // The size is tested before parsing, so an oversized file ends like a malformed one, with a
    // warning and the defaults kept.
    if (text->size() <= STATE_MAX_BYTES) parsed = Var::parse(*text);
    if (!parsed || !parsed->is_dict()) {
        log_warning(std::string("Offers: ") + STATE_FILE + " is unreadable; starting afresh");
        return;
    }
    const Var& f = parsed->get("f");
    if (f.is_dict()) {
        // A key of the wrong type keeps its default rather than poisoning the
        // arithmetic later.
        for (const auto& [key, value] : f.as_dict()) {
            const Var& def = _f.get(key);
            if (key == "last_ad_t") {
                if (finite_number(value)) _f["last_ad_t"] = value.as_real();
            } else if (key == "offer_last") {
                if (!value.is_dict()) continue;
                Var picks = Var::dict();
                for (const auto& [id, t] : value.as_dict()) {
                    if (picks.size() >= TABLE_MAX) break;
                    if (finite_number(t)) picks[id] = t.as_real();
                }
                _f["offer_last"] = picks;
            } else if (def.is_bool()) {
                if (value.is_bool()) _f[key] = value.as_bool();
            } else if (def.is_int()) {
                // A negative count is refused: a stored -5 for runs leaves the default 0.
                if (finite_number(value) && value.as_real() >= 0.0) _f[key] = value.as_int();
            } else if (def.is_real()) {
                if (finite_number(value) && value.as_real() >= 0.0) _f[key] = value.as_real();
            }
            // Keys this build does not know are dropped.
        }
    }
    const Var& arms = parsed->get("arms");
    if (arms.is_dict()) {
        for (const auto& [key, value] : arms.as_dict()) {
            if (_arms.size() >= TABLE_MAX) break;
            _arms[key] = sound_arm(value)
                             ? Var::dict({{"a", value.get("a").as_real()}, {"b", value.get("b").as_real()}})
                             : prior();
        }
    }
}

bool Offers::save() const {
    Var state = Var::dict({{"arms", _arms}, {"f", _f}});
    return _files.write_user(STATE_FILE, state.dump());
}

// --- Sessions -------------------------------------------------------------------

void Offers::_start_session() {
    const double now = _now();
    const double last = _num("last_session_t");
    _session = _f.get("sessions").as_int() + 1;
    _session_start = now;
    // Worked out before last_session_t is overwritten below. A last of 0 means no earlier session
    // and gives 0 days; a difference of 172800 s gives 2.
    _days_since_last = last == 0.0 ? 0.0 : (now - last) / 86400.0;
    if (_num("first_t") == 0.0) _f["first_t"] = now;
    _f["sessions"] = _session;
    _f["last_session_t"] = now;
    log_event(OfferEvent::SESSION_START, Var::dict({{"days_since_last", _days_since_last}, {"session_no", _session}}));
}

void Offers::end_session() {
    // Logged before the flush so that the closing event can leave with the last batch.
    log_event(OfferEvent::SESSION_END, Var::dict({{"duration_s", _now() - _session_start}}));
    flush();
    save();
}

// --- Run events ---------------------------------------------------------------

void Offers::_on_run_started(const std::string& hero, const std::string& mode, int64_t seed) {
    (void)seed;
    // Read at the start because the run itself may raise the stored best, and a score compared
    // with itself is never near the record.
    _best_at_start = _hooks.best_score ? std::max<int64_t>(0, _hooks.best_score(mode)) : 0;
    log_event(OfferEvent::RUN_START,
              Var::dict({{"hero", hero}, {"mode", mode}, {"run_no", _f.get("runs").as_int() + 1}}));
}

void Offers::_on_run_ended(const Var& result) {
    const std::string outcome = result.get("outcome").as_string("death");
    const double score = result.get("score").as_real();
    // No producer of the result reports the best it was played against, so
    // the best as it stood when the run started stands in.
    const double best =
        result.has("best_score") ? result.get("best_score").as_real() : static_cast<double>(_best_at_start);
    // With a best of 1000, scores from 850 up to but not including 1000 are near. A best of 0
    // never counts, which also keeps the division for pct away from zero.
    const bool near = best > 0.0 && score < best && score >= 0.85 * best;
    _f["runs"] = _f.get("runs").as_int() + 1;
    // Whatever is not a win counts as a death, a missing outcome included.
    if (outcome != "win") _f["deaths"] = _f.get("deaths").as_int() + 1;
    if (near) {
        _f["near_deaths"] = _f.get("near_deaths").as_int() + 1;
        log_event(OfferEvent::DEATH_NEAR_RECORD,
                  Var::dict({{"score", score}, {"best_score", best}, {"pct", score / best}}));
    }
    // Copied before keys are added, so the result seen by other listeners of the signal stays
    // unchanged.
    Var props = result.is_dict() ? result.deep_copy() : Var::dict();
    if (!props.has("best_score")) props["best_score"] = best;
    props["near_record"] = near;
    log_event(OfferEvent::RUN_END, props);
    save();
}

// --- Logging ------------------------------------------------------------------

void Offers::log_event(std::string_view name, const Var& props) {
    // The record outlives this call in the recent list and the send queue, so it gets its own copy
    // of the props.
    Var record = OfferEvent::make_at(name, _now(), props.is_dict() ? props.deep_copy() : Var::dict());
    record["session"] = _session;
    const double t = record.get("t").as_real();
    if (name == OfferEvent::AD_WATCHED) {
        _f["ads"] = _f.get("ads").as_int() + 1;
        _f["last_ad_t"] = t;
    } else if (name == OfferEvent::AD_PROMPT_SHOWN) {
        _f["prompts"] = _f.get("prompts").as_int() + 1;
    } else if (name == OfferEvent::INTERSTITIAL_SHOWN) {
        _f["interstitials"] = _f.get("interstitials").as_int() + 1;
    }
    _recent.push_back(record);
    if (_recent.size() > RECENT_MAX) {
        _recent.erase(_recent.begin(), _recent.end() - static_cast<std::ptrdiff_t>(RECENT_KEEP));
    }
    _append_to_log(record);
    _buffer.push_back(record);
    // While offline the queue stays full, so later events try the flush again.
    if (_buffer.size() >= FLUSH_N) flush();
    // Offline the buffer would grow without end: keep what the gateway would.
    while (_buffer.size() > SEND_MAX) _buffer.pop_front();
}

// Opens the log on first use and keeps the stream; after a failure the next event tries again. The
// size on disk seeds _log_bytes, so lines from earlier sessions count towards the limit.
bool Offers::_open_log() {
    if (_log && _log->is_open()) return true;
    auto path = _files.user_path(EVENTS_FILE);
    if (!path) return false;
    std::error_code ec;
    std::filesystem::create_directories(path->parent_path(), ec);
    _log = std::make_unique<std::ofstream>(*path, std::ios::binary | std::ios::app);
    if (!*_log) {
        _log.reset();
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(*path, ec);
    _log_bytes = ec ? 0 : size;
    return true;
}

void Offers::_append_to_log(const Var& record) {
    if (!_open_log()) return;  // a line that cannot be written is skipped
    const std::string line = record.dump() + '\n';
    // Flushed line by line, so a killed process keeps what it logged.
    _log->write(line.data(), static_cast<std::streamsize>(line.size()));
    _log->flush();
    // A failed stream would refuse later writes too, so it is dropped and the next event opens a
    // new one.
    if (!*_log) {
        _log.reset();
        return;
    }
    _log_bytes += line.size();
    if (_log_bytes <= LOG_MAX_BYTES) return;
    // The append stream is closed before the file is rewritten. The next event reopens it and
    // takes the new, smaller size.
    _log.reset();
    auto path = _files.user_path(EVENTS_FILE);
    auto text = path ? read_file(*path) : std::nullopt;
    if (!text) return;
    // Keep the newest half, starting at a whole line.
    size_t from = text->size() - text->size() / 2;
    // The search begins one byte early so that a half already starting on a line keeps that line:
    // with from at 8 and a newline at 7, from stays 8. With the newline at 9 the partial line goes
    // and from becomes 10. With no newline left, the file ends up empty.
    size_t cut = text->find('\n', from == 0 ? 0 : from - 1);
    from = cut == std::string::npos ? text->size() : cut + 1;
    write_file_atomic(*path, std::string_view(*text).substr(from));
}

void Offers::flush() {
    if (_buffer.empty() || !_hooks.is_online || !_hooks.is_online()) return;
    Var records = Var::array();
    for (Var& r : _buffer) records.push_back(std::move(r));
    // Emptied before the hook runs, so an event logged from inside it starts a new batch.
    _buffer.clear();
    if (_hooks.send) _hooks.send(records);
}

// --- Churn model --------------------------------------------------------------

double Offers::churn_risk() const {
    const double last = _num("last_session_t");
    // During a session this measures from the session's own start, so the sum below takes the
    // larger of it and _days_since_last; otherwise a long absence would be forgotten on return.
    // The floor at 0 covers a clock set back.
    const double gap = last == 0.0 ? 0.0 : std::max(0.0, (_now() - last) / 86400.0);
    const double runs = static_cast<double>(_f.get("runs").as_int());
    const double death_rate = static_cast<double>(_f.get("deaths").as_int()) / std::max(1.0, runs);
    // A logistic score: days away and deaths per run raise it, runs lower it up to 30, and the
    // first two sessions add 0.5. A new player has z = -1.2 + 0.5 = -0.7, a risk of about 0.33.
    // Three days away with 9 deaths in 10 runs and five sessions gives z = 0.07, about 0.52.
    const double z = -1.2 + 0.35 * std::max(gap, _days_since_last) + 0.8 * death_rate - 0.05 * std::min(runs, 30.0) +
                     (_f.get("sessions").as_int() <= 2 ? 0.5 : 0.0);
    return std::clamp(1.0 / (1.0 + std::exp(-z)), 0.0, 1.0);
}

std::string Offers::bucket(std::string_view context) const {
    // A risk of 0.52 and three watched adverts in the hub give "hub|mid|ad". The text begins the
    // arm keys in the state file, so changing a label or a threshold cuts players off from what
    // their arms have learned.
    const double risk = churn_risk();
    const char* band = risk > 0.6 ? "hi" : risk > 0.35 ? "mid" : "lo";
    const char* habit = _f.get("ads").as_int() >= 3 ? "ad" : "noad";
    return std::string(context) + "|" + band + "|" + habit;
}

// --- Sampling -----------------------------------------------------------------

double Offers::sample_gamma(double k) {
    // Written as a negation so that NaN fails it as well and falls back to 1.
    if (!(k >= ARM_MIN) || !std::isfinite(k)) k = 1.0;
    // The rejection method below needs a shape of at least 1, so a smaller one is drawn at k + 1
    // and scaled down: 0.5 draws at 1.5 and multiplies by u squared. The recursion goes one level
    // deep.
    if (k < 1.0) {
        const double u = _rng.randf();
        return sample_gamma(k + 1.0) * std::pow(u, 1.0 / k);
    }
    const double d = k - 1.0 / 3.0;
    const double c = 1.0 / std::sqrt(9.0 * d);
    while (true) {
        const double x = _rng.randfn();
        double v = 1.0 + c * x;
        if (v <= 0.0) continue;
        v = v * v * v;
        const double u = _rng.randf();
        // A cheap bound that accepts without logarithms; the exact test follows when it fails,
        // with u > 0 keeping log away from zero.
        if (u < 1.0 - 0.0331 * x * x * x * x) return d * v;
        if (u > 0.0 && std::log(u) < 0.5 * x * x + d * (1.0 - v + std::log(v))) return d * v;
    }
}

double Offers::sample_beta(double a, double b) {
    const double x = sample_gamma(a);
    const double y = sample_gamma(b);
    // Two gamma draws make one beta draw. The floor avoids dividing zero by zero when both are
    // vanishingly small.
    return x / std::max(x + y, 1e-9);
}

// Creates the arm at the prior on first use, so even a pick that shows nothing adds entries to the
// saved table.
Var& Offers::_arm(const std::string& key) {
    Var* found = _arms.as_dict().find(key);
    if (found) return *found;
    _arms[key] = prior();
    return _arms[key];
}

double Offers::_sample_arm(const std::string& key) {
    const Var& a = _arm(key);
    return sample_beta(a.get("a").as_real(1.0), a.get("b").as_real(1.0));
}

// --- Choices ------------------------------------------------------------------

std::string Offers::pick_ad_prompt(std::string_view context) {
    const std::string b = bucket(context);
    // The empty name stands for no prompt and competes with an arm of its own. In a context
    // without placements, such as the shop, it is the sole candidate.
    std::vector<std::string> candidates{""};
    if (context == OfferEvent::CONTEXT_DEATH) {
        candidates.emplace_back(OfferEvent::PLACEMENT_REVIVE);
    } else if (context == OfferEvent::CONTEXT_RUN_END) {
        candidates.emplace_back(OfferEvent::PLACEMENT_DOUBLE_SEEDS);
        const bool never_watched = !_f.has("last_ad_t");
        if (_f.get("runs").as_int() >= 3 && (never_watched || _now() - _num("last_ad_t") >= 300.0)) {
            candidates.emplace_back(OfferEvent::PLACEMENT_INTERSTITIAL);
        }
    } else if (context == OfferEvent::CONTEXT_LEVELUP) {
        candidates.emplace_back(OfferEvent::PLACEMENT_REROLL);
    } else if (context == OfferEvent::CONTEXT_MENU || context == OfferEvent::CONTEXT_HUB) {
        candidates.emplace_back(OfferEvent::PLACEMENT_FREE_CHEST);
        candidates.emplace_back(OfferEvent::PLACEMENT_SPIN);
    }
    std::string best;
    double best_s = -1.0;
    for (const std::string& c : candidates) {
        double s = _sample_arm(b + "#ad:" + c);
        // Showing nothing is handicapped: its draw of 0.5 counts as 0.3, so a prompt drawing 0.31
        // wins.
        if (c.empty()) s *= 0.6;
        // At a churn risk of 0.52 the interstitial keeps 0.48 of its draw, so it gives way as the
        // player seems likelier to leave.
        if (c == OfferEvent::PLACEMENT_INTERSTITIAL) s *= 1.0 - churn_risk();
        if (s > best_s) {
            best_s = s;
            best = c;
        }
    }
    return best;
}

bool Offers::_eligible(const OfferDef& offer, std::string_view context) const {
    // An offer without triggers fits every context.
    if (!offer.triggers.empty()) {
        bool listed = false;
        for (const Var& t : offer.triggers.as_array()) listed = listed || t.as_string_view() == context;
        if (!listed) return false;
    }
    if (offer.kind == "ad_prompt") return false;
    if (_f.get("sessions").as_int() < offer.min_sessions) return false;
    // An offer never shown reads as 0, long past under Unix time. A caller's own clock must
    // therefore start beyond the longest cooldown.
    const double last = _f.get("offer_last").get(offer.id).as_real(0.0);
    if (_now() - last < offer.cooldown_s) return false;
    if (offer.kind == "starter" && (_f.get("starter_done").as_bool() || _f.get("runs").as_int() < 2)) return false;
    if (offer.kind == "comeback" && churn_risk() < 0.5) return false;
    return true;
}

std::shared_ptr<const OfferDef> Offers::pick_offer(std::string_view context) {
    // Without the hook the player is taken for a child and gets no offer. A missing flags object,
    // by contrast, does not block offers.
    const bool child = _hooks.is_child ? _hooks.is_child() : true;
    if (child || (_hooks.flags && !_hooks.flags->is_on("offers")) || !_data) return nullptr;
    const std::string b = bucket(context);
    std::shared_ptr<const OfferDef> best;
    // Starting at 0 with a strict comparison means an offer of priority 0 can't win.
    double best_s = 0.0;
    for (const auto& def : _data->all("offers")) {
        auto offer = std::dynamic_pointer_cast<const OfferDef>(def);
        if (!offer || !_eligible(*offer, context)) continue;
        // Priority scales the draw: 0.4 at priority 2 scores 0.8 and beats 0.7 at priority 1.
        const double s = _sample_arm(b + "#" + offer->arm_key()) * offer->priority;
        if (s > best_s) {
            best_s = s;
            best = offer;
        }
    }
    // Showing nothing draws too, at half weight, so it can't beat a score above 0.5. A draw of 0.9
    // counts as 0.45 and holds back an offer scoring 0.4.
    if (!best || _sample_arm(b + "#none") * 0.5 > best_s) return nullptr;
    // The cooldown runs from the showing, whatever the player answers.
    _f["offer_last"][best->id] = _now();
    log_event(OfferEvent::OFFER_SHOWN,
              Var::dict({{"offer", best->id}, {"arm", best->arm_key()}, {"context", context}, {"bucket", b}}));
    return best;
}

void Offers::record_outcome(std::string_view offer_id, bool accepted) {
    auto offer = _data ? _data->offer(offer_id) : nullptr;
    // An id without a definition serves as the key itself, so a placement name such as "revive"
    // reaches the arms ending in "#ad:revive".
    const std::string key = offer ? offer->arm_key() : std::string(offer_id);
    if (accepted && offer && offer->kind == "starter") _f["starter_done"] = true;
    // The context comes from the offer's first trigger when that is a known one, and is the menu
    // otherwise.
    std::string context = OfferEvent::CONTEXT_MENU;
    if (offer && !offer->triggers.empty()) {
        const std::string first = offer->triggers.at(0).as_string();
        for (const char* known : {OfferEvent::CONTEXT_MENU, OfferEvent::CONTEXT_RUN_END, OfferEvent::CONTEXT_DEATH,
                                  OfferEvent::CONTEXT_LEVELUP, OfferEvent::CONTEXT_SHOP, OfferEvent::CONTEXT_HUB,
                                  OfferEvent::CONTEXT_STARTUP}) {
            if (first == known) context = first;
        }
    }
    const std::string own = bucket(context) + "#" + key;
    const char* side = accepted ? "a" : "b";
    bool own_seen = false;
    // Only the id is passed in, not the bucket it was shown under, so the answer is credited to
    // all arms with this key. Accepting "gems" raises a in both "menu|lo|ad#gems" and
    // "shop|hi|noad#gems". The "#" in the tail keeps "big_gems" from matching.
    for (auto& [arm_key, value] : _arms.as_dict()) {
        if (ends_with(arm_key, "#" + key) || ends_with(arm_key, "#ad:" + key)) {
            value[side] = value.get(side).as_real(1.0) + 1.0;
            own_seen = own_seen || arm_key == own;
        }
    }
    // Covers a bucket that has no arm yet, without counting twice one the loop has reached. A
    // first acceptance leaves a = 2 and b = 1, a mean of 2/3.
    if (!own_seen) {
        Var& a = _arm(own);
        a[side] = a.get(side).as_real(1.0) + 1.0;
    }
    log_event(accepted ? OfferEvent::OFFER_ACCEPTED : OfferEvent::OFFER_DISMISSED,
              Var::dict({{"offer", offer_id}, {"arm", key}}));
    save();
}

}  // namespace fw
