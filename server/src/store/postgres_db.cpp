// The shared backend: PostgreSQL through libpqxx, for several server nodes
// on one database.

#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <unordered_map>

#include "store/db.hpp"

namespace fw::server {
namespace {

// One PostgreSQL connection. Between `begin` and `commit` or `rollback`, statements run in
// `_work`; outside that, each one commits on its own. The libpqxx exceptions caught here are
// turned into DbError kinds, so callers need not know the library.
class PgConn : public Conn {
public:
    // The function-level try also covers the opening of `_conn` in the initializer list, which a
    // try inside the body could not catch.
    explicit PgConn(const std::string& url) try : _conn(url) {
    } catch (const std::exception& e) {
        throw DbError(DbError::Kind::Connection, std::string("connect: ") + e.what());
    }

    Rows exec(std::string_view sql, const Params& params) override {
        // Parameters are sent as text, with nullopt standing for SQL NULL, and the server converts
        // them to the type each placeholder needs.
        std::vector<std::optional<std::string>> args;
        args.reserve(params.size());
        for (const Param& p : params) {
            if (std::holds_alternative<std::nullptr_t>(p)) {
                args.emplace_back(std::nullopt);
            } else if (auto* n = std::get_if<int64_t>(&p)) {
                args.emplace_back(std::to_string(*n));
            } else if (auto* d = std::get_if<double>(&p)) {
                // `std::to_string` would cut a double to six decimals; the pqxx conversion keeps
                // its value.
                args.emplace_back(pqxx::to_string(*d));
            } else {
                args.emplace_back(std::get<std::string>(p));
            }
        }
        try {
            pqxx::result r;
            // Null means the statement runs unprepared. Otherwise the pointer refers into
            // `_prepared`, whose elements stay in place when the map grows and are not erased.
            const std::string* name = prepared(sql);
            auto run = [&](pqxx::transaction_base& tx) {
                return name ? tx.exec_prepared(*name, pqxx::prepare::make_dynamic_params(args))
                            : tx.exec_params(std::string(sql), pqxx::prepare::make_dynamic_params(args));
            };
            // libpqxx allows one transaction object at a time on a connection, so an open `_work`
            // has to be used here instead of starting a second one.
            if (_work) {
                r = run(*_work);
            } else {
                pqxx::nontransaction tx(_conn);
                r = run(tx);
            }
            Rows out;
            out.affected = static_cast<int64_t>(r.affected_rows());
            out.rows.reserve(r.size());
            for (const auto& row : r) {
                auto& o = out.rows.emplace_back();
                o.reserve(row.size());
                for (const auto& f : row) {
                    // NULL stays distinct from an empty string. Values are copied because the pqxx
                    // result ends with this call.
                    if (f.is_null())
                        o.emplace_back(std::nullopt);
                    else
                        o.emplace_back(std::string(f.c_str(), f.size()));
                }
            }
            return out;
        } catch (const pqxx::unique_violation& e) {
            throw DbError(DbError::Kind::Unique, e.what());
        } catch (const pqxx::serialization_failure& e) {
            // Busy marks a transaction that lost to a concurrent one and may succeed if run again
            // from its start. Deadlocks below are reported the same way.
            throw DbError(DbError::Kind::Busy, e.what());
        } catch (const pqxx::deadlock_detected& e) {
            throw DbError(DbError::Kind::Busy, e.what());
        } catch (const pqxx::broken_connection& e) {
            throw DbError(DbError::Kind::Connection, e.what());
        } catch (const pqxx::sql_error& e) {
            // `sql_error` is a base class of the unique, serialization and deadlock exceptions, so
            // its handler must come after theirs.
            throw DbError(DbError::Kind::Other, e.what());
        }
    }

    void begin() override {
        try {
            _work = std::make_unique<pqxx::work>(_conn);
        } catch (const pqxx::broken_connection& e) {
            throw DbError(DbError::Kind::Connection, e.what());
        }
    }
    void commit() override {
        // Needs a preceding `begin`. Moving `_work` out first means `in_transaction` is false
        // afterwards even if the commit throws, and the connection is free for the next
        // transaction.
        auto w = std::move(_work);
        try {
            w->commit();
        } catch (const pqxx::serialization_failure& e) {
            throw DbError(DbError::Kind::Busy, e.what());
        } catch (const pqxx::broken_connection& e) {
            throw DbError(DbError::Kind::Connection, e.what());
        } catch (const pqxx::sql_error& e) {
            throw DbError(DbError::Kind::Other, e.what());
        }
    }
    void rollback() override {
        auto w = std::move(_work);
        // Does nothing when no transaction is open, for example after a commit that threw.
        if (w) w->abort();
    }
    bool in_transaction() const override { return _work != nullptr; }

private:
    // The server's statements are a fixed set, so each is parsed and planned
    // once per connection instead of on every request. Schema steps and
    // anything past the cap run unprepared.
    static constexpr size_t MAX_PREPARED = 256;
    // The exact text is the key, so SQL built with a varying number of placeholders, such as the
    // id list in `Store::online_elsewhere`, takes one entry per length.
    const std::string* prepared(std::string_view sql) {
        std::string key(sql);
        auto it = _prepared.find(key);
        if (it != _prepared.end()) return &it->second;
        // The match is case-sensitive and starts at the first character, so a statement with a
        // leading space runs unprepared.
        const bool dml = key.rfind("SELECT", 0) == 0 || key.rfind("INSERT", 0) == 0 || key.rfind("UPDATE", 0) == 0 ||
                         key.rfind("DELETE", 0) == 0;
        if (!dml || _prepared.size() >= MAX_PREPARED) return nullptr;
        // Entries are never removed, so the size gives a name not yet used on this connection: s0,
        // then s1, and so on.
        std::string name = "s" + std::to_string(_prepared.size());
        _conn.prepare(name, key);  // sent with its first use
        return &_prepared.emplace(std::move(key), std::move(name)).first->second;
    }

    // Declared before `_work` so that it is destroyed after it; a transaction must not outlive its
    // connection.
    pqxx::connection _conn;
    std::unique_ptr<pqxx::work> _work;
    std::unordered_map<std::string, std::string> _prepared;
};

class PgDb : public Db {
public:
    explicit PgDb(std::string url) : _url(std::move(url)) {}
    // Each call opens a new connection, owned by the caller.
    std::unique_ptr<Conn> connect() override { return std::make_unique<PgConn>(_url); }
    std::string_view backend() const override { return "postgresql"; }

private:
    std::string _url;
};

}  // namespace

std::unique_ptr<Db> open_postgres(const std::string& url) {
    auto db = std::make_unique<PgDb>(url);
    // Opens a connection and drops it at once, so a wrong URL or an unreachable server throws here
    // and not at the first query.
    db->connect();
    return db;
}

}  // namespace fw::server
