// Referrals: a newcomer who redeemed an inviter's code, the newcomer's
// qualifying runs, and the gift each side claims once.

#include "store/store.hpp"

namespace fw::server {

// Returns false when a condition fails, without saying which one. The checks and the insert share
// one transaction, and nothing is written before the last check has passed.
bool Store::referral_add(const std::string& newcomer, const std::string& inviter, int64_t max_age_ms,
                         int64_t max_per_inviter) {
    if (newcomer == inviter) return false;
    return _pool.transaction([&](Conn& c) {
        const int64_t now = _now();
        Rows acc = c.exec("SELECT created FROM accounts WHERE id = $1", {newcomer});
        // An account exactly `max_age_ms` old still qualifies. With 86400000, one created up to 24
        // hours ago passes.
        if (acc.empty() || now - acc.integer(0, 0) > max_age_ms) return false;
        // A newcomer has one referral for good: a finished one blocks a new one too.
        if (!c.exec("SELECT 1 FROM referrals WHERE newcomer = $1", {newcomer}).empty()) return false;
        // The arguments are swapped on purpose: this refuses a pair in which the inviter was once
        // brought in by this newcomer.
        if (!c.exec("SELECT 1 FROM referrals WHERE newcomer = $1 AND inviter = $2", {inviter, newcomer}).empty())
            return false;
        // Not from a device the inviter used: a fresh guest there is the
        // inviter again.
        if (!c.exec("SELECT 1 FROM account_installs n JOIN account_installs i ON i.install = n.install"
                    " WHERE n.account_id = $1 AND i.account_id = $2",
                    {newcomer, inviter})
                 .empty())
            return false;
        // Finished and unfinished referrals both count toward the limit.
        if (c.exec("SELECT COUNT(*) FROM referrals WHERE inviter = $1", {inviter}).integer(0, 0) >= max_per_inviter)
            return false;
        c.exec("INSERT INTO referrals (newcomer, inviter, created, runs, done) VALUES ($1, $2, $3, 0, 0)",
               {newcomer, inviter, now});
        return true;
    });
}

// Counts one qualifying run. True means the run was counted, not that the referral is finished;
// false means there is no open referral for this newcomer.
bool Store::referral_run(const std::string& newcomer, int64_t needed, const std::string& inviter_reward,
                         const std::string& newcomer_reward) {
    return _pool.transaction([&](Conn& c) {
        Rows r = c.exec("SELECT inviter, runs FROM referrals WHERE newcomer = $1 AND done = 0", {newcomer});
        if (r.empty()) return false;
        const std::string inviter = r.text(0, 0);
        const int64_t runs = r.integer(0, 1) + 1;
        const int64_t now = _now();
        // With `needed` at 3, the first two runs only store 1 and 2. The third stores 3, sets
        // `done` to the current time and creates the gifts. As `done` is then no longer 0, later
        // runs find no row and cannot create gifts again.
        if (runs < needed) {
            c.exec("UPDATE referrals SET runs = $1 WHERE newcomer = $2", {runs, newcomer});
            return true;
        }
        c.exec("UPDATE referrals SET runs = $1, done = $2 WHERE newcomer = $3", {runs, now, newcomer});
        // Both gifts carry the newcomer's id, so an inviter has a separate gift for each newcomer,
        // and the newcomer's own gift names themselves.
        for (const auto& [user, reward] : {std::pair{inviter, inviter_reward}, std::pair{newcomer, newcomer_reward}})
            c.exec(
                "INSERT INTO referral_gifts (user_id, newcomer, reward, created, claimed) VALUES ($1, $2, $3, $4, 0)",
                {user, newcomer, reward, now});
        return true;
    });
}

// Marks the user's open gifts as claimed and returns their rewards, oldest first. An empty result
// means there was nothing to claim.
std::vector<std::string> Store::referral_claim(const std::string& user_id) {
    std::vector<std::string> out;
    _pool.transaction([&](Conn& c) {
        // `out` lives outside the lambda, so it is emptied at the start; if the body ran a second
        // time, rewards from the first pass would otherwise be listed twice.
        out.clear();
        Rows r = c.exec(
            "SELECT newcomer, reward FROM referral_gifts WHERE user_id = $1 AND claimed = 0"
            " ORDER BY created, newcomer",
            {user_id});
        const int64_t now = _now();
        for (size_t i = 0; i < r.size(); ++i) {
            // Only the transaction that flips the row pays it.
            if (c.exec("UPDATE referral_gifts SET claimed = $1 WHERE user_id = $2 AND newcomer = $3 AND claimed = 0",
                       {now, user_id, r.text(i, 0)})
                    .affected > 0)
                out.push_back(r.text(i, 1));
        }
        return true;
    });
    return out;
}

Store::ReferralStatus Store::referral_status(const std::string& user_id) {
    auto conn = _pool.lease();
    ReferralStatus s;
    s.invited = conn->exec("SELECT COUNT(*) FROM referrals WHERE inviter = $1", {user_id}).integer(0, 0);
    s.finished = conn->exec("SELECT COUNT(*) FROM referrals WHERE inviter = $1 AND done > 0", {user_id}).integer(0, 0);
    Rows own = conn->exec("SELECT runs FROM referrals WHERE newcomer = $1", {user_id});
    // Without a referral of the user's own, `runs` keeps its default.
    if (!own.empty()) s.runs = own.integer(0, 0);
    s.unclaimed =
        conn->exec("SELECT COUNT(*) FROM referral_gifts WHERE user_id = $1 AND claimed = 0", {user_id}).integer(0, 0);
    return s;
}

}  // namespace fw::server
