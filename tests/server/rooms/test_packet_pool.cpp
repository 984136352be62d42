// Recycled blocks for the transport library: every size gets room enough and the alignment
// the library's structures need, a small block comes back for the next request of its size,
// and what is too large for a class is never kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "server/rooms/packet_pool.h"

namespace aranea::test {
namespace {

namespace pool = rooms::packet_pool;

TEST(PacketPool, EverySizeIsWholeAlignedAndApart) {
    const std::size_t sizes[] = {1, 48, 64, 65, 200, 1000, 1500, 2048, 2049, 70000};
    std::vector<std::pair<std::uint8_t*, std::size_t>> live;
    for (std::size_t n : sizes) {
        auto* p = static_cast<std::uint8_t*>(pool::allocate(n));
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << n;
        std::memset(p, int(n & 0xFF), n);  // the sanitizer build sees any overrun
        live.emplace_back(p, n);
    }
    for (auto& [p, n] : live)
        for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(p[k], std::uint8_t(n & 0xFF)) << "block of " << n << " overwritten";
    for (auto& [p, n] : live) pool::release(p);
}

TEST(PacketPool, SmallBlocksAreReusedLargeOnesAreNot) {
    std::size_t idle0 = pool::idle_blocks();
    void* a = pool::allocate(100);
    pool::release(a);
    EXPECT_EQ(pool::idle_blocks(), idle0 + 1);
    void* b = pool::allocate(120);  // the same class
    EXPECT_EQ(b, a);
    EXPECT_EQ(pool::idle_blocks(), idle0);
    void* c = pool::allocate(120);
    EXPECT_NE(c, b);
    pool::release(b);
    pool::release(c);
    EXPECT_EQ(pool::idle_blocks(), idle0 + 2);

    void* big = pool::allocate(5000);
    pool::release(big);
    EXPECT_EQ(pool::idle_blocks(), idle0 + 2);
    pool::release(nullptr);
    EXPECT_EQ(pool::idle_blocks(), idle0 + 2);
}

}  // namespace
}  // namespace aranea::test
