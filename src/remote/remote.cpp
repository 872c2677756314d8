/*
 * Holds the remote configuration and acts on it. start() loads the cached copy and listens for
 * sign-in; a successful sign-in, or a return to the foreground after the ttl, runs refresh(). A
 * fetched result passes through accept(), which replaces the configuration, refills the shared
 * flags, writes the cache, updates the screen and then tells listeners. The getters read the
 * current configuration on each call and fall back to defaults for missing or unusable fields.
 * apply() compares that state with the banner and gate on screen, so it can be run repeatedly.
 */
#include "remote/remote.hpp"

#include <cctype>
#include <chrono>
#include <limits>

#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/utf8.hpp"
#include "engine/scene/node.hpp"
#include "online/online.hpp"
#include "online/remote_flags.hpp"
#include "remote/remote_layers.hpp"

namespace fw {

namespace {
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

// Expects `b` not to be negative, as the subtraction in the check would itself overflow. sat_mul
// likewise expects two non-negative values.
int64_t sat_add(int64_t a, int64_t b) {
    return a > I64_MAX - b ? I64_MAX : a + b;
}

int64_t sat_mul(int64_t a, int64_t b) {
    // Handled first because the check below divides by `b`.
    if (a == 0 || b == 0) return 0;
    return a > I64_MAX / b ? I64_MAX : a * b;
}

// The whole number the field's digits spell ("4b2" reads 42), saturating.
int64_t field_number(std::string_view field) {
    int64_t n = 0;
    for (char c : field) {
        if (c < '0' || c > '9') continue;
        n = sat_add(sat_mul(n, 10), c - '0');
    }
    return n;
}

// A flag's value as the server meant it: 0, "", false, null and empty
// containers are off.
bool truthy(const Var& v) {
    // Strings count by length alone, so "0" and "false" are both on.
    switch (v.type()) {
        case VarType::NIL:
            return false;
        case VarType::BOOL:
            return v.as_bool();
        case VarType::INT:
            return v.as_int() != 0;
        case VarType::REAL:
            return v.as_real() != 0.0;
        case VarType::STRING:
            return !v.as_string_view().empty();
        case VarType::ARRAY:
        case VarType::DICT:
            return !v.empty();
    }
    return false;
}

// An address the update button may open: https only, no spaces or control
// characters, something after the scheme.
bool is_https_url(std::string_view url) {
    constexpr std::string_view SCHEME = "https://";
    if (url.size() <= SCHEME.size() || url.size() > 2048) return false;
    for (size_t i = 0; i < SCHEME.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != SCHEME[i]) return false;
    // The cast keeps bytes from 0x80 up from turning negative and being taken for control
    // characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

// Accepts a dictionary as it is, or JSON text. Text is checked for size and nesting before
// parsing, so an oversized or deeply nested answer is never parsed.
std::optional<Var> as_config(const Var& result) {
    if (result.is_dict()) return result;
    if (!result.is_string()) return std::nullopt;
    const std::string_view text = result.as_string_view();
    if (text.size() > Remote::CONFIG_MAX_BYTES || !json_depth_within(text)) return std::nullopt;
    return Var::parse(text);
}
}  // namespace

// An empty version or a negative build means the app's own; a build of 0 is kept as given. The
// events, online, flags and files objects are held by reference and must outlive this one.
Remote::Remote(Events& events, Online& online, RemoteFlags& flags, const Files& files, Options options)
    : _events(events), _online(online), _flags(flags), _files(files), _options(std::move(options)) {
    _version = _options.version.empty() ? std::string(APP_VERSION) : _options.version;
    _build = _options.build < 0 ? APP_BUILD : _options.build;
}

// The host owns both nodes, and the weak references read null if it has already freed them.
Remote::~Remote() {
    if (MaintenanceBanner* b = _banner.get()) b->queue_free();
    if (ForceUpdate* g = _gate.get()) g->queue_free();
}

void Remote::start() {
    if (auto text = _files.read_user(CACHE_FILE)) {
        std::optional<Var> cached =
            text->size() <= CONFIG_MAX_BYTES && json_depth_within(*text) ? Var::parse(*text) : std::nullopt;
        if (cached && is_acceptable(*cached)) {
            _cfg = *cached;
            // Only the flags take effect from the cache here; no banner or gate is shown and
            // `changed` is not emitted.
            _fill_flags();
        } else {
            log_warning(format("Remote: ignoring %s: not a configuration object", CACHE_FILE));
        }
    }
    _events.auth_done.connect(this, [this](bool ok, const std::string&) {
        if (ok) refresh().detach();
    });
}

// "flags" must be present and a dictionary, though it may be empty. Other fields are checked where
// they are read.
bool Remote::is_acceptable(const Var& cfg) {
    return cfg.is_dict() && cfg.has("flags") && cfg.get("flags").is_dict();
}

double Remote::_now() const {
    if (_options.clock) return _options.clock();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Remote::_fill_flags() {
    // Cleared first so that a flag absent from the new configuration does not linger with its old
    // value.
    _flags.clear();
    const Var& flags = _cfg.get("flags");
    if (!flags.is_dict()) return;
    for (const auto& [name, value] : flags.as_dict()) _flags.set(name, truthy(value));
}

// The fallback covers only a missing flag. One that is present but null reads as false.
bool Remote::flag(std::string_view name, bool fallback) const {
    const Var& flags = _cfg.get("flags");
    if (!flags.is_dict() || !flags.has(name)) return fallback;
    return truthy(flags.get(name));
}

// "1.4.2" with build 7 gives 1,000,000 + 40,000 + 200 + 7 = 1,040,207, and missing fields count as
// 0. Codes sort like versions as long as the second field, the third field and the build each stay
// below 100.
int64_t Remote::version_code(std::string_view version, int64_t build) {
    if (version.empty()) version = APP_VERSION;
    if (build < 0) build = APP_BUILD;
    int64_t fields[3] = {0, 0, 0};
    for (int i = 0; i < 3 && !version.empty(); ++i) {
        const size_t dot = version.find('.');
        fields[i] = field_number(version.substr(0, dot));
        version = dot == std::string_view::npos ? std::string_view{} : version.substr(dot + 1);
    }
    int64_t code = sat_mul(fields[0], 1'000'000);
    code = sat_add(code, sat_mul(fields[1], 10'000));
    code = sat_add(code, sat_mul(fields[2], 100));
    return sat_add(code, build);
}

int64_t Remote::app_version_code() const {
    return version_code(_version, _build);
}

bool Remote::needs_update() const {
    const Var& min = _cfg.get("min_client");
    if (!min.is_number()) return false;
    const int64_t need = min.is_int() ? min.as_int() : saturating_trunc(min.as_real());
    // Strictly less: a client exactly at the minimum needs no update.
    return app_version_code() < need;
}

// An empty dictionary means no maintenance. An active one has a "message" even if the server sent
// none, so apply() can test for emptiness alone.
Var Remote::maintenance() const {
    const Var& m = _cfg.get("maintenance");
    if (!m.is_dict() || !truthy(m.get("active"))) return Var::dict();
    // Copied so that shortening the message leaves the stored configuration, and the cache written
    // from it, intact.
    Var out = m.deep_copy();
    if (out.get("message").is_string())
        out["message"] = utf8_prefix(out.get("message").as_string_view(), NOTICE_MAX);
    else
        out["message"] = std::string();
    return out;
}

std::string Remote::notice_text() const {
    Var m = maintenance();
    std::string text = m.get("message").as_string();
    return text.empty() ? std::string(MAINTENANCE_TEXT) : text;
}

std::string Remote::update_url() const {
    const Var& url = _cfg.get("store_url");
    if (url.is_string() && is_https_url(url.as_string_view())) return url.as_string();
    return _options.store_page ? _options.store_page() : std::string();
}

// A ttl of 0 is valid and makes nearly every return to the foreground fetch again; a negative or
// non-numeric one gives the default.
double Remote::ttl() const {
    const Var& t = _cfg.get("ttl");
    return t.is_number() && t.as_real() >= 0.0 ? t.as_real() : DEFAULT_TTL;
}

// Being offline or getting no result leaves the current configuration in force.
Task<void> Remote::refresh() {
    if (!_online.is_online()) co_return;
    std::optional<Var> result = co_await _online._rpc("remote_config", Var::dict());
    if (result) accept(*result);
}

// A rejected result changes nothing, neither memory nor cache. On success `changed` comes last, so
// listeners already see the new values and flags.
bool Remote::accept(const Var& result) {
    std::optional<Var> cfg = as_config(result);
    if (!cfg || !is_acceptable(*cfg)) return false;
    _cfg = *cfg;
    _fetched_at = _now();
    _fill_flags();
    // A cache that cannot be written only costs the next offline start.
    _files.write_user(CACHE_FILE, _cfg.dump());
    apply();
    changed.emit();
    return true;
}

void Remote::on_foreground() {
    // The fetch time moves only when a result is accepted, so after a failed fetch the next return
    // to the foreground tries again.
    if (_now() - _fetched_at > ttl()) refresh().detach();
}

void Remote::apply() {
    if (!_options.host || !_options.kit) return;
    if (_options.main_scene_running && !_options.main_scene_running()) return;
    const bool notice = !maintenance().empty();
    if (!notice) {
        if (MaintenanceBanner* b = _banner.get()) b->queue_free();
        // The node lives on until its queued deletion. Dropping the reference now keeps a later
        // apply() from reusing a banner about to vanish.
        _banner = {};
    } else {
        if (!_banner.get())
            _banner = WeakRef<MaintenanceBanner>(
                _options.host->add_child(std::make_unique<MaintenanceBanner>(*_options.kit)));
        _banner.get()->set_text(notice_text());
    }
    // A gate already on screen is left as it is, with the address and version it was given when
    // created.
    if (needs_update() && !_gate.get()) {
        auto gate =
            std::make_unique<ForceUpdate>(*_options.kit, _files, [open = _options.open_url](const std::string& url) {
                if (open && !url.empty()) open(url);
            });
        gate->set_target_url(update_url());
        gate->set_version(_version, app_version_code());
        _gate = WeakRef<ForceUpdate>(_options.host->add_child(std::move(gate)));
    } else if (!needs_update()) {
        // The gate holds its own pause and lets it go as it leaves.
        if (ForceUpdate* g = _gate.get()) g->queue_free();
        _gate = {};
    }
}

MaintenanceBanner* Remote::banner() const {
    return _banner.get();
}

ForceUpdate* Remote::gate() const {
    return _gate.get();
}

}  // namespace fw
