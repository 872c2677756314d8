/*
 * Finds, creates and links accounts by device or email, and removes those links again. Steps that
 * check and then write share one transaction, and the helpers that take a Conn run inside the
 * caller's. Names and emails are compared in the form fold_case() gives, so every write and lookup
 * of them has to pass through it. Unlinking an email or a device is refused unless the account has
 * at least two ways to sign in, and it raises the account's generation.
 */
#include <algorithm>

#include "auth/crypto.hpp"
#include "store/store.hpp"

namespace fw::server {
namespace {

// account_from() reads these by position, and email_account() takes the hash from position 5. The
// hash is selected without COALESCE so that NULL can mean "no password".
const char* ACCOUNT_COLUMNS = "id, username, COALESCE(email, ''), generation, created, password_hash";

Account account_from(const Rows& r, size_t i) {
    Account a;
    a.id = r.text(i, 0);
    a.username = r.text(i, 1);
    a.email = r.text(i, 2);
    a.generation = r.integer(i, 3);
    a.created = r.integer(i, 4);
    a.has_password = !r.is_null(i, 5);
    return a;
}

}  // namespace

// Lowers only A to Z and leaves other bytes alone, so UTF-8 text stays valid: "ÉVA" becomes "Éva".
// Changing this rule would leave stored name keys and emails that no longer match.
std::string fold_case(const std::string& s) {
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); });
    return out;
}

// Works on the caller's connection, so within a transaction it also sees rows written there but
// not yet committed.
std::optional<Account> Store::account_in(Conn& c, const std::string& id) {
    Rows r = c.exec(std::string("SELECT ") + ACCOUNT_COLUMNS + " FROM accounts WHERE id = $1", {id});
    if (r.empty()) return std::nullopt;
    return account_from(r, 0);
}

std::optional<Account> Store::account(const std::string& id) {
    auto conn = _pool.lease();
    return account_in(*conn, id);
}

// Gives the wanted name when it is free, otherwise the name or "guest" with a random ending, drawn
// again until one is free. The name is not reserved: the caller must insert it in the same
// transaction, and a racing insert can still take it.
std::string Store::free_username(Conn& c, const std::string& wanted) {
    if (!wanted.empty() && c.exec("SELECT 1 FROM accounts WHERE username_key = $1", {fold_case(wanted)}).empty())
        return wanted;
    for (;;) {
        std::string name = (wanted.empty() ? std::string("guest") : wanted.substr(0, 12)) + "_" + random_hex(3);
        if (c.exec("SELECT 1 FROM accounts WHERE username_key = $1", {fold_case(name)}).empty()) return name;
    }
}

// The flag in SignIn is true only for an account made by this call. An unknown device with
// `create` false gives nullopt and writes nothing.
std::optional<Store::SignIn> Store::device_sign_in(const std::string& device_id, const std::string& username,
                                                   bool create) {
    return _pool.transaction([&](Conn& c) -> std::optional<SignIn> {
        Rows r = c.exec("SELECT account_id FROM devices WHERE device_id = $1", {device_id});
        if (!r.empty()) {
            auto a = account_in(c, r.text(0, 0));
            if (a) return SignIn{*a, false};
        }
        if (!create) return std::nullopt;
        Account a;
        a.id = random_hex(16);
        a.username = free_username(c, username);
        a.created = _now();
        // The account goes in before the device row that refers to its id.
        c.exec("INSERT INTO accounts (id, username, username_key, created) VALUES ($1, $2, $3, $4)",
               {a.id, a.username, fold_case(a.username), a.created});
        c.exec("INSERT INTO devices (device_id, account_id, created) VALUES ($1, $2, $3)",
               {device_id, a.id, a.created});
        return SignIn{a, true};
    });
}

std::optional<Account> Store::email_register(const std::string& email, const std::string& password_hash,
                                             const std::string& username) {
    try {
        return _pool.transaction([&](Conn& c) -> std::optional<Account> {
            // Catches the usual case of an address in use; the unique key behind the catch below
            // settles two requests at the same moment.
            if (!c.exec("SELECT 1 FROM accounts WHERE email = $1", {fold_case(email)}).empty()) return std::nullopt;
            Account a;
            a.id = random_hex(16);
            a.username = free_username(c, username);
            a.email = fold_case(email);
            a.created = _now();
            a.has_password = true;
            c.exec(
                "INSERT INTO accounts (id, username, username_key, email, password_hash, created)"
                " VALUES ($1, $2, $3, $4, $5, $6)",
                {a.id, a.username, fold_case(a.username), a.email, password_hash, a.created});
            return a;
        });
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::Unique) return std::nullopt;  // registered by a racing request
        throw;
    }
}

std::optional<std::pair<Account, std::string>> Store::email_account(const std::string& email) {
    auto conn = _pool.lease();
    Rows r =
        conn->exec(std::string("SELECT ") + ACCOUNT_COLUMNS + " FROM accounts WHERE email = $1", {fold_case(email)});
    if (r.empty()) return std::nullopt;
    // The hash travels beside the account, since account_from() only records whether there is one.
    return std::make_pair(account_from(r, 0), r.text(0, 5));
}

// The database does the adding, so two calls at once raise the number by two.
void Store::bump_generation(const std::string& user_id) {
    _pool.transaction(
        [&](Conn& c) { c.exec("UPDATE accounts SET generation = generation + 1 WHERE id = $1", {user_id}); });
}

bool Store::link_email(const std::string& user_id, const std::string& email, const std::string& password_hash) {
    try {
        return _pool.transaction([&](Conn& c) {
            Rows r = c.exec("SELECT id FROM accounts WHERE email = $1", {fold_case(email)});
            // An address the account already holds passes, and the call then just sets the new
            // password. An address of another account is refused.
            if (!r.empty() && r.text(0, 0) != user_id) return false;
            return c.exec("UPDATE accounts SET email = $2, password_hash = $3 WHERE id = $1",
                          {user_id, fold_case(email), password_hash})
                       .affected == 1;
        });
    } catch (const DbError& e) {
        // Another account took the address after the check above, so the answer is the same false.
        if (e.kind() == DbError::Kind::Unique) return false;
        throw;
    }
}

bool Store::link_device(const std::string& user_id, const std::string& device_id) {
    return _pool.transaction([&](Conn& c) {
        Rows r = c.exec("SELECT account_id FROM devices WHERE device_id = $1", {device_id});
        // Linking the same device again succeeds without a write. A device of another account is
        // refused, not moved over.
        if (!r.empty()) return r.text(0, 0) == user_id;
        // An unknown account gets false here instead of a device row that belongs to nobody.
        if (!account_in(c, user_id)) return false;
        c.exec("INSERT INTO devices (device_id, account_id, created) VALUES ($1, $2, $3)",
               {device_id, user_id, _now()});
        return true;
    });
}

void Store::note_install(const std::string& user_id, const std::string& install) {
    if (install.empty()) return;
    auto conn = _pool.lease();
    // Selecting from accounts inserts nothing when the account does not exist. A repeated pair is
    // ignored, so the first time seen stays.
    conn->exec(
        "INSERT INTO account_installs (install, account_id, created) SELECT $1, id, $3 FROM accounts WHERE id = $2"
        " ON CONFLICT (install, account_id) DO NOTHING",
        {install, user_id, _now()});
}

namespace {
// Two devices and an email make 3. The email counts once, and a password does not count by itself.
int64_t sign_in_methods(Conn& c, const std::string& user_id) {
    Rows r = c.exec(
        "SELECT (SELECT COUNT(*) FROM devices WHERE account_id = $1)"
        " + (SELECT COUNT(*) FROM provider_links WHERE account_id = $1)"
        " + (SELECT COUNT(*) FROM accounts WHERE id = $1 AND email IS NOT NULL)",
        {user_id});
    return r.integer(0, 0);
}
}  // namespace

bool Store::unlink_email(const std::string& user_id) {
    return _pool.transaction([&](Conn& c) {
        if (sign_in_methods(c, user_id) < 2) return false;
        // The password is cleared with the address it belongs to. An account without an email
        // matches no row and gets false.
        return c.exec(
                    "UPDATE accounts SET email = NULL, password_hash = NULL, generation = generation + 1"
                    " WHERE id = $1 AND email IS NOT NULL",
                    {user_id})
                   .affected == 1;
    });
}

bool Store::unlink_device(const std::string& user_id, const std::string& device_id) {
    return _pool.transaction([&](Conn& c) {
        if (sign_in_methods(c, user_id) < 2) return false;
        // Matching the account too keeps one player from removing another's device. The generation
        // rises only after a row has really gone.
        if (c.exec("DELETE FROM devices WHERE device_id = $1 AND account_id = $2", {device_id, user_id}).affected != 1)
            return false;
        c.exec("UPDATE accounts SET generation = generation + 1 WHERE id = $1", {user_id});
        return true;
    });
}

// Oldest link first, with the device id to settle equal times.
std::vector<std::string> Store::devices(const std::string& user_id) {
    auto conn = _pool.lease();
    Rows r = conn->exec("SELECT device_id FROM devices WHERE account_id = $1 ORDER BY created, device_id", {user_id});
    std::vector<std::string> out;
    for (size_t i = 0; i < r.size(); ++i) out.push_back(r.text(i, 0));
    return out;
}

}  // namespace fw::server
