#include "server/rooms/packet_pool.h"

#include <enet/enet.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// An idle block is poisoned: a use after its release is reported as with the system's free.
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace aranea::rooms::packet_pool {
namespace {

// The library's commands and acknowledgements fit the first classes, a record's packet data
// the middle ones, a full datagram the last.
constexpr std::array<std::size_t, 6> kClass = {64, 128, 256, 512, 1024, 2048};
constexpr std::uint32_t kLarge = 0xFFFFFFFFu;
// Idle blocks kept per class and thread; past it a block goes back to the system.
constexpr std::size_t kMostIdle = 1 << 16;
// The header keeps the block's class and the alignment malloc gives.
constexpr std::size_t kHeader = alignof(std::max_align_t);

struct Free { Free* next; };
struct Lists {
    std::array<Free*, kClass.size()> head{};
    std::array<std::size_t, kClass.size()> idle{};
    ~Lists() {
        for (std::size_t c = 0; c < kClass.size(); ++c)
            while (Free* f = head[c]) {
                POOL_UNPOISON(f, kClass[c]);
                head[c] = f->next;
                std::free(reinterpret_cast<std::uint8_t*>(f) - kHeader);
            }
        idle.fill(0);
    }
};
thread_local Lists t_lists;

std::uint32_t class_of(std::size_t n) {
    for (std::size_t c = 0; c < kClass.size(); ++c)
        if (n <= kClass[c]) return std::uint32_t(c);
    return kLarge;
}

void no_memory() { std::abort(); }

}  // namespace

void* allocate(std::size_t n) {
    if (n == 0) n = 1;
    std::uint32_t c = class_of(n);
    if (c != kLarge) {
        Lists& l = t_lists;
        if (Free* f = l.head[c]) {
            POOL_UNPOISON(f, kClass[c]);
            l.head[c] = f->next;
            --l.idle[c];
            return f;
        }
    }
    std::size_t body = c == kLarge ? n : kClass[c];
    auto* raw = static_cast<std::uint8_t*>(std::malloc(kHeader + body));
    if (!raw) return nullptr;
    *reinterpret_cast<std::uint32_t*>(raw) = c;
    return raw + kHeader;
}

void release(void* p) {
    if (!p) return;
    auto* raw = static_cast<std::uint8_t*>(p) - kHeader;
    std::uint32_t c = *reinterpret_cast<std::uint32_t*>(raw);
    if (c != kLarge) {
        Lists& l = t_lists;
        if (l.idle[c] < kMostIdle) {
            auto* f = static_cast<Free*>(p);
            f->next = l.head[c];
            l.head[c] = f;
            ++l.idle[c];
            POOL_POISON(p, kClass[c]);
            return;
        }
    }
    std::free(raw);
}

std::size_t idle_blocks() {
    std::size_t n = 0;
    for (std::size_t k : t_lists.idle) n += k;
    return n;
}

bool install() {
    ENetCallbacks cb{};
    cb.malloc = &allocate;
    cb.free = &release;
    cb.no_memory = &no_memory;
    return enet_initialize_with_callbacks(ENET_VERSION, &cb) == 0;
}

}  // namespace aranea::rooms::packet_pool
