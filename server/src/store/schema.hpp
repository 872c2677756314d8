#pragma once

#include <cstdint>

#include "store/db.hpp"

namespace fw::server {

int schema_version_latest();
// The newest step the database has applied (0 for a fresh one).
int schema_version(Pool& pool);
// Applies the steps the database lacks, each in its own transaction; returns
// how many ran.
int migrate(Pool& pool, int64_t now_ms);

}  // namespace fw::server
