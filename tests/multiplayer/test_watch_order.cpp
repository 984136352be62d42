// Whom a player out of the match watches as teammates die, leave and come back.
#include <gtest/gtest.h>

#include "multiplayer/vigilancia.h"

using aranea::multiplayer::Vigilancia;

namespace {

TEST(WatchOrder, TheWatchedStaysTheNextTakesOverAndNextWraps) {
    struct Case {
        const char* what;
        std::vector<int> before;
        int watched;
        std::vector<int> now;
        int expected;
    };
    const Case cases[] = {
        {"still there", {2, 3, 5}, 3, {2, 3, 5}, 3},
        {"still there, others gone", {2, 3, 5}, 3, {3}, 3},
        {"gone: the one after him", {2, 3, 5}, 3, {2, 5}, 5},
        {"gone, the one after him too: wraps", {2, 3, 5}, 3, {2}, 2},
        {"gone with a newcomer: the old order decides", {2, 3, 5}, 5, {2, 3, 7}, 2},
        {"nobody left", {2, 3}, 2, {}, 0},
        {"all new", {2}, 2, {8, 9}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vigilancia v;
        v.empezar(c.before);
        while (v.mirado() != c.watched) v.siguiente();
        EXPECT_EQ(v.actualizar(c.now), c.expected);
        EXPECT_EQ(v.mirado(), c.expected);
    }
}

TEST(WatchOrder, NextCyclesInRoomOrder) {
    Vigilancia v;
    EXPECT_EQ(v.empezar({4, 6, 9}), 4);
    EXPECT_EQ(v.siguiente(), 6);
    EXPECT_EQ(v.siguiente(), 9);
    EXPECT_EQ(v.siguiente(), 4);
    v.actualizar({4});
    EXPECT_EQ(v.siguiente(), 4) << "alone: Next stays on him";
    v.dejar();
    EXPECT_EQ(v.mirado(), 0);
    EXPECT_EQ(v.siguiente(), 0);
    EXPECT_EQ(Vigilancia().empezar({}), 0);
}

}  // namespace
