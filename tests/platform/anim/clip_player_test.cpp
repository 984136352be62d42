#include <algorithm>

#include <gtest/gtest.h>

#include "platform/anim/clip_player.h"
#include "platform/core/world.h"

namespace aranea::anim {
namespace {

class ClipPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = world.create("door");
        hinge = world.create("hinge", root);
        leaf = world.create("leaf", hinge);
        player = root->add<ClipPlayer>();
    }
    // A clip that swings hinge from 0 to 90 degrees and slides leaf up 1 m over length s.
    static Clip swing(const std::string& name, float length, WrapMode wrap) {
        Clip c;
        c.name = name;
        c.wrap = wrap;
        // Keys are time and value pairs, with paths relative to the player's object. The leaf's
        // height in metres therefore equals the fraction of the clip played, which the tests below
        // use to read the pose.
        c.rotation_euler("hinge", {{0, {0, 0, 0}}, {length, {0, 90, 0}}});
        c.position("hinge/leaf", {{0, {0, 0, 0}}, {length, {0, 1, 0}}});
        return c;
    }
    // The world caps one frame at a third of a second, so long steps go in quarters.
    void tick(float dt, int n = 1) {
        // A step of 0.375 s becomes frames of 0.25 s and 0.125 s. A step of zero runs no frame at
        // all.
        for (int i = 0; i < n; ++i)
            for (float left = dt; left > 1e-7f; left -= std::min(left, 0.25f)) world.tick(std::min(left, 0.25f));
    }
    core::World world;
    core::Object *root = nullptr, *hinge = nullptr, *leaf = nullptr;
    ClipPlayer* player = nullptr;
};

class NormalizedTimeTest : public ClipPlayerTest, public ::testing::WithParamInterface<float> {};

TEST_P(NormalizedTimeTest, ReachesSixTenthsAtSixtyPercentOfItsLength) {
    const float speed = GetParam(), length = 2.0f, dt = 1.0f / 120.0f;
    player->add_clip(swing("abrir", length, WrapMode::once));
    player->set_speed("abrir", speed);
    ASSERT_TRUE(player->play("abrir"));
    EXPECT_FLOAT_EQ(player->length("abrir"), length);
    // At speed 0.5 the 2 s clip reaches 60 % after 0.6 * 2 / 0.5 = 2.4 s.
    const float when = 0.6f * length / speed;  // game seconds
    // The clip can only be seen at frame edges, so one frame's progress is the tolerance. At speed
    // 7 that is 7 / 120 / 2, about 0.029.
    const float per_frame = dt * speed / length;
    float t = 0;
    // Stops at the last whole frame that does not pass the target; the small margin absorbs
    // rounding in the summed t.
    while (t + dt <= when + 1e-6f) {
        tick(dt);
        t += dt;
        ASSERT_LE(player->normalized_time("abrir"), 0.6f + per_frame) << "at " << t;
    }
    EXPECT_NEAR(player->normalized_time("abrir"), 0.6f, per_frame + 1e-4f);
    // The pose follows: 60 % of the swing.
    EXPECT_NEAR(leaf->transform().local_position().y, player->normalized_time("abrir"), 1e-3f);
    // And the clip ends at its length divided by the speed.
    while (player->is_playing("abrir") && t < 2 * length / speed + 1) {
        tick(dt);
        t += dt;
    }
    EXPECT_NEAR(t, length / speed, dt + 1e-4f);
    EXPECT_NEAR(leaf->transform().local_position().y, 1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, NormalizedTimeTest, ::testing::Values(0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.7f, 7.0f));

TEST_F(ClipPlayerTest, PlayStopsTheOthers) {
    player->add_clip(swing("run", 1.0f, WrapMode::loop));
    player->add_clip(swing("jump", 1.0f, WrapMode::once));
    player->add_clip(swing("ataca", 1.0f, WrapMode::once));
    ASSERT_TRUE(player->play("run"));
    tick(0.25f);
    EXPECT_TRUE(player->is_playing("run"));
    ASSERT_TRUE(player->play("jump"));
    EXPECT_TRUE(player->is_playing("jump"));
    EXPECT_FALSE(player->is_playing("run"));
    // A clip that is stopped by another is rewound, not paused.
    EXPECT_EQ(player->time("run"), 0.0f);
    // Playing the one already playing keeps its time.
    tick(0.25f);
    float t = player->time("jump");
    EXPECT_GT(t, 0.0f);
    player->play("jump");
    EXPECT_EQ(player->time("jump"), t);
    EXPECT_FALSE(player->play("missing"));
    EXPECT_TRUE(player->is_playing("jump"));  // an unknown name stops nothing
    player->stop();
    EXPECT_FALSE(player->is_playing());
}

// The three modes differ in what they report after the end. Once stops and rewinds its time to 0
// but leaves the final pose, loop counts passes (1.25) while the pose wraps to 0.25, and clamp
// stays at 1 and still counts as playing.
struct WrapCase {
    const char* name;
    WrapMode wrap;
    bool playing_after;
    float normalized_after;  // after 1.25 lengths
    float leaf_y_after;
};

class WrapModeTest : public ClipPlayerTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapModeTest, EndOfClip) {
    const WrapCase& c = GetParam();
    player->add_clip(swing("c", 1.0f, c.wrap));
    player->play("c");
    // 25 frames of 0.05 s make 1.25 s of a clip 1 s long.
    tick(0.05f, 25);
    EXPECT_EQ(player->is_playing("c"), c.playing_after);
    EXPECT_NEAR(player->normalized_time("c"), c.normalized_after, 1e-3f);
    EXPECT_NEAR(leaf->transform().local_position().y, c.leaf_y_after, 1e-3f);
}

// The name field becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Wraps, WrapModeTest,
                         ::testing::Values(WrapCase{"Once", WrapMode::once, false, 0.0f, 1.0f},
                                           WrapCase{"Loop", WrapMode::loop, true, 1.25f, 0.25f},
                                           WrapCase{"Clamp", WrapMode::clamp, true, 1.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipPlayerTest, TransformTracksMoveChildrenByPath) {
    player->add_clip(swing("abrir", 1.0f, WrapMode::clamp));
    player->play("abrir");
    tick(0.5f);
    glm::vec3 e = hinge->transform().local_euler_angles();
    EXPECT_NEAR(e.y, 45.0f, 0.1f);
    EXPECT_NEAR(leaf->transform().local_position().y, 0.5f, 1e-4f);
    // The root itself is not moved by tracks on its children.
    EXPECT_EQ(root->transform().position(), glm::vec3(0.0f));
}

// Tracks find their objects once and keep them weakly: a part destroyed and made again under
// the same path is the one moved from then on, and a clip replaced under its name moves what
// its own paths name.
TEST_F(ClipPlayerTest, TracksFollowPartsRemadeAndClipsReplaced) {
    player->add_clip(swing("abrir", 1.0f, WrapMode::loop));
    player->play("abrir");
    tick(0.25f);
    EXPECT_NEAR(leaf->transform().local_position().y, 0.25f, 1e-4f);
    world.destroy(leaf);
    tick(0.25f);  // the old leaf goes at the end of this frame
    core::Object* remade = world.create("leaf", hinge);
    tick(0.25f);
    EXPECT_NEAR(remade->transform().local_position().y, 0.75f, 1e-3f) << "the new leaf is found";

    // The same number of tracks in the other order: no track may keep its old object.
    Clip other;
    other.name = "abrir";
    other.wrap = WrapMode::loop;
    other.position("hinge/leaf", {{0, {0, 0, 0}}, {1.0f, {2, 0, 0}}});
    other.rotation_euler("hinge", {{0, {0, 0, 0}}, {1.0f, {0, 0, 0}}});
    player->add_clip(other);
    const glm::vec3 hinge_before = hinge->transform().local_position();
    tick(0.1f);  // 0.85 s into the loop
    EXPECT_NEAR(remade->transform().local_position().x, 1.7f, 1e-3f) << "the leaf track moves the leaf";
    EXPECT_EQ(hinge->transform().local_position(), hinge_before) << "and not the hinge";
    EXPECT_NEAR(hinge->transform().local_euler_angles().y, 0.0f, 1e-3f);
}

TEST_F(ClipPlayerTest, PropertyTrackDrivesABoundColour) {
    Clip fade;
    fade.name = "fade";
    fade.float4("leaf", "_Color", {{0, {1, 0, 0, 1}}, {2, {0, 0, 1, 0}}});
    player->add_clip(fade);
    std::vector<glm::vec4> seen;
    player->bindings.bind_float4("leaf", "_Color", [&](const glm::vec4& c) { seen.push_back(c); });
    player->play("fade");
    tick(0.5f, 2);
    ASSERT_FALSE(seen.empty());
    glm::vec4 half = seen.back();
    EXPECT_NEAR(half.r, 0.5f, 1e-4f);
    EXPECT_NEAR(half.b, 0.5f, 1e-4f);
    EXPECT_NEAR(half.a, 0.5f, 1e-4f);
    tick(0.5f, 3);
    EXPECT_NEAR(seen.back().a, 0.0f, 1e-4f);
    EXPECT_FALSE(player->is_playing("fade"));
    // A property nobody bound is skipped quietly.
    Clip other;
    other.name = "other";
    other.float4("leaf", "_Emission", {{0, {1, 1, 1, 1}}, {1, {0, 0, 0, 0}}});
    player->add_clip(other);
    size_t before = seen.size();
    player->play("other");
    tick(0.5f);
    EXPECT_EQ(seen.size(), before);
    // Bound while the clip plays, and bound again to another setter: each one is heard from
    // the next frame on.
    std::vector<glm::vec4> glow;
    player->bindings.bind_float4("leaf", "_Emission", [&](const glm::vec4& c) { glow.push_back(c); });
    tick(0.25f);  // 0.75 s
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_NEAR(glow.back().r, 0.25f, 1e-4f);
    player->bindings.bind_float4("leaf", "_Emission", [&](const glm::vec4& c) { seen.push_back(c); });
    tick(0.125f);
    EXPECT_EQ(glow.size(), 1u);
    EXPECT_EQ(seen.size(), before + 1);
}

TEST_F(ClipPlayerTest, VisibilityTrackSetsActiveUnlessBound) {
    Clip blink;
    blink.name = "blink";
    blink.wrap = WrapMode::loop;
    // A boolean track holds each key until the next one: shown from 0 to 0.5 s, hidden from 0.5 to
    // 1 s.
    blink.boolean("hinge/leaf", "active", {{0, true}, {0.5f, false}, {1.0f, true}});
    player->add_clip(blink);
    player->play("blink");
    tick(0.25f);
    EXPECT_TRUE(leaf->active_self());
    tick(0.5f);  // 0.75 s
    EXPECT_FALSE(leaf->active_self());
    tick(0.5f);  // 1.25 s: second pass, first half
    EXPECT_TRUE(leaf->active_self());
    bool shown = true;
    player->bindings.bind_bool("hinge/leaf", "active", [&](bool on) { shown = on; });
    tick(0.5f);  // 1.75 s
    EXPECT_FALSE(shown);
    // At 1.75 s the track says false, yet the leaf keeps the true it got at 1.25 s: a binding
    // replaces the write to the object and does not add to it.
    EXPECT_TRUE(leaf->active_self());
}

TEST_F(ClipPlayerTest, DisabledPlayerAndFrozenGameSpeedHoldTime) {
    player->add_clip(swing("abrir", 1.0f, WrapMode::once));
    player->play("abrir");
    tick(0.1f);
    float t = player->time("abrir");
    world.time().set_scale(0);
    tick(0.1f, 3);
    EXPECT_EQ(player->time("abrir"), t);
    world.time().set_scale(1);
    player->set_enabled(false);
    tick(0.1f, 3);
    EXPECT_EQ(player->time("abrir"), t);
    player->set_enabled(true);
    tick(0.1f);
    // Time spent frozen or disabled is not caught up: only the last 0.1 s is added.
    EXPECT_NEAR(player->time("abrir"), t + 0.1f, 1e-5f);
}

TEST_F(ClipPlayerTest, DefaultClipStartsAndClonesKeepClips) {
    core::Object* tpl = world.create_template("spider");
    // The template has a hinge but no leaf, so the clip's "hinge/leaf" track finds no target here
    // and the clip must play all the same.
    world.create("hinge", tpl);
    auto* p = tpl->add<ClipPlayer>();
    p->add_clip(swing("run", 1.0f, WrapMode::loop));
    p->default_clip = "run";
    p->set_speed("run", 2.0f);
    core::Object* copy = world.instantiate(*tpl);
    tick(0.1f, 2);
    auto* cp = copy->get<ClipPlayer>();
    ASSERT_NE(cp, nullptr);
    EXPECT_TRUE(cp->is_playing("run"));
    EXPECT_FLOAT_EQ(cp->speed("run"), 2.0f);
    // 0.2 s at speed 2 is 0.4 of the clip. The low bound leaves room for a copy that starts a
    // frame late, which would still reach 0.2.
    EXPECT_GT(cp->normalized_time("run"), 0.15f);
    EXPECT_FALSE(p->is_playing("run"));  // the template never plays
}

}  // namespace
}  // namespace aranea::anim
