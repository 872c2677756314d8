/*
 * Turns app links, sign-ins, finished runs and settings changes into invite redemptions, referral
 * gifts, review prompts and push registration. start() loads the saved state and connects the
 * signals, started() then acts on the launch link, and process() must be called regularly because
 * delayed work waits in its list. A link is stored in _link and on disk before apply_link uses it,
 * so it outlives a restart or a spell offline. Push runs from start_push through the plugin's
 * token signal to register_push, which sign-in and settings changes call again.
 */
#include "growth/growth.hpp"

#include <chrono>
#include <cmath>

#include "contracts/events.hpp"
#include "engine/core/local_date.hpp"
#include "engine/io/config_file.hpp"
#include "engine/log/log.hpp"
#include "growth/links.hpp"
#include "online/online.hpp"
#include "online/push_categories.hpp"
#include "social/social.hpp"

namespace fw {

namespace {

// The gift kinds a referral may pay, each a whole amount.
constexpr const char* GIFT_KINDS[] = {"gold", "gems", "bp_xp", "hero_xp"};

}  // namespace

Growth::Growth(Events& events, Online& online, Social& social, const Files& files, Hooks hooks)
    : _events(events), _online(online), _social(social), _files(files), _hooks(std::move(hooks)) {}

Growth::~Growth() = default;

// The clock hook has to count in seconds like the system clock, since the result is saved and
// later compared with REVIEW_COOLDOWN.
int64_t Growth::now() const {
    if (_hooks.clock) return _hooks.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// --- State --------------------------------------------------------------------------

void Growth::load() {
    ConfigFile file;
    file.set_source(STATE_FILE);
    if (!file.load(_files.user_dir() / STATE_FILE)) return;
    const Var link = file.get_value(SECTION, "link");
    // The stored link is checked like a new one: the file is the player's.
    if (link.is_dict()) {
        // Rebuilds a link text so that Links::parse applies its checks again. The stored key
        // "code" goes by "invite" in a link: code ABC with party R1 becomes invite=ABC&party=R1.
        std::string query;
        for (const char* key : {"code", "party", "clan"}) {
            if (!link.get(key).is_string()) continue;
            if (!query.empty()) query += '&';
            query += std::string(key == std::string_view("code") ? "invite" : key) + "=" + link.get(key).as_string();
        }
        _link = Links::parse(std::string(Links::SCHEME) + "://?" + query);
    }
    const std::string outcome = file.get_value(SECTION, "last_outcome").as_string();
    if (outcome == "win" || outcome == "loss") _last_outcome = outcome;
    const Var days = file.get_value(SECTION, "days");
    if (days.is_array())
        for (size_t i = 0; i < days.size(); ++i)
            if (days.at(i).is_string()) _days.push_back(days.at(i).as_string());
    while (_days.size() > DAYS_KEPT) _days.as_array().erase(_days.as_array().begin());
    // Zero stands for no prompt so far, so anything but a positive whole number leaves the
    // default.
    const Var review = file.get_value(SECTION, "last_review");
    if (review.is_int() && review.as_int() > 0) _last_review = review.as_int();
}

// Writes the whole state from memory into a fresh file, so a call before load() would replace the
// stored values with defaults. A failed write is only logged and the values in memory stay.
void Growth::save() const {
    ConfigFile file;
    file.set_value(SECTION, "link", _link.deep_copy());
    file.set_value(SECTION, "last_outcome", Var(_last_outcome));
    file.set_value(SECTION, "days", _days.deep_copy());
    file.set_value(SECTION, "last_review", Var(_last_review));
    if (!file.save(_files.user_dir() / STATE_FILE)) log_warning(std::string("growth: could not write ") + STATE_FILE);
}

void Growth::track_day() {
    const std::string today = _hooks.today ? _hooks.today() : local_date();
    // The whole list is searched, not just its end, so a clock set back to a day already kept does
    // not count it twice.
    for (size_t i = 0; i < _days.size(); ++i)
        if (_days.at(i).as_string_view() == today) return;
    _days.push_back(today);
    while (_days.size() > DAYS_KEPT) _days.as_array().erase(_days.as_array().begin());
    save();
}

// Counts distinct days, not a streak, and stops growing at DAYS_KEPT.
int64_t Growth::session_days() const {
    return static_cast<int64_t>(_days.size());
}

// --- Start ----------------------------------------------------------------------------

void Growth::start() {
    // Comes before the connections because their handlers may save, which would overwrite a state
    // not yet read.
    load();
    if (GrowthPlugin* plugin = _hooks.plugin) {
        plugin->deep_link.connect(this, [this](const std::string& uri) { handle_uri(uri); });
        plugin->push_token.connect(this, [this](const std::string& token) { on_token(token); });
        plugin->push_error.connect(this, [](const std::string& text) { log_info("growth: push error " + text); });
        plugin->review_done.connect(
            this, [](bool done) { log_info(std::string("growth: review flow ") + (done ? "true" : "false")); });
    }
    _events.auth_done.connect(this, [this](bool ok, const std::string&) {
        if (ok) after_sign_in().detach();
    });
    _events.run_started.connect(this, [this](const std::string&, const std::string&, int64_t) { _in_run = true; });
    _events.run_ended.connect(this, [this](const Var& result) { on_run_ended(result); });
    _events.setting_changed.connect(this, [this](const std::string& key, const Var&) {
        if (key.rfind("push_", 0) != 0) return;
        // With a token the server needs the new opt-out list, and for a child it must drop the
        // registration. Otherwise this may be the first category switched on, so push is started
        // instead.
        if (!_token.empty() || is_under_13())
            register_push().detach();
        else
            start_push();
    });
    track_day();
    if (_hooks.plugin) {
        // Only remembered here; started() acts on it.
        _launch = _hooks.plugin->getLaunchUri();
    } else {
        for (const std::string& arg : _hooks.launch_args) {
            if (Links::is_app_link(arg)) {
                _launch = arg;
                break;
            }
        }
    }
    after(REVIEW_DELAY, [this] {
        if (session_days() >= 3) maybe_review("day3");
    });
}

void Growth::started() {
    // A launch link takes the place of the saved one, which is applied only when the launch
    // brought none.
    if (!_launch.empty())
        handle_uri(_launch);
    else if (!_link.empty())
        apply_link().detach();
    start_push();
}

void Growth::process(double dt) {
    for (Delay& d : _delays) d.left -= dt;
    // Due delays run after the list is settled: one may add another.
    std::vector<std::function<void()>> due;
    for (auto it = _delays.begin(); it != _delays.end();) {
        if (it->left <= 0.0) {
            due.push_back(std::move(it->fn));
            it = _delays.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& fn : due) fn();
}

// Even a delay of zero waits for a later pass of process(), also when it is added by a function
// that process() is running.
void Growth::after(double seconds, std::function<void()> fn) {
    _delays.push_back({seconds, std::move(fn)});
}

// --- Links -----------------------------------------------------------------------------

void Growth::handle_uri(const std::string& uri) {
    // The same link can arrive both as the launch URI and through the plugin's signal; it is acted
    // on once per session. It is noted before parsing, so an unreadable one is not tried again
    // either.
    if (!_handled.insert(uri).second) return;
    Var link = Links::parse(uri);
    if (link.empty()) return;
    log_info("growth: deep link " + link.dump());
    _link = link;
    save();
    apply_link().detach();
}

Task<void> Growth::apply_link() {
    if (_applying || _link.empty()) co_return;
    // Start-up, a new link and a sign-in can each call this while an earlier call is still waiting
    // for the server. The flag turns the later call away, so both exits below must reset it.
    _applying = true;
    const Var link = _link.deep_copy();
    if (link.has("code")) {
        const Var reply = co_await _social.redeem_code(link.get("code").as_string());
        // An empty name means the code was not redeemed. Offline the whole link is kept; online it
        // counts as refused, and the party or clan part still goes ahead.
        const std::string name = reply.is_dict() ? reply.get("name").as_string() : std::string();
        if (!name.empty()) {
            _events.toast.emit("Invited by " + name + " - play 3 runs for a gift!");
        } else if (!_online.is_online()) {
            // Tried again after the next sign-in.
            _applying = false;
            co_return;
        }
    }
    // Cleared before the join, so a party is tried once. If the join fails, a clan in the same
    // link is opened instead.
    _link = Var::dict();
    save();
    bool joined = false;
    if (link.has("party")) joined = co_await _online.join_room(link.get("party").as_string());
    if (joined)
        _events.navigate.emit("lobby", Var::dict());
    else if (link.has("clan"))
        _events.navigate.emit("clan", Var::dict({{"group_id", link.get("clan").as_string()}}));
    _applying = false;
}

Task<void> Growth::after_sign_in() {
    // The steps are awaited in turn, so a code redeemed here goes to the server ahead of the
    // claim.
    if (!_link.empty()) co_await apply_link();
    if (!_token.empty()) co_await register_push();
    co_await claim_referral();
}

// --- Referral gifts ---------------------------------------------------------------------

Var Growth::checked_gift(const Var& reward) {
    Var out = Var::dict();
    if (!reward.is_dict()) return out;
    for (const char* kind : GIFT_KINDS) {
        const Var& amount = reward.get(kind);
        const double v = amount.is_number() ? amount.as_real() : 0.0;
        // Written as a negated range so that NaN fails too. 50.0 passes and becomes 50, while 0,
        // 2.5 and amounts above GIFT_MAX are dropped without affecting the other kinds.
        if (!(v >= 1.0 && v <= static_cast<double>(GIFT_MAX)) || v != std::floor(v)) continue;
        out[kind] = static_cast<int64_t>(v);
    }
    return out;
}

std::string Growth::gift_text(const Var& reward) {
    std::string out;
    for (const auto& [key, value] : reward.as_dict()) {
        if (!out.empty()) out += ", ";
        out += value.to_text() + " " + key;
    }
    return out;
}

Task<Var> Growth::claim_referral() {
    Var granted = Var::array();
    const std::optional<Var> reply = co_await _social._rpc("referral_claim");
    if (!reply || !reply->is_dict() || !reply->get("granted").is_array()) co_return granted;
    const Var& list = reply->get("granted");
    for (size_t i = 0; i < list.size(); ++i) {
        const Var& entry = list.at(i);
        const Var gift = checked_gift(entry.is_dict() ? entry.get("reward") : Var());
        // An entry with no usable amount is skipped on its own; the gifts after it are still paid.
        if (gift.empty()) {
            log_warning("growth: skipped referral gift " + entry.dump());
            continue;
        }
        if (_hooks.grant) _hooks.grant(gift);
        _events.toast.emit("Referral gift: " + gift_text(gift));
        granted.push_back(gift);
    }
    co_return granted;
}

// --- Runs and the review prompt --------------------------------------------------------------

void Growth::on_run_ended(const Var& result) {
    _in_run = false;
    const bool won = result.is_dict() && result.get("won").as_bool(false);
    // A result that is missing or malformed counts as a loss. The outcome is saved, so a loss
    // holds back the review prompt after a restart too, until a run is won.
    _last_outcome = won ? "win" : "loss";
    save();
    if (won) after(WIN_REVIEW_DELAY, [this] { maybe_review("win"); });
    after(CLAIM_DELAY, [this] { claim_referral().detach(); });
}

bool Growth::maybe_review(const std::string& reason) {
    if (_in_run || _last_outcome == "loss") return false;
    const int64_t t = now();
    if (_last_review > 0 && t - _last_review < REVIEW_COOLDOWN) return false;
    // With neither a plugin nor a store hook this returns before the time is stamped, so no
    // cooldown starts for a prompt that was not requested.
    if (_hooks.plugin)
        _hooks.plugin->requestReview();
    else if (_hooks.store_review)
        _hooks.store_review();
    else
        return false;
    log_info("growth: review prompt (" + reason + ")");
    _last_review = t;
    save();
    return true;
}

// --- Push ----------------------------------------------------------------------------------------

bool Growth::is_under_13() const {
    // With no hook to answer, the player is treated as a child and push stays off.
    return !_hooks.is_child || _hooks.is_child();
}

bool Growth::push_enabled(const std::string& id) const {
    for (const PushCategory& c : PUSH_CATEGORIES) {
        if (c.id != id) continue;
        const Var v = _hooks.setting ? _hooks.setting(std::string(c.setting)) : Var();
        // A setting that is missing or not a boolean counts as on; an unknown category id counts
        // as off.
        return v.is_bool() ? v.as_bool() : true;
    }
    return false;
}

Var Growth::optout() const {
    Var out = Var::dict();
    for (const PushCategory& c : PUSH_CATEGORIES)
        if (!push_enabled(std::string(c.id))) out[c.id] = true;
    return out;
}

void Growth::start_push() {
    if (!_hooks.plugin || is_under_13()) return;
    bool any = false;
    for (const PushCategory& c : PUSH_CATEGORIES) any = any || push_enabled(std::string(c.id));
    if (!any) return;
    if (_hooks.push.app_id.empty()) {
        log_info("growth: push is off: the push configuration is a stub");
        return;
    }
    if (_push_started) return;
    // Set only after the checks above have passed, so a start they turned down can be tried again
    // when a push setting changes. From here on, further calls do nothing.
    _push_started = true;
    if (_hooks.ask_notification_permission) _hooks.ask_notification_permission();
    _hooks.plugin->initPush(_hooks.push.app_id, _hooks.push.api_key, _hooks.push.project_id, _hooks.push.sender_id);
}

void Growth::on_token(const std::string& token) {
    // Kept even while offline, when register_push returns at once; after_sign_in then sends it.
    _token = token;
    register_push().detach();
}

Task<void> Growth::register_push() {
    if (!_online.is_online()) co_return;
    // Checked before the token, so a child's registration is removed even if this session has
    // none. Clearing the token keeps the next sign-in from calling this again.
    if (is_under_13()) {
        co_await _social._rpc("push_unregister");
        if (_hooks.plugin) _hooks.plugin->deletePushToken();
        _token.clear();
        co_return;
    }
    if (_token.empty()) co_return;
    Var payload = Var::dict();
    payload["token"] = _token;
    payload["platform"] = _hooks.platform;
    payload["u13"] = false;
    // Holds only the categories switched off, so it is empty when all are on.
    payload["optout"] = optout();
    co_await _social._rpc("push_register", payload);
}

}  // namespace fw
