// The spider's special moves during the approach and its contact attack, driven step by step
// on a real spider with its real clips.
#include <gtest/gtest.h>

#include <set>

#include "platform/anim/clip_player.h"
#include "platform/core/world.h"
#include "spiders/ai_spider2.h"
#include "spiders/spider_prefab.h"

namespace aranea::spiders {
namespace {

// Calls the spider's move methods directly and never steps the world, so clips advance only where
// a test does it. The spider is built without a player or a director.
class Moves : public ::testing::Test {
protected:
    void SetUp() override {
        Spider2Setup s;
        s.index = 2;
        spider = build_spider2(world, s)->get<AiSpider2>();
        clips = spider->animacion.get();
        ASSERT_NE(clips, nullptr);
    }
    // One approach step of dt: the clip advances, then the moves run.
    bool step(float dt) {
        clips->advance(dt);
        return spider->special_moves(dt);
    }
    core::World world{5};
    AiSpider2* spider = nullptr;
    anim::ClipPlayer* clips = nullptr;
};

TEST_F(Moves, NeverTheSameSpecialMoveTwiceInARow) {
    std::vector<int> draws;
    float last_timer = 0;
    for (int i = 0; i < 4000; ++i) {
        // Kept from before the step, because special_moves() sets the move back to 0 once it has
        // been carried out.
        const int before = spider->tipoataque;
        const bool jump_was_playing = clips->is_playing("jump");
        const bool ended = step(0.1f);
        // The timer falls back only when a new move is drawn, which makes the drop the sign of a
        // draw. tipoataque_ant is read because it still holds the move after tipoataque was
        // cleared.
        if (spider->tiempotipo < last_timer) draws.push_back(spider->tipoataque_ant);
        last_timer = spider->tiempotipo;
        if (ended) {
            EXPECT_TRUE(clips->is_playing("jump"));
            EXPECT_EQ(spider->tipoataque, 0);
        }
        if (before == 2 && jump_was_playing) {
            EXPECT_FALSE(ended);
        }
    }
    // 4000 steps of 0.1 s are 400 s, or about 80 draws; 60 leaves a margin.
    ASSERT_GT(draws.size(), 60u) << "a draw every five seconds";
    std::set<int> seen(draws.begin(), draws.end());
    EXPECT_EQ(*seen.rbegin(), 4) << "draws from 0..5 exclude 5";
    EXPECT_EQ(seen.size(), 5u);
    // Zero may follow zero; any other move must differ from the one before it.
    for (size_t k = 1; k < draws.size(); ++k)
        EXPECT_TRUE(draws[k] == 0 || draws[k] != draws[k - 1]) << k;
}

// A true result means the lunge has just begun. While an earlier jump is playing the move stays at
// 2, and the first call after that clip ends starts the new jump and clears it.
TEST_F(Moves, LungeWaitsForTheRunningJumpToEnd) {
    ASSERT_TRUE(clips->play("jump"));
    clips->advance(0.1f);
    spider->tipoataque = 2;
    EXPECT_FALSE(spider->special_moves(0.01f));
    EXPECT_EQ(spider->tipoataque, 2) << "pending while the jump plays";
    while (clips->is_playing("jump")) clips->advance(0.05f);
    EXPECT_TRUE(spider->special_moves(0.01f));
    EXPECT_TRUE(clips->is_playing("jump"));
    EXPECT_EQ(spider->tipoataque, 0);
}

TEST_F(Moves, StrikesPlayAnAttackClip) {
    for (int move : {3, 4}) {
        clips->stop();
        spider->tipoataque = move;
        EXPECT_FALSE(spider->special_moves(0.01f));
        EXPECT_TRUE(clips->is_playing("ataca") || clips->is_playing("ataca1")) << move;
        EXPECT_EQ(spider->tipoataque, 0);
    }
    // Move 1 plays no clip at all.
    spider->tipoataque = 1;
    clips->stop();
    spider->special_moves(0.01f);
    EXPECT_FALSE(clips->is_playing());
}

TEST_F(Moves, ContactClipFollowsTheRoll) {
    float last = 0;
    int rolls = 0;
    for (int i = 0; i < 600; ++i) {
        clips->advance(0.02f);
        spider->contact_attack(0.02f, nullptr);
        // As with the special moves, a timer that falls back marks a new roll.
        if (spider->tiempo < last) ++rolls;
        last = spider->tiempo;
        const int t = spider->tipoataque1;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 5);
        // Rolls 2 to 4 use "ataca1", 0 and 1 use "ataca".
        EXPECT_TRUE(clips->is_playing(t >= 2 && t <= 4 ? "ataca1" : "ataca")) << i;
    }
    // 12 s divided by 0.32 gives 37.5 rolls. The 0.32 is the 0.3 s limit plus the step of 0.02
    // needed to pass it.
    EXPECT_NEAR(rolls, 600 * 0.02f / 0.32f, 3) << "a roll after every 0.3 s and a step";
}

}  // namespace
}  // namespace aranea::spiders
