/*
 * Carries user messages between nodes over one PostgreSQL notification channel. A background
 * thread listens and passes each foreign message to the deliver callback, while publish sends from
 * the caller's thread through a pooled connection. Both sides share the node id drawn in start,
 * which marks a node's own messages so they are dropped on return.
 */
#include "realtime/relay.hpp"

#include <pqxx/pqxx>

#include "auth/crypto.hpp"
#include "core/json_input.hpp"

namespace fw::server {
namespace {

constexpr const char* CHANNEL = "fws_relay";
constexpr size_t MAX_PAYLOAD = 7900;  // NOTIFY takes under 8000 bytes

class Receiver : public pqxx::notification_receiver {
public:
    Receiver(pqxx::connection_base& c, std::string node, Relay::Deliver deliver)
        : pqxx::notification_receiver(c, CHANNEL), _node(std::move(node)), _deliver(std::move(deliver)) {}
    void operator()(const std::string& payload, int) override {
        // Parsing without exceptions turns malformed text into a value that is not an object, so
        // the next check drops it.
        Json j = Json::parse(payload, nullptr, false);
        if (!j.is_object() || j.value("node", "") == _node) return;
        if (!j.contains("user") || !j["user"].is_string() || !j.contains("text") || !j["text"].is_string()) return;
        _deliver(j["user"].get<std::string>(), j["text"].get<std::string>());
    }

private:
    std::string _node;
    Relay::Deliver _deliver;
};

}  // namespace

bool Relay::start(const std::string& url, Deliver deliver, std::string* error) {
    _node = random_hex(8);
    std::unique_ptr<pqxx::connection> conn;
    try {
        // The first connection is made on the caller's thread, so a failure can be reported before
        // any thread exists.
        conn = std::make_unique<pqxx::connection>(url);
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    _thread = std::thread([this, url, deliver = std::move(deliver), conn = std::move(conn)]() mutable {
        while (!_stop) {
            try {
                if (!conn) conn = std::make_unique<pqxx::connection>(url);
                // Declared inside the try so that it is destroyed before the catch resets the
                // connection it is registered on.
                Receiver receiver(*conn, _node, deliver);
                while (!_stop) conn->await_notification(0, 200000);
            } catch (const std::exception&) {
                // The database went away: listen again on a new connection.
                conn.reset();
                // One second between attempts, slept in tenths so that stop waits little for the
                // join.
                for (int i = 0; i < 10 && !_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    });
    return true;
}

void Relay::publish(Pool& pool, const std::string& user_id, const std::string& text) {
    if (!running()) return;
    std::string payload = Json{{"node", _node}, {"user", user_id}, {"text", text}}.dump();
    // Measured after encoding, since JSON escapes and the ids count towards the limit too.
    if (payload.size() > MAX_PAYLOAD) return;
    try {
        auto conn = pool.lease();
        conn->exec("SELECT pg_notify($1, $2)", {std::string(CHANNEL), payload});
    } catch (const DbError&) {
        // Other nodes miss this one message; this node has delivered it.
    }
}

void Relay::stop() {
    _stop = true;
    if (_thread.joinable()) _thread.join();
}

}  // namespace fw::server
