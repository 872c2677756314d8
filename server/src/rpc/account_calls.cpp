/*
 * Answers the signed-in player's account calls: account details, display name, sign-in methods,
 * password, deletion and support tickets. Each call takes the caller and JSON parameters, checks
 * them through the helpers at the top, lets ctx.store do the lasting work and returns JSON; a
 * refusal is thrown as an ApiError. A password reset takes two calls: account_reset_request stores
 * a keyed hash of a fresh code and writes the mail to the outbox, then account_reset_confirm
 * hashes the typed code the same way and compares. Those two and account_change_password share one
 * rate limiter.
 */
#include "rpc/account_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <set>

#include "api/api.hpp"
#include "auth/crypto.hpp"
#include "core/api_error.hpp"
#include "core/json_input.hpp"

namespace fw::server {
namespace {

constexpr size_t EMAIL_MAX = 254;
constexpr size_t PASSWORD_MAX = 128;
// The refusal text in need_new_password and the limits in name_fault's last message are written
// out as numbers, so they must change together with their constants.
constexpr size_t PASSWORD_MIN = 8;
constexpr size_t DEVICE_FIELD_MAX = 128;
// Calls that send codes or try them, per player: one every two seconds.
constexpr double RESET_CALL_RATE = 0.5;

// For " ab " the first kept index is 1 and the last is 2, so substr(1, 2) gives "ab". A string of
// blanks alone returns early, since substr would throw on npos.
std::string trimmed(std::string s) {
    const char* ws = " \t\r\n";
    const size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// The length limit has 16 to spare because blanks around the address are cut only afterwards;
// valid_email then judges the trimmed text.
std::string need_email(const Json& p) {
    std::string e = trimmed(need_string(p, "email", EMAIL_MAX + 16));
    if (!valid_email(e)) throw bad_request("not an e-mail address");
    return e;
}

// The password is not trimmed, so blanks at its ends count. Only new passwords get the minimum;
// the old one in account_change_password is read with the upper limit alone.
std::string need_new_password(const Json& p, const char* key) {
    std::string pw = need_string(p, key, PASSWORD_MAX);
    if (pw.size() < PASSWORD_MIN) throw bad_request("the password must have at least 8 characters");
    return pw;
}

// An empty hash means hashing failed. It must not reach the store, where account_change_password
// reads an empty hash as an account without a password.
std::string hashed(const std::string& password) {
    std::string h = hash_password(password);
    if (h.empty()) throw ApiError(500, "internal", "the server could not complete the request");
    return h;
}

// The keyed hash a reset code is kept as: useless without the server's secret.
std::string code_hash(Context& ctx, const std::string& email, const std::string& code) {
    // The address is part of the hashed text, so a code fits only the address it was made for.
    // Folding its case lets request and confirm spell that address differently.
    return ctx.signer.sign_text("reset", fold_case(email) + "|" + code);
}

// Eight decimal digits, each equally likely.
std::string new_code() {
    std::string code;
    while (code.size() < 8) {
        const std::string hex = random_hex(8);
        for (size_t i = 0; i + 1 < hex.size() && code.size() < 8; i += 2) {
            // Bytes 250 to 255 are thrown away: 250 values give each digit exactly 25 chances,
            // while all 256 would favour 0 to 5. Byte 0x2A is 42 and adds '2'; 0xFB is 251 and
            // adds nothing, so the outer loop may draw again.
            const int byte = std::stoi(hex.substr(i, 2), nullptr, 16);
            if (byte < 250) code += static_cast<char>('0' + byte % 10);
        }
    }
    return code;
}

// One limiter for the whole process, created on first use.
RateLimiter& reset_calls() {
    static RateLimiter limiter(RESET_CALL_RATE);
    return limiter;
}

// Counts against the caller's account id, not the address in the request, so naming other
// addresses gives no fresh allowance.
void check_reset_rate(Context& ctx, const RpcCaller& caller) {
    if (!reset_calls().allow(caller.account.id, ctx.now_ms()))
        throw ApiError(429, "rate_limited", "too many tries; wait a moment");
}

}  // namespace

// Returns the reason a name is refused, or an empty string when it is fine. It decodes the UTF-8
// by hand because the length limits count code points, not bytes.
std::string name_fault(const std::string& name) {
    size_t chars = 0;
    bool visible = false;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > name.size()) return "the name is not valid UTF-8";
        // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1F, leaving 3; the loop
        // below then makes (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(name[i + k]);
            if ((cc & 0xC0) != 0x80) return "the name is not valid UTF-8";
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const uint32_t MIN_OF_LEN[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, such as C0 80 for code point 0, as well as surrogates and values
        // past the end of Unicode.
        if (cp < MIN_OF_LEN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return "the name is not valid UTF-8";
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029)
            return "the name may not hold control characters";
        if (cp != ' ') visible = true;
        ++chars;
        i += static_cast<size_t>(len);
    }
    if (chars < NAME_MIN_CHARS || chars > NAME_MAX_CHARS || !visible) return "the name must have 3 to 20 characters";
    return {};
}

// Returns true only when the whole mail was written and closed; a partial file is removed. Errors
// from creating the directory are not checked here, as the open below then fails.
bool write_outbox(const std::filesystem::path& data_dir, const std::string& to, const std::string& subject,
                  const std::string& body, int64_t now_ms) {
    const std::filesystem::path dir = data_dir / "outbox";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    const std::filesystem::path file = dir / (std::to_string(now_ms) + "-" + random_hex(4) + ".txt");
    // O_EXCL makes an existing file of the same name an error instead of overwriting it, and 0600
    // keeps the mail readable by its owner only.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = "To: " + to + "\nSubject: " + subject + "\n\n" + body + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // close comes first in the condition so that the descriptor is released even after a short
    // write.
    const bool ok = ::close(fd) == 0 && done == text.size();
    if (!ok) std::filesystem::remove(file, ec);
    return ok;
}

Json account_info_call(Context& ctx, const RpcCaller& caller, const Json&) {
    const Account& a = caller.account;
    return Json{{"display_name", a.username},
                {"email", a.email},
                {"google", ctx.store.has_provider(a.id, "google")},
                {"apple", ctx.store.has_provider(a.id, "apple")},
                {"cloud_ts", ctx.store.cloud_save_time(a.id) / 1000}};
}

Json account_set_name(Context& ctx, const RpcCaller& caller, const Json& p) {
    // A UTF-8 character takes up to four bytes, hence the factor; the extra 16 leave room for
    // blanks that are trimmed off.
    const std::string name = trimmed(need_string(p, "name", NAME_MAX_CHARS * 4 + 16));
    if (const std::string fault = name_fault(name); !fault.empty()) throw bad_request(fault);
    return Json{{"username", ctx.store.set_username(caller.account.id, name, NAME_MAX_CHARS)}};
}

Json account_unlink(Context& ctx, const RpcCaller& caller, const Json& p) {
    const std::string provider = need_string(p, "provider", 16);
    bool ok = false;
    if (provider == "email")
        ok = !caller.account.email.empty() && ctx.store.unlink_email(caller.account.id);
    else if (provider == "google" || provider == "apple")
        ok = ctx.store.unlink_provider(caller.account.id, provider);
    else
        throw bad_request("unknown sign-in method " + provider);
    // One answer covers both a method that is not linked and a store that declined to remove it.
    if (!ok) throw conflict("last_method", "not linked, or the account would be left with no way to sign in");
    // Taking the e-mail away ended every session; the caller keeps going.
    auto a = ctx.store.account(caller.account.id);
    return Json{{"ok", true}, {"session", session_json(ctx, *a, false)}};
}

Json account_change_password(Context& ctx, const RpcCaller& caller, const Json& p) {
    const std::string old_pw = need_string(p, "old", PASSWORD_MAX);
    const std::string new_pw = need_new_password(p, "new");
    check_reset_rate(ctx, caller);
    const std::string stored = ctx.store.password_hash(caller.account.id);
    if (stored.empty()) throw conflict("no_password", "the account has no password; add an e-mail first");
    if (!verify_password(stored, old_pw)) throw forbidden("the current password is wrong");
    // If hashing fails, hashed throws before set_password runs, so the old password stays in
    // force.
    ctx.store.set_password(caller.account.id, hashed(new_pw));
    auto a = ctx.store.account(caller.account.id);
    return Json{{"ok", true}, {"session", session_json(ctx, *a, false)}};
}

Json account_reset_request(Context& ctx, const RpcCaller& caller, const Json& p) {
    const std::string email = need_email(p);
    check_reset_rate(ctx, caller);
    // The same answer whether or not the address has an account, and
    // whether or not a code went out.
    const Json answer = {{"ok", true}};
    auto found = ctx.store.email_account(email);
    if (!found) return answer;
    const std::string code = new_code();
    const int64_t now = ctx.now_ms();
    if (!ctx.store.put_reset_code(email, found->first.id, code_hash(ctx, email, code), now + RESET_CODE_MS,
                                  RESET_GAP_MS, RESET_PER_HOUR))
        return answer;
    const std::string body = "Your Fernwhisk password reset code is " + code +
                             ".\nIt is valid for 30 minutes and for one use.\n"
                             "If you did not ask for it, ignore this mail: your password stays as it is.";
    // The mail goes to the address stored with the account, not the one typed. A failed write is
    // only logged, so the answer stays the same.
    if (!write_outbox(ctx.config.data_dir, found->first.email, "Your Fernwhisk reset code", body, now))
        ctx.log.error("could not write a reset mail to the outbox", {{"dir", ctx.config.data_dir}});
    return answer;
}

Json account_reset_confirm(Context& ctx, const RpcCaller& caller, const Json& p) {
    const std::string email = need_email(p);
    const std::string code = trimmed(need_string(p, "token", 32));
    const std::string password = need_new_password(p, "password");
    check_reset_rate(ctx, caller);
    // Built once so that a missing, expired, exhausted or wrong code all get the same refusal and
    // the caller cannot tell them apart.
    const ApiError refused = forbidden("the code is not valid or has expired");
    auto stored = ctx.store.reset_code(email);
    if (!stored || stored->tries >= RESET_TRIES || stored->expires <= ctx.now_ms()) throw refused;
    const std::string given = code_hash(ctx, email, code);
    // Comparing in constant time keeps the duration from showing how much of the hash matched. A
    // mismatch is counted in the store, and RESET_TRIES of them block the code.
    if (!equal_constant_time(given, stored->code_hash)) {
        ctx.store.reset_code_failed(email, RESET_TRIES);
        throw refused;
    }
    // The store gets the matched hash again and can still refuse. The new password is hashed
    // first, so a hashing failure leaves this step undone.
    if (!ctx.store.reset_password(email, given, hashed(password))) throw refused;
    return Json{{"ok", true}};
}

Json account_delete(Context& ctx, const RpcCaller& caller, const Json& p) {
    if (get_string(p, "confirm", 16) != "DELETE") throw bad_request("\"confirm\" must be DELETE");
    if (!ctx.store.delete_account(caller.account.id)) throw not_found("no such account");
    return Json{{"ok", true}};
}

Json support_ticket_create(Context& ctx, const RpcCaller& caller, const Json& p) {
    static const std::set<std::string, std::less<>> CATEGORIES = {"bug", "account", "feedback", "other"};
    static const char* DEVICE_KEYS[] = {"device", "os", "app_version", "engine", "locale", "name"};
    SupportTicket t;
    t.user_id = caller.account.id;
    t.category = get_string(p, "category", 16, "other");
    if (!CATEGORIES.contains(t.category)) throw bad_request("unknown ticket category " + t.category);
    t.subject = trimmed(get_string(p, "subject", TICKET_SUBJECT_MAX));
    t.message = get_string(p, "message", TICKET_MESSAGE_MAX);
    t.email = trimmed(get_string(p, "email", EMAIL_MAX));
    if (!t.email.empty() && !valid_email(t.email)) throw bad_request("not an e-mail address");
    Json device = Json::object();
    // Every key is written, so the stored JSON text has the same fields for each ticket.
    for (const char* key : DEVICE_KEYS) device[key] = get_string(p, key, DEVICE_FIELD_MAX);
    t.device = device.dump();
    const std::string id = ctx.store.add_ticket(t, TICKETS_PER_HOUR);
    if (id.empty()) throw ApiError(429, "rate_limited", "too many tickets; try again later");
    return Json{{"id", id}};
}

Json support_ticket_list(Context& ctx, const RpcCaller& caller, const Json&) {
    // Starts as an array so that a player without tickets gets [] and not null.
    Json list = Json::array();
    for (const SupportTicket& t : ctx.store.tickets_of(caller.account.id, TICKETS_LISTED))
        list.push_back(Json{{"id", t.id},
                            {"created", t.created / 1000},
                            {"status", t.status},
                            {"category", t.category},
                            {"subject", t.subject},
                            {"reply", t.reply}});
    return Json{{"tickets", std::move(list)}};
}

}  // namespace fw::server
