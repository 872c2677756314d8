/*
 * Hands out object ids from 1 up, leaving 0 for empty WeakRefs.
 */
#include "engine/core/object.hpp"

#include <atomic>

namespace fw {

namespace {
std::atomic<ObjectId> g_next_id{1};
}

Object::Object() : _id(g_next_id.fetch_add(1, std::memory_order_relaxed)), _life(std::make_shared<const int>(0)) {}

}  // namespace fw
