/*
 * Keeps the player's birth year in a small record file and derives from it whether the player
 * counts as a child. start() loads the year, show_prompt_if_needed() puts up the prompt while no
 * year is known, and set_birth_year() stores the answer and announces it. A year that is loaded,
 * typed or set has to pass valid_year, and 0 stands for none.
 */
#include "agegate/age_gate.hpp"

#include <charconv>
#include <ctime>
#include <memory>

#include "agegate/age_prompt.hpp"
#include "engine/io/config_file.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/node.hpp"

namespace fw {

AgeGate::AgeGate(const Files& files, Options options) : _files(files), _options(std::move(options)) {}

// The prompt lives in the host's tree but was given a reference to this gate, so it must go too.
// The weak reference is null if it has already gone.
AgeGate::~AgeGate() {
    if (AgePrompt* p = _prompt.get()) p->queue_free();
}

int AgeGate::current_year() const {
    if (_options.current_year) return _options.current_year();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900: 124 means 2024.
    return tm.tm_year + 1900;
}

bool AgeGate::valid_year(int year, int current) {
    // The lower bound is exclusive: current - MAX_AGE is refused, the year after it accepted.
    return year > current - MAX_AGE && year <= current;
}

bool AgeGate::accepts_text(std::string_view text, int current) {
    if (text.empty() || text.size() > 4) return false;
    int year = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
    // Parsing must consume the whole text; "19a5" stops at the "a" and is refused.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return valid_year(year, current);
}

void AgeGate::start() {
    ConfigFile record;
    _birth_year = 0;
    if (!record.load(_files.user_dir() / RECORD_FILE)) return;
    const Var v = record.get_value(SECTION, KEY);
    if (!v.is_int()) return;
    const int64_t year = v.as_int();
    // The range is checked in 64 bits before the cast to int. A stored 0 is passed over without a
    // warning.
    if (year > 0 && year <= INT32_MAX && valid_year(static_cast<int>(year), current_year())) {
        _birth_year = static_cast<int>(year);
    } else if (year != 0) {
        log_warning(
            format("AgeGate: the stored birth year %lld makes no sense; asking again", static_cast<long long>(year)));
    }
}

bool AgeGate::show_prompt_if_needed() {
    if (known()) return false;
    // One prompt at a time: while it is up, further calls just return true.
    if (_prompt.get()) return true;
    if (_options.headless || !_options.host || !_options.kit) return false;
    if (_options.main_scene_running && !_options.main_scene_running()) return false;
    _prompt = WeakRef<AgePrompt>(_options.host->add_child(std::make_unique<AgePrompt>(*this, *_options.kit)));
    return _prompt.get() != nullptr;
}

int AgeGate::age() const {
    // Only the year is known, so the birthday counts as past: born in 2010, the player is 14
    // throughout 2024.
    return known() ? current_year() - _birth_year : -1;
}

bool AgeGate::is_child() const {
    // An unknown age counts as a child's.
    return !known() || age() < CHILD_AGE;
}

bool AgeGate::set_birth_year(int year) {
    if (!valid_year(year, current_year())) return false;
    _birth_year = year;
    ConfigFile record;
    record.set_value(SECTION, KEY, Var(static_cast<int64_t>(year)));
    // Unwritable: the year holds for this run only, and the prompt returns next time.
    if (!record.save(_files.user_dir() / RECORD_FILE))
        log_warning(format("AgeGate: could not write %s; the year holds for this run only", RECORD_FILE));
    const bool child = is_child();
    // The new year is already in place for is_child(), and the setting is applied before listeners
    // of age_set hear of it.
    if (_options.apply_age) _options.apply_age(child);
    age_set.emit(child);
    return true;
}

AgePrompt* AgeGate::prompt() const {
    return _prompt.get();
}

}  // namespace fw
