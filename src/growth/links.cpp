/*
 * Turns the text of an invite link into a small record of strings. The query is read first and the
 * path second, both through the same field names and the same length check, so the later source
 * wins when both give a usable value. Helpers pass views into the caller's text around, and a
 * value is copied only when it has been decoded and is about to be stored. Unrecognised or
 * malformed pieces are skipped without an error, which leaves an empty record at worst.
 */
#include "growth/links.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace fw {

namespace {

// The result is a view into the argument's characters, so it may be used only while that text
// lives.
std::string_view trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Only s is lowered, so the prefix must already be in lower case to match.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part.
// Callers skip the empty ones where they don't matter.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The field a query key or path segment names; empty for anything else.
std::string_view field_of(std::string_view name, bool path) {
    // The one-letter forms count only in a path: "/i/AB" names a code, while "?i=AB" is ignored.
    // Names are compared with case.
    if (name == "invite" || (path && name == "i")) return "code";
    if (name == "party" || (path && name == "p")) return "party";
    if (name == "clan" || (path && name == "c")) return "clan";
    return {};
}

// Anything but a code or party gets the clan limit, so callers must rule out an empty field first.
size_t limit_of(std::string_view field) {
    if (field == "code") return Links::CODE_MAX;
    if (field == "party") return Links::PARTY_MAX;
    return Links::CLAN_MAX;
}

}  // namespace

std::string Links::percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist, so a "%4" at the end is copied as it stands. "%41" becomes 4 *
        // 16 + 1 = 65, the letter A. Decoded output is not scanned again: "%2541" yields "%41".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex(text[i + 1]);
            const int lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool Links::is_app_link(std::string_view text) {
    const std::string prefix = std::string(SCHEME) + "://";
    return starts_with_nocase(text, prefix);
}

Var Links::parse(std::string_view uri) {
    std::string_view text = trim(uri);
    Var out = Var::dict();
    // The limit is inclusive and counts bytes after decoding and trimming. A refused value leaves
    // an earlier one in place, so an empty or over-long path code does not wipe out the query's.
    const auto put = [&out](std::string_view field, std::string value) {
        // Over-long values are nothing a real code, room or clan holds.
        if (value.empty() || value.size() > limit_of(field)) return;
        out[field] = std::move(value);
    };

    std::string_view link = text;
    const size_t question = text.find('?');
    if (question != std::string_view::npos) {
        link = text.substr(0, question);
        std::string_view query = text.substr(question + 1);
        // A second '?' or a '#' ends the query. npos is the largest size_t, so min picks whichever
        // mark comes first, or keeps everything when neither is there.
        query = query.substr(0, std::min(query.find('?'), query.find('#')));
        for (std::string_view pair : split(query, '&')) {
            if (pair.empty()) continue;
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos) continue;
            const std::string_view key = pair.substr(0, eq);
            std::string_view raw = pair.substr(eq + 1);
            // The value stops at a second '=': "invite=AB=CD" gives "AB".
            raw = raw.substr(0, raw.find('='));
            const std::string_view field = field_of(key, false);
            if (field.empty()) continue;
            put(field, std::string(trim(percent_decode(raw))));
        }
    }

    std::string_view path;
    const std::string app_prefix = std::string(SCHEME) + "://";
    if (starts_with_nocase(link, app_prefix)) {
        path = link.substr(app_prefix.size());
    } else if (starts_with_nocase(link, "https://") || starts_with_nocase(link, "http://")) {
        std::string_view rest = link.substr(link.find("//") + 2);
        const size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        std::vector<std::string_view> segments = split(rest, '/');
        // Only the first two segments after the host matter. For "i/AB12/x" the length is 1 + 1 +
        // 4 = 6, which leaves "i/AB12".
        if (segments.size() >= 2) path = rest.substr(0, segments[0].size() + 1 + segments[1].size());
    }
    // A link without a query still carries its fragment here, which would otherwise become part of
    // the code.
    path = path.substr(0, path.find('#'));
    std::vector<std::string_view> segments;
    for (std::string_view s : split(path, '/'))
        if (!s.empty()) segments.push_back(s);
    if (segments.size() >= 2) {
        const std::string_view field = field_of(segments[0], true);
        if (!field.empty()) {
            // A path value replaces one from the query.
            put(field, std::string(trim(percent_decode(segments[1]))));
        }
    }

    if (out.has("code")) {
        std::string code = std::string(trim(out.get("code").as_string()));
        // toupper needs a value in unsigned char range, hence the lambda's parameter type; a plain
        // negative char would be undefined behaviour.
        std::transform(code.begin(), code.end(), code.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (code.empty())
            out.as_dict().erase("code");
        else
            out["code"] = code;
    }
    return out;
}

}  // namespace fw
