/*
 * Reads argument dictionaries into plain structs, picks a chunk from a map and runs a bounded loop
 * around a callback. Both readers start from the struct's defaults and overwrite only the keys
 * they know, so unknown keys pass silently and a non-dictionary leaves every default. They share
 * one strict number parser but choose their own fallback for bad text. Nothing here keeps state
 * between calls.
 */
#include "tools/art_tools.hpp"

#include <charconv>
#include <cmath>

namespace fw {

namespace {

// The command line turns a word without "=" into a flag of value "true".
constexpr std::string_view BARE = "true";

// Succeeds only when the parser uses up the whole text: "12x", "+5", an empty string and values
// beyond 64 bits all give nullopt.
std::optional<int64_t> whole(std::string_view s) {
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

ElevPreviewArgs read_elev_preview_args(const ToolArgs& args) {
    ElevPreviewArgs a;
    if (!args.all().is_dict()) return a;
    for (const auto& [key, value] : args.all().as_dict()) {
        const std::string v = value.to_text();
        if (v == BARE) continue;
        if (key == "biome")
            a.biome = v;
        else if (key == "seed")
            a.seed = whole(v).value_or(0);
        else if (key == "shot")
            a.shot = v == "1";
        else if (key == "out")
            a.out = v;
    }
    return a;
}

DrawBenchArgs read_draw_bench_args(const ToolArgs& args) {
    DrawBenchArgs a;
    if (!args.all().is_dict()) return a;
    for (const auto& [raw, value] : args.all().as_dict()) {
        const std::string_view key = std::string_view(raw).starts_with("--") ? std::string_view(raw).substr(2) : raw;
        const std::string v = value.to_text();
        if (key == "frames")
            a.frames = whole(v).value_or(a.frames);
        else if (key == "enemies")
            a.enemies = whole(v).value_or(a.enemies);
        else if (key == "warm")
            a.warm = whole(v).value_or(a.warm);
        else if (key == "hero")
            a.hero = v;
        else if (key == "shot")
            a.shot = v;
    }
    // A mean over no frames divides by zero; negative counts mean nothing.
    if (a.frames < 1) a.frames = 1;
    if (a.warm < 0) a.warm = 0;
    if (a.enemies < 0) a.enemies = 0;
    return a;
}

std::optional<std::pair<int, int>> showcase_chunk(const ElevationMap& map) {
    std::optional<std::pair<int, int>> best;
    const Chunk* b = nullptr;
    for (int cy = -2; cy <= 2; ++cy)
        for (int cx = -2; cx <= 2; ++cx) {
            const Chunk& c = map.chunk_at(cx, cy);
            if (!c.has_plateau()) continue;
            const bool central = std::hypot(double(cx), double(cy)) <= 1.5;
            // Equal widths keep the chunk scanned first. While the best has no mesa, a chunk
            // within 1.5 replaces it even without one: (1, 1) at about 1.41 counts, (2, 0) does
            // not.
            if (!b || c.mesa.w > b->mesa.w || (central && b->mesa.empty())) {
                best = std::make_pair(cx, cy);
                b = &c;
            }
        }
    return best;
}

int spawn_up_to(int live, int want, const std::function<bool(int index)>& spawn) {
    int made = 0;
    // With live 3 and want 5 the callback gets 3, then 4; with live at or above want it is never
    // called.
    for (int i = live; i < want; ++i) {
        if (!spawn(i)) break;
        ++made;
    }
    return made;
}

}  // namespace fw
