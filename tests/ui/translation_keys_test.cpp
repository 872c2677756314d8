// Every text key a screen or an overlay can show has its English text: the
// keys the code writes down (found by reading the sources, comments left
// out), the keys it builds from a written prefix and a catalogue id, and the
// names and descriptions of the catalogue records the run interface shows. A
// key without English text reaches the player raw ("ERR_LOGIN_TITLE" over the
// start screen).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/rarity.hpp"
#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The English table: data/i18n/en.json, and the modes service's own strings,
// which it adds to the English table at start-up.
std::set<std::string> english_keys() {
    std::set<std::string> out;
    for (const char* rel : {"data/i18n/en.json", "data/modes/strings.json"}) {
        const std::optional<Var> table = Var::parse(read_text(fs::path(FW_SOURCE_ROOT) / rel));
        EXPECT_TRUE(table && table->is_dict()) << rel;
        if (!table || !table->is_dict()) continue;
        for (const std::string& k : table->as_dict().keys())
            if (table->get(k).is_string() && !table->get(k).as_string().empty()) out.insert(k);
    }
    return out;
}

struct Literal {
    std::string text;
    size_t begin = 0;  // the opening quote
    size_t end = 0;    // just past the closing quote
};

// The string literals of a C++ source, without those in comments.
std::vector<Literal> string_literals(const std::string& src) {
    std::vector<Literal> out;
    size_t i = 0;
    const size_t n = src.size();
    while (i < n) {
        const char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"' &&
                   (i == 0 || !std::isalnum(static_cast<unsigned char>(src[i - 1])))) {
            // A raw string: R"delim( ... )delim".
            const size_t open = src.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t end = src.find(close, open + 1);
            if (end == std::string::npos) break;
            out.push_back({src.substr(open + 1, end - open - 1), i, end + close.size()});
            i = end + close.size();
        } else if (c == '"' || c == '\'') {
            std::string text;
            size_t j = i + 1;
            while (j < n && src[j] != c) {
                if (src[j] == '\\' && j + 1 < n) ++j;
                text += src[j++];
            }
            if (c == '"') out.push_back({std::move(text), i, j + 1});
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// Upper-case words joined by underscores: the shape of almost every text key.
bool key_shaped(const std::string& s) {
    static const std::regex KEY("[A-Z][A-Z0-9]*(_[A-Z0-9]+)+");
    return std::regex_match(s, KEY);
}

// One upper-case word ("LOADING"): in the interface's own folders it is a key
// too, unless it is one of the few texts shown as written.
bool word_shaped(const std::string& s) {
    static const std::regex WORD("[A-Z][A-Z0-9]+");
    return std::regex_match(s, WORD);
}
const std::set<std::string>& shown_as_written() {
    static const std::set<std::string> words = {
        "HP",    "XP",         // bar and stat labels
        "II",                  // the pause button
        "ULT",   "SKL",        // ability button captions
        "AUTH",                // the sign-in failure's error code
        "BONUS", "EVOLUTION",  // level-up card tags
        "OK",                  // the generic modal's button
        "DOWN",                // a fallen ally's overhead bar
        "WIN",   "END",        // the codex's run lines
    };
    return words;
}

const std::regex& tr_call_before() {
    // The text just before a literal that is the first argument of a lookup.
    static const std::regex CALL(R"((?:\btr|\btr_or|\b_tr_or|\b_tr|\btrf|\bvtrf|\btr_s)\(\s*$)");
    return CALL;
}
const std::regex& fallback_before() {
    // The text just before a literal that follows a key as the next argument:
    // the text shown when the key has none (tr_or, a modal's title).
    static const std::regex FALLBACK(R"("[A-Za-z][A-Za-z0-9]*(?:_[A-Za-z0-9]+)+"\s*,\s*$)");
    return FALLBACK;
}

// Names read from the environment (looked up with env/getenv, or kept in a
// constant named ..._ENV) have the shape of keys but are no text keys.
std::set<std::string> environment_names(const std::string& src) {
    static const std::regex ENV(R"((?:getenv|env)\(\s*"([A-Z0-9_]+)\"|_ENV\s*=\s*"([A-Z0-9_]+)\")");
    std::set<std::string> out;
    for (std::sregex_iterator it(src.begin(), src.end(), ENV), end; it != end; ++it)
        out.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    return out;
}

struct SourceKeys {
    std::set<std::string> keys;
    // Written prefixes of keys the code completes at run time ("ENEMY_" + id).
    std::set<std::string> prefixes;
};

// The keys one source file uses. `interface` is true for the folders whose
// single upper-case words are keys as well.
SourceKeys keys_in(const std::string& src, bool interface) {
    SourceKeys out;
    const std::set<std::string> env = environment_names(src);
    for (const Literal& lit : string_literals(src)) {
        const size_t from = lit.begin > 120 ? lit.begin - 120 : 0;
        const std::string before = src.substr(from, lit.begin - from);
        size_t after = lit.end;
        while (after < src.size() && std::isspace(static_cast<unsigned char>(src[after]))) ++after;
        const bool joined = after < src.size() && src[after] == '+';
        const bool looked_up = std::regex_search(before, tr_call_before());
        if (looked_up && joined) {
            out.prefixes.insert(lit.text);
        } else if (looked_up && !lit.text.empty()) {
            out.keys.insert(lit.text);
        } else if (key_shaped(lit.text) && !env.count(lit.text)) {
            out.keys.insert(lit.text);
        } else if (interface && word_shaped(lit.text) && !shown_as_written().count(lit.text) &&
                   !std::regex_search(before, fallback_before())) {
            out.keys.insert(lit.text);
        }
    }
    return out;
}

std::string joined(const std::set<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) out += (out.empty() ? "" : ", ") + k;
    return out;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The walker itself, on small sources: a key a developer adds in any of the
// ways the code writes them is seen, and what is no key is left alone.
TEST(TranslationKeys, TheWalkerFindsTheKeysASourceUses) {
    struct Case {
        const char* what;
        const char* src;
        bool interface;
        std::set<std::string> keys;
        std::set<std::string> prefixes;
    };
    const Case cases[] = {
        {"a key constant", R"(static constexpr const char* TITLE = "UI_NEW_TITLE";)", false, {"UI_NEW_TITLE"}, {}},
        {"a lookup of any shape",
         R"(label(tr("rarity_common")); kit.tr_or("Shop", "x");)",
         false,
         {"rarity_common", "Shop"},
         {}},
        {"a one-word key in the interface", R"(overlay.show("LOADING");)", true, {"LOADING"}, {}},
        {"a one-word text elsewhere is a state name", R"(if (s == "RUN") return "PAUSED";)", false, {}, {}},
        {"fallbacks and a text shown as written",
         R"(tr_or("UI_PAUSED", "PAUSED"); add_title("UI_SOLD", "SOLD"); bar.label = "HP"; f(1, "SOLD");)",
         true,
         {"UI_PAUSED", "UI_SOLD", "SOLD"},
         {}},
        {"a key built from a prefix",
         R"(title = tr_or("ENEMY_" + id, title); _tr("MODE_" + up);)",
         true,
         {},
         {"ENEMY_", "MODE_"}},
        {"comments and environment names",
         "// \"UI_GONE\"\n/* \"UI_OLD\" */ env(\"FERNWHISK_X\"); "
         "const char* FONT_ENV = \"FERNWHISK_FONT\";",
         true,
         {},
         {}},
        {"escapes and raw strings",
         R"(log("a \" UI_NOT_A_KEY"); auto j = R"x({"k": "UI_RAW_KEY"})x"; "UI_AFTER";)",
         false,
         {"UI_AFTER"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SourceKeys got = keys_in(c.src, c.interface);
        EXPECT_EQ(got.keys, c.keys);
        EXPECT_EQ(got.prefixes, c.prefixes);
    }
}

TEST(TranslationKeys, EveryKeyTheCodeUsesHasItsEnglishText) {
    const fs::path src_root = fs::path(FW_SOURCE_ROOT) / "src";
    SourceKeys used;
    for (const auto& entry : fs::recursive_directory_iterator(src_root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
        const std::string folder = entry.path().lexically_relative(src_root).begin()->string();
        SourceKeys file = keys_in(read_text(entry.path()), folder == "ui" || folder == "app");
        used.keys.merge(file.keys);
        used.prefixes.merge(file.prefixes);
    }
    // The scan must see the keys of the dialogs, the tips table, the loading
    // panel and the notices, or an empty scan would pass.
    for (const char* known : {"ERR_LOGIN_TITLE", "UI_RETRY", "UI_CLOSE", "TIP_LOAD_1", "UI_LEVEL_UP",
                              "ERR_LOGIN_OFFLINE", "LOADING", "UI_BACK"})
        EXPECT_TRUE(used.keys.count(known)) << known;

    // Keys completed at run time, with the ids that complete them.
    test::TestFolder user("fw_translation_keys_prefix");
    Files files(FW_SOURCE_ROOT, user.user());
    Data data(files);
    std::map<std::string, std::vector<std::string>> completions;
    for (const auto& d : data.all("bosses")) completions["ENEMY_"].push_back(upper(d->id));
    for (const RarityColor& r : RARITIES) completions["rarity_"].push_back(std::string(r.id));
    for (const char* mode : {"story", "tutorial", "dream", "rush", "weekly", "daily", "coop", "event"})
        completions["MODE_"].push_back(upper(mode));
    for (const std::string& prefix : used.prefixes) {
        const auto it = completions.find(prefix);
        if (it == completions.end()) {
            ADD_FAILURE() << "a key is built from \"" << prefix
                          << "\" and an id: say here which ids complete it, so their texts are checked";
            continue;
        }
        EXPECT_FALSE(it->second.empty()) << prefix;
        for (const std::string& id : it->second) used.keys.insert(prefix + id);
    }

    const std::set<std::string> english = english_keys();
    std::set<std::string> missing;
    for (const std::string& k : used.keys)
        if (!english.count(k)) missing.insert(k);
    EXPECT_TRUE(missing.empty()) << "keys without English text in data/i18n/en.json: " << joined(missing);
}

TEST(TranslationKeys, TheShownCatalogueRecordsHaveEnglishNamesAndDescriptions) {
    test::TestFolder user("fw_translation_keys");
    Files files(FW_SOURCE_ROOT, user.user());
    Data data(files);
    const std::set<std::string> english = english_keys();
    // What the start, results and resume screens, the level-up cards, the
    // pause build panel and the boss bar put on screen.
    std::set<std::string> missing;
    size_t seen = 0;
    auto need = [&](const std::string& kind, const std::string& id, const std::string& key) {
        if (key.empty()) return;
        ++seen;
        if (!english.count(key)) missing.insert(key + " (" + kind + "/" + id + ")");
    };
    for (const char* kind : {"heroes", "weapons", "trinkets", "critters", "evolutions", "bosses", "enemies"}) {
        const auto records = data.all(kind);
        EXPECT_FALSE(records.empty()) << kind;
        for (const auto& d : records) {
            need(kind, d->id, d->name_key);
            need(kind, d->id, d->desc_key);
            if (auto* hero = dynamic_cast<const HeroDef*>(d.get()))
                need(kind, d->id, hero->skill.get("name_key").as_string());
        }
    }
    EXPECT_GT(seen, 100u);
    EXPECT_TRUE(missing.empty()) << "catalogue keys without English text: " << joined(missing);
}

}  // namespace
}  // namespace fw
