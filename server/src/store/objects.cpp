/*
 * Stores, reads and deletes versioned values that are addressed by collection, key and owner.
 * Writes and deletes touch only the caller's own rows and run as one transaction per batch, in
 * which a refused item throws and ends the batch. Reads may name another owner and leave out what
 * the caller may not see instead of throwing. The version a write hands back can be passed with a
 * later write or delete, which then goes through only if the row has not changed in between.
 */
#include "core/api_error.hpp"
#include "store/store.hpp"

namespace fw::server {

std::vector<StoredObject> Store::write_objects(const std::string& caller, const std::vector<ObjectWrite>& writes) {
    return _pool.transaction([&](Conn& c) {
        std::vector<StoredObject> acks;
        // One timestamp serves the whole batch.
        const int64_t now = _now();
        for (const ObjectWrite& w : writes) {
            Rows r = c.exec(
                "SELECT version, write_perm FROM objects WHERE collection = $1 AND object_key = $2 AND owner = $3",
                {w.collection, w.key, caller});
            const bool exists = !r.empty();
            // A missing row counts as version 0, so a caller that sends version 0 asks for the
            // object to be new.
            const int64_t current = exists ? r.integer(0, 0) : 0;
            // A stored `write_perm` below 1 refuses even the owner. The check uses the stored
            // permission, not the one in the request, so a write that sets it to 0 is the last one
            // accepted here.
            if (exists && r.integer(0, 1) < 1)
                throw forbidden("object " + w.collection + "/" + w.key + " is not writable");
            // Without a version the write is unconditional. With one it must equal the stored
            // version: if 3 is stored, sending 3 writes version 4 and sending 2 is a conflict.
            if (w.version && *w.version != current)
                throw conflict("version_conflict",
                               "object " + w.collection + "/" + w.key + " has version " + std::to_string(current));
            // Two unconditional writes to the same new key in one batch give versions 1 and 2,
            // because the second SELECT sees the first write.
            StoredObject o{w.collection, w.key, caller, w.value, w.read, w.write, current + 1, now};
            if (exists) {
                c.exec(
                    "UPDATE objects SET value = $4, read_perm = $5, write_perm = $6, version = $7, updated = $8"
                    " WHERE collection = $1 AND object_key = $2 AND owner = $3",
                    {o.collection, o.key, o.owner, o.value, o.read, o.write, o.version, o.updated});
            } else {
                c.exec(
                    "INSERT INTO objects (collection, object_key, owner, value, read_perm, write_perm, version, "
                    "updated)"
                    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                    {o.collection, o.key, o.owner, o.value, o.read, o.write, o.version, o.updated});
            }
            o.value.clear();  // acks carry no value
            acks.push_back(std::move(o));
        }
        return acks;
    });
}

std::vector<StoredObject> Store::read_objects(const std::string& caller, const std::vector<ObjectId>& ids) {
    auto conn = _pool.lease();
    std::vector<StoredObject> out;
    for (const ObjectId& id : ids) {
        // An empty owner in the id means the caller's own object.
        const std::string& owner = id.owner.empty() ? caller : id.owner;
        Rows r = conn->exec(
            "SELECT value, read_perm, write_perm, version, updated FROM objects"
            " WHERE collection = $1 AND object_key = $2 AND owner = $3",
            {id.collection, id.key, owner});
        if (r.empty()) continue;
        const int64_t read = r.integer(0, 1);
        // At 2 or more anyone may read, at 1 the owner alone, and at 0 nobody, the owner included.
        const bool allowed = read >= 2 || (read == 1 && owner == caller);
        // Skipped just like a missing row, so the result can be shorter than `ids` and callers
        // must match entries by id, not by position.
        if (!allowed) continue;
        out.push_back(StoredObject{id.collection, id.key, owner, r.text(0, 0), read, r.integer(0, 2), r.integer(0, 3),
                                   r.integer(0, 4)});
    }
    return out;
}

void Store::delete_objects(const std::string& caller, const std::vector<ObjectWrite>& ids) {
    _pool.transaction([&](Conn& c) {
        for (const ObjectWrite& w : ids) {
            Rows r = c.exec(
                "SELECT version, write_perm FROM objects WHERE collection = $1 AND object_key = $2 AND owner = $3",
                {w.collection, w.key, caller});
            // A missing object is passed over even when a version was sent, so repeating a delete
            // does not fail.
            if (r.empty()) continue;
            if (r.integer(0, 1) < 1) throw forbidden("object " + w.collection + "/" + w.key + " is not writable");
            if (w.version && *w.version != r.integer(0, 0))
                throw conflict("version_conflict",
                               "object " + w.collection + "/" + w.key + " has version " + r.text(0, 0));
            // The version goes with the row, so a later write to this key starts again at 1.
            c.exec("DELETE FROM objects WHERE collection = $1 AND object_key = $2 AND owner = $3",
                   {w.collection, w.key, caller});
        }
    });
}

}  // namespace fw::server
