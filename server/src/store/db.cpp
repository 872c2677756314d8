/*
 * Reads database fields as C++ values, chooses a backend by the URL's prefix, and lends out pooled
 * connections, which return to the idle list when their Lease ends.
 */
#include "store/db.hpp"

#include <cstdlib>

namespace fw::server {

std::unique_ptr<Db> open_postgres(const std::string& url);

std::string Rows::text(size_t r, size_t c) const {
    const auto& v = rows.at(r).at(c);
    return v ? *v : std::string();
}

int64_t Rows::integer(size_t r, size_t c) const {
    const auto& v = rows.at(r).at(c);
    // Null reads as 0, as does text that does not start with a number; use is_null to tell them
    // apart.
    return v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
}

double Rows::real(size_t r, size_t c) const {
    const auto& v = rows.at(r).at(c);
    return v ? std::strtod(v->c_str(), nullptr) : 0.0;
}

bool Rows::is_null(size_t r, size_t c) const {
    return !rows.at(r).at(c).has_value();
}

std::unique_ptr<Db> open_db(const std::string& url) {
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return open_postgres(url);
    return open_sqlite(url);
}

Pool::Lease::~Lease() {
    // Empty after a move or discard(), so there is nothing to return.
    if (!_conn) return;
    if (_conn->in_transaction()) return;  // left mid-way: never hand it out again
    std::lock_guard lock(_pool->_mutex);
    _pool->_idle.push_back(std::move(_conn));
}

Pool::Lease Pool::lease() {
    {
        std::lock_guard lock(_mutex);
        if (!_idle.empty()) {
            auto conn = std::move(_idle.back());
            _idle.pop_back();
            return Lease(*this, std::move(conn));
        }
    }
    // Connecting happens outside the lock, so a slow connect does not hold up other threads.
    return Lease(*this, _db->connect());
}

}  // namespace fw::server
