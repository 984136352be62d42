// What the data directory's caches of decoded assets share: a fast digest for keys and checks,
// and entries written whole or not at all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace aranea::core {

// A 64-bit digest, eight bytes a step: keys of packaged files and checks of megabytes of
// decoded data, computed at every read.
uint64_t cache_digest(const void* data, std::size_t n);

// Writes header then body to path through a temporary file of this process and a rename, so a
// reader sees the old entry, the new one or none. No flush to disk: a torn entry fails its
// digest and is written again. False (the temporary removed) when anything failed.
bool write_cache_entry(const std::string& path, const void* header, std::size_t header_size, const void* body,
                       std::size_t body_size);

}  // namespace aranea::core
