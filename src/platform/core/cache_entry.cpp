#include "platform/core/cache_entry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace aranea::core {

uint64_t cache_digest(const void* data, std::size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = 1469598103934665603ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool write_cache_entry(const std::string& path, const void* header, std::size_t header_size, const void* body,
                       std::size_t body_size) {
    // Two processes sharing a data directory may store the same entry at once.
    const std::string tmp = path + "." + std::to_string(::getpid()) + ".tmp";
    bool ok = false;
    if (std::FILE* f = std::fopen(tmp.c_str(), "wb")) {
        ok = std::fwrite(header, 1, header_size, f) == header_size &&
             (body_size == 0 || std::fwrite(body, 1, body_size, f) == body_size) && std::fflush(f) == 0;
        ok = std::fclose(f) == 0 && ok;
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace aranea::core
