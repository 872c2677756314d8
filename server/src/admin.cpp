/*
 * Runs the server's admin subcommands from a command line, writing results to one stream and
 * errors to another, and returning the process exit status. The entry point splits arguments into
 * plain words and options, matches the words against the known commands, resolves the server
 * configuration, then opens and migrates the database before handing a store to one handler. The
 * outbox listing reads only the data directory and runs before any database is opened. The
 * handlers return 0 on success, 2 for bad arguments and 1 when the named account, report or ticket
 * is not found; a database error also ends in 1.
 */
#include "admin.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

#include "core/api_error.hpp"
#include "core/config.hpp"
#include "core/json_input.hpp"
#include "rpc/mail_calls.hpp"
#include "store/db.hpp"
#include "store/schema.hpp"
#include "store/store.hpp"

namespace fw::server {
namespace {

// Printed whole, with status 2, when the words match no command or a required text is missing. A
// new command needs a line here, a match flag and a dispatch line in run_admin.
constexpr const char* USAGE =
    "usage: fernwhisk-server admin mail send --to=USER_ID|all --title=TEXT [--from=TEXT] [--body=TEXT]\n"
    "           [--expires=SECONDS] [--attachments=JSON] [--db=URL] [--data=DIR]\n"
    "       fernwhisk-server admin crashes [--days=N] [--db=URL] [--data=DIR]\n"
    "       fernwhisk-server admin reports [--all] [--db=URL] [--data=DIR]\n"
    "       fernwhisk-server admin reports close REPORT_ID [--db=URL] [--data=DIR]\n"
    "       fernwhisk-server admin outbox [--data=DIR]\n"
    "       fernwhisk-server admin tickets [--all] [--db=URL] [--data=DIR]\n"
    "       fernwhisk-server admin tickets reply TICKET_ID --text=TEXT [--db=URL] [--data=DIR]\n"
    "       fernwhisk-server admin tickets close TICKET_ID [--db=URL] [--data=DIR]\n"
    "       fernwhisk-server admin funnel [--db=URL] [--data=DIR]\n"
    "       fernwhisk-server admin offers [--db=URL] [--data=DIR]\n";
// Both the default window and the largest value --days accepts, so the option can only narrow the
// listing.
constexpr int64_t CRASH_DAYS = 90;
constexpr size_t LOG_LINES_SHOWN = 5;
constexpr size_t TITLE_MAX = 120;
constexpr size_t SENDER_MAX = 60;
constexpr size_t BODY_MAX = 4000;
// The 64-bit operand keeps the product in 64-bit arithmetic: 10 * 365 * 86400 = 315,360,000
// seconds. Multiplied by 1000 for milliseconds it still fits easily.
constexpr int64_t EXPIRES_MAX_S = int64_t{10} * 365 * 86400;

// Milliseconds since the Unix epoch from the system clock. The store is given this same function
// as its clock, so cutoffs and expiry times computed here share its time base.
int64_t wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Checks everything that can be judged from the arguments alone first, then looks up the account,
// and only then writes, so a rejected command sends nothing.
int mail_send(Store& store, const std::map<std::string, std::string>& opts, std::ostream& out, std::ostream& err) {
    // An absent option reads as an empty string. Where absent and empty must differ, as with
    // --from and its default sender, the code asks opts.contains instead.
    auto get = [&](const char* k) {
        auto it = opts.find(k);
        return it == opts.end() ? std::string() : it->second;
    };
    const std::string to = get("to"), title = get("title");
    const std::string sender = opts.contains("from") ? get("from") : "The Fernwhisk team";
    if (to.empty() || title.empty()) {
        err << USAGE;
        return 2;
    }
    // The same readers as a call's payload: bounded texts, valid UTF-8.
    Json fields = {{"title", title}, {"from", sender}, {"body", get("body")}};
    int64_t expires_s = 0;
    Json attachments = Json::array();
    try {
        need_string(fields, "title", TITLE_MAX);
        need_string(fields, "from", SENDER_MAX);
        get_string(fields, "body", BODY_MAX);
        // Skipped when --expires is absent, leaving 0, which means the mail never expires. The
        // value is parsed as JSON, so 3600 passes while 1.5 or a quoted "3600" fails the integer
        // test.
        if (opts.contains("expires")) {
            Json e = parse_json(get("expires"));
            if (!e.is_number_integer() || e.get<int64_t>() < 0 || e.get<int64_t>() > EXPIRES_MAX_S)
                throw bad_request("--expires must be whole seconds from now, 0 for never");
            expires_s = e.get<int64_t>();
        }
        // Without the option the empty array stays in place, so the store receives "[]" rather
        // than an empty text.
        if (opts.contains("attachments")) attachments = checked_attachments(parse_json(get("attachments")));
    } catch (const ApiError& e) {
        err << "admin mail send: " << e.what() << "\n";
        return 2;
    }
    // From here an empty user id stands for every player, which is why the account lookup is
    // skipped for it. The word "all" is therefore reserved and cannot address an account with that
    // id.
    const std::string user = to == "all" ? std::string() : to;
    if (!user.empty() && !store.account(user)) {
        err << "admin mail send: no account " << user << "\n";
        return 1;
    }
    // Turns a relative lifetime into an absolute time: 3600 becomes now plus 3,600,000 ms. Zero
    // has to stay zero, since adding it to the clock would give a mail that expires at once.
    const int64_t expires_ms = expires_s == 0 ? 0 : wall_ms() + expires_s * 1000;
    const std::string id = store.mail_send(user, title, sender, get("body"), attachments.dump(), expires_ms);
    out << "sent " << id << " to " << (user.empty() ? "all" : user) << "\n";
    return 0;
}

// Drops the milliseconds and formats in UTC, so 1000000000000 gives "2001-09-09 01:46:40". The
// zone is not part of the result; callers add "UTC" themselves.
std::string utc_text(int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The last few lines of a log tail, for a glance at how a run ended.
std::string last_lines(const std::string& text, size_t n) {
    // Trailing line breaks are stepped over first, so a log that ends in a newline does not spend
    // one of its n lines on an empty one.
    size_t at = text.size();
    while (at > 0 && (text[at - 1] == '\n' || text[at - 1] == '\r')) --at;
    // Walks backwards and stops just after the n-th newline, or at the start of a shorter text.
    // With "a\nb\nc\n" and n = 2, the end is at 5, the newline at 3 counts as one, the one at 1 as
    // two, and the result is "b\nc".
    size_t start = at, lines = 0;
    while (start > 0) {
        if (text[start - 1] == '\n' && ++lines == n) break;
        --start;
    }
    return text.substr(start, at - start);
}

int crashes(Store& store, const std::map<std::string, std::string>& opts, std::ostream& out, std::ostream& err) {
    int64_t days = CRASH_DAYS;
    if (auto it = opts.find("days"); it != opts.end()) {
        // The last argument turns parse exceptions off. Malformed text gives a discarded value,
        // which fails the integer test below and gets the same message as a number out of range.
        Json d = Json::parse(it->second, nullptr, false);
        if (!d.is_number_integer() || d.get<int64_t>() < 1 || d.get<int64_t>() > CRASH_DAYS) {
            err << "admin crashes: --days must be a whole number from 1 to " << CRASH_DAYS << "\n";
            return 2;
        }
        days = d.get<int64_t>();
    }
    // The cutoff is an absolute time in milliseconds; one day is 86,400,000 ms before now.
    const std::vector<CrashGroup> groups = store.crash_groups(wall_ms() - days * 86400 * 1000);
    out << groups.size() << " faults in the last " << days << " days\n";
    for (const CrashGroup& g : groups) {
        out << g.count << " reports from " << g.players << " players, last " << utc_text(g.last) << " UTC: [" << g.kind
            << "] " << g.message << "\n";
        if (!g.stack_head.empty()) out << "    at " << g.stack_head << "\n";
        if (!g.log_tail.empty()) {
            const std::string tail = last_lines(g.log_tail, LOG_LINES_SHOWN);
            size_t from = 0;
            // Ends through the break on the last line, which has no newline after it. For "b\nc"
            // the first pass prints "b" and moves to 2, the second prints "c" and stops. A tail
            // made only of line breaks comes back empty and prints one bare marker line.
            while (from <= tail.size()) {
                const size_t nl = tail.find('\n', from);
                const std::string line = tail.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
                out << "    | " << line.substr(0, 200) << "\n";
                if (nl == std::string::npos) break;
                from = nl + 1;
            }
        }
    }
    return 0;
}

constexpr int64_t REPORTS_SHOWN = 500;

// Open player reports, newest first (every report with --all); or closes one.
int reports(Store& store, const std::vector<std::string>& words, const std::map<std::string, std::string>& opts,
            std::ostream& out, std::ostream& err) {
    // Three words can only mean "reports close ID" here, because run_admin lets no other
    // three-word form through.
    if (words.size() == 3) {
        if (!store.close_player_report(words[2])) {
            err << "admin reports close: no open report " << words[2] << "\n";
            return 1;
        }
        out << "closed " << words[2] << "\n";
        return 0;
    }
    const std::vector<PlayerReport> list = store.player_reports(opts.contains("all"), REPORTS_SHOWN);
    out << list.size() << (opts.contains("all") ? " reports\n" : " open reports\n");
    for (const PlayerReport& r : list) {
        out << r.id << " " << utc_text(r.received) << " UTC" << (r.closed ? " closed" : "") << " " << r.kind << "/"
            << r.reason << " from " << r.context << ": " << r.target_name << " (" << r.target_id << ") by "
            << r.reporter;
        // The extra data is compared as text with an empty JSON object, so reports that carry
        // nothing more stay short.
        if (r.extra != "{}") out << " " << r.extra;
        out << "\n";
    }
    return 0;
}

// The mails the server would have sent, oldest first, each as written.
int outbox(const std::string& data_dir, std::ostream& out) {
    const std::filesystem::path dir = std::filesystem::path(data_dir) / "outbox";
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With an error code passed in, a directory that cannot be opened gives an empty range instead
    // of an exception, so a missing outbox is listed as 0 mails.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path());
    // Directory iteration has no defined order. Sorting by path gives oldest first only as long as
    // the file names themselves sort by time.
    std::sort(files.begin(), files.end());
    out << files.size() << " mails in " << dir.string() << "\n";
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Shows at most the first 8192 bytes of each mail.
        out << "--- " << f.filename().string() << "\n" << text.substr(0, 8192);
        if (!text.empty() && text.back() != '\n') out << "\n";
    }
    return 0;
}

// Players per first-run step, the most reached first, with the median
// seconds from their "first_launch" ("-" when none of them has one).
int funnel(Store& store, std::ostream& out) {
    const auto steps = store.funnel();
    out << "step players median_s_from_first_launch\n";
    for (const Store::FunnelCount& s : steps) {
        out << s.step << " " << s.players << " ";
        // A negative median is the store's mark for a step with no median to show.
        if (s.median_s < 0) {
            out << "-";
        } else {
            out << s.median_s;
        }
        out << "\n";
    }
    return 0;
}

constexpr int64_t TICKETS_SHOWN = 500;

// Open and answered tickets, newest first (every ticket with --all); or
// answers or closes one.
int tickets(Store& store, const std::vector<std::string>& words, const std::map<std::string, std::string>& opts,
            std::ostream& out, std::ostream& err) {
    // run_admin admits only "reply" and "close" as the second of three words, so whatever is not a
    // reply below is a close.
    if (words.size() == 3) {
        const std::string& id = words[2];
        if (words[1] == "reply") {
            // A missing --text becomes an empty string, so it is turned down with status 2 before
            // the store is touched, just like an explicit empty one.
            Json text = {{"text", opts.contains("text") ? opts.at("text") : std::string()}};
            try {
                need_string(text, "text", 4000);
            } catch (const ApiError& e) {
                err << "admin tickets reply: --text: " << e.what() << "\n";
                return 2;
            }
            if (text["text"].get<std::string>().empty()) {
                err << USAGE;
                return 2;
            }
            if (!store.reply_ticket(id, text["text"])) {
                err << "admin tickets reply: no ticket " << id << "\n";
                return 1;
            }
            out << "answered " << id << "\n";
            return 0;
        }
        if (!store.close_ticket(id)) {
            err << "admin tickets close: no open ticket " << id << "\n";
            return 1;
        }
        out << "closed " << id << "\n";
        return 0;
    }
    const std::vector<SupportTicket> list = store.tickets(opts.contains("all"), TICKETS_SHOWN);
    // Counts the rows returned, which the limit passed above bounds, so it is not a total of all
    // tickets. Only the presence of --all matters, not its value.
    out << list.size() << (opts.contains("all") ? " tickets\n" : " open tickets\n");
    for (const SupportTicket& t : list) {
        out << t.id << " " << utc_text(t.created) << " UTC " << t.status << " [" << t.category << "] " << t.subject
            << " from " << t.user_id;
        if (!t.email.empty()) out << " <" << t.email << ">";
        out << " " << t.device << "\n";
        if (!t.message.empty()) out << "    " << t.message.substr(0, 2000) << "\n";
        if (!t.reply.empty()) out << "    reply: " << t.reply << "\n";
    }
    return 0;
}

// Daily counts of the advert and offer vocabulary among the analytics.
int offers(Store& store, std::ostream& out) {
    // These strings are what the store is asked to count, so they must match the recorded event
    // names exactly, and a new event has to be added here to be listed.
    static const std::vector<std::string> NAMES = {"session_start",
                                                   "session_end",
                                                   "run_start",
                                                   "run_end",
                                                   "death_near_record",
                                                   "ad_prompt_shown",
                                                   "ad_watched",
                                                   "ad_skipped",
                                                   "interstitial_shown",
                                                   "offer_shown",
                                                   "offer_accepted",
                                                   "offer_dismissed",
                                                   "currency_low",
                                                   "hub_upgrade",
                                                   "achievement",
                                                   "daily_claim",
                                                   "spin",
                                                   "bp_tier"};
    out << "day event count\n";
    for (const auto& [day, name, n] : store.analytics_counts(NAMES)) out << day << " " << name << " " << n << "\n";
    return 0;
}

}  // namespace

// Words are matched by exact count, so a stray extra word leads to the usage text instead of being
// ignored. No command runs until both the words and the server configuration have been accepted.
int run_admin(const std::vector<std::string>& args, const std::function<std::string(std::string_view)>& env,
              std::ostream& out, std::ostream& err) {
    std::vector<std::string> words, server_args;
    std::map<std::string, std::string> opts;
    for (const std::string& a : args) {
        if (a.rfind("--", 0) != 0) {
            words.push_back(a);
            continue;
        }
        const size_t eq = a.find('=');
        const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        // Kept in their original form and passed to the server's own argument parser, so the admin
        // commands find the database and data directory by the same rules as the server.
        if (name == "db" || name == "data") {
            server_args.push_back(a);
            continue;
        }
        // Splits at the first equals sign, so "--title=a=b" gives name "title" and value "a=b". An
        // option without a value is stored as "1", and a repeated one keeps its last value.
        opts[name] = eq == std::string::npos ? "1" : a.substr(eq + 1);
    }
    const bool send = words.size() == 2 && words[0] == "mail" && words[1] == "send";
    const bool list_crashes = words.size() == 1 && words[0] == "crashes";
    const bool list_reports =
        !words.empty() && words[0] == "reports" && (words.size() == 1 || (words.size() == 3 && words[1] == "close"));
    const bool list_outbox = words.size() == 1 && words[0] == "outbox";
    const bool list_tickets =
        !words.empty() && words[0] == "tickets" &&
        (words.size() == 1 || (words.size() == 3 && (words[1] == "reply" || words[1] == "close")));
    const bool show_funnel = words.size() == 1 && words[0] == "funnel";
    const bool show_offers = words.size() == 1 && words[0] == "offers";
    if (!send && !list_crashes && !list_reports && !list_outbox && !list_tickets && !show_funnel && !show_offers) {
        err << USAGE;
        return 2;
    }
    ParsedArgs parsed = parse_args(server_args, env);
    if (!parsed.config) {
        err << parsed.message << "\n";
        return parsed.status;
    }
    // Has to come before the block below, so that listing mails neither creates the data directory
    // nor needs a working database.
    if (list_outbox) return outbox(parsed.config->data_dir, out);
    try {
        std::error_code ec;
        // Runs before the database is opened, as its file may live in this directory. A failure
        // does not throw and is not reported here.
        std::filesystem::create_directories(parsed.config->data_dir, ec);
        Pool pool(open_db(parsed.config->db_url));
        // The schema is brought up to date before the store is built on the pool, so every handler
        // works on current tables.
        migrate(pool, wall_ms());
        Store store(pool, wall_ms);
        if (list_reports) return reports(store, words, opts, out, err);
        if (list_tickets) return tickets(store, words, opts, out, err);
        if (show_funnel) return funnel(store, out);
        if (show_offers) return offers(store, out);
        // The words were checked above, so only mail send and crashes can still be left at this
        // point.
        return send ? mail_send(store, opts, out, err) : crashes(store, opts, out, err);
    } catch (const DbError& e) {
        err << "admin: cannot open the database: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace fw::server
