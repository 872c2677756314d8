// The co-op side of the environment object service: the host's rows and
// their application on a client.

#include <cmath>

#include "core/game.hpp"
#include "envobj/env_objects.hpp"

namespace fw {

namespace {

constexpr int64_t CODE_START = 5;
constexpr size_t ROW_SIZE = 8;
// How far an object's clock may differ from its row before the row wins. A local 3.10 against a
// row of 3.30 is left to run on; against 3.40 it is replaced. Without the slack, the rounding in
// sync_message alone would nudge the clock on each message.
constexpr double CLOCK_SLACK = 0.25;

bool finite_number(const Var& v) {
    return v.is_number() && std::isfinite(v.as_real());
}

// A whole number in 1 .. MAX_UID.
bool valid_uid(const Var& v) {
    // The range test also keeps the later as_int conversion within bounds; 0, 2.5 and infinity all
    // fail.
    if (!finite_number(v)) return false;
    const double d = v.as_real();
    return d == std::floor(d) && d >= 1.0 && d <= static_cast<double>(EnvObjects::MAX_UID);
}

struct Row {
    int64_t uid = 0;
    std::string id;
    Vec2 pos;
    double t = 0.0;
    double hp = 0.0;
    int64_t link = 0;
    bool gone = false;
};

// A row of eight values of the right kinds, else none.
std::optional<Row> read_row(const Var& v) {
    if (!v.is_array() || v.size() != ROW_SIZE) return std::nullopt;
    const Var& link = v.at(6);
    // Zero is allowed here although valid_uid refuses it: 0 is also the default of Row::link.
    const bool link_ok = valid_uid(link) || (finite_number(link) && link.as_real() == 0.0);
    const Var& gone = v.at(7);
    const bool gone_ok = finite_number(gone) && (gone.as_real() == 0.0 || gone.as_real() == 1.0);
    // Kinds are checked before a value is converted below, so a bad row is dropped whole and never
    // half applied.
    if (!valid_uid(v.at(0)) || !v.at(1).is_string() || !finite_number(v.at(2)) || !finite_number(v.at(3)) ||
        !finite_number(v.at(4)) || !finite_number(v.at(5)) || !link_ok || !gone_ok)
        return std::nullopt;
    Row r;
    r.uid = v.at(0).as_int();
    r.id = v.at(1).as_string();
    r.pos = Vec2(v.at(2).as_real(), v.at(3).as_real());
    r.t = v.at(4).as_real();
    r.hp = v.at(5).as_real();
    r.link = link.as_int();
    r.gone = gone.as_real() == 1.0;
    return r;
}

}  // namespace

Var EnvObjects::sync_message() const {
    Var rows = Var::array();
    for (const auto& [uid, ref] : _objects) {
        const EnvObject* o = ref.get();
        // An object skipped here is absent from the message, and _apply_rows on the client marks
        // absent uids as gone.
        if (!o) continue;
        // The order of these eight values is the format that read_row indexes by position, so both
        // must change together, along with ROW_SIZE. The clock is rounded to hundredths: 3.14159
        // is sent as 3.14.
        rows.push_back(Var::array({o->uid, o->def->id, o->position().x, o->position().y,
                                   std::round(o->t * 100.0) / 100.0, o->hp, o->link, o->gone ? 1 : 0}));
    }
    return Var::dict({{"o", rows}});
}

void EnvObjects::_send_sync() {
    if (_s.send_event) _s.send_event(NET_OP, sync_message());
}

void EnvObjects::receive(int64_t code, const Var& data, int64_t from_peer) {
    // The start message tells who the host is. Until one has arrived with a positive peer,
    // _host_peer fails the test below and rows are ignored.
    if (code == CODE_START) {
        if (from_peer > 0) _host_peer = from_peer;
        return;
    }
    if (code != NET_OP) return;
    _check_world();
    if (_host || !world()) return;
    // Only the room's host speaks for the objects; anyone else is ignored.
    if (_host_peer <= 0 || from_peer != _host_peer) return;
    const Var& rows = data.get("o");
    if (!rows.is_array() || rows.size() > MAX_ROWS) return;
    _apply_rows(rows);
}

void EnvObjects::_apply_rows(const Var& rows) {
    // A message is the full list, not a set of changes. Uids not collected here are marked gone at
    // the end, so an empty list marks all objects, and an unreadable row counts as a missing one.
    std::vector<int64_t> seen;
    for (const Var& raw : rows.as_array()) {
        const std::optional<Row> row = read_row(raw);
        if (!row) continue;
        EnvObject* o = object(row->uid);
        if (!o) o = spawn(row->id, row->pos, row->uid);
        if (!o) continue;
        seen.push_back(row->uid);
        if (std::abs(o->t - row->t) > CLOCK_SLACK) o->t = row->t;
        o->hp = row->hp;
        o->link = row->link;
        if (row->gone && o->kind() == EnvKind::BARREL) o->boom();
        // The flag can only be raised here; a later row with 0 does not bring the object back.
        o->gone = o->gone || row->gone;
    }
    for (const auto& [uid, ref] : _objects) {
        if (std::find(seen.begin(), seen.end(), uid) != seen.end()) continue;
        // Objects are flagged rather than erased, so _objects does not change while it is being
        // walked.
        if (EnvObject* o = ref.get()) o->gone = true;
    }
}

}  // namespace fw
