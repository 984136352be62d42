// Internal: tells the GL caches that a texture or mesh was freed.
#pragma once
#include <cstdint>

namespace aranea::render::detail {
void texture_freed(uint64_t id);
void mesh_freed(uint64_t id);
}  // namespace aranea::render::detail
