// Single-player spiders in a running match: bites by difficulty, warnings, speeds, unseen
// respawn and following the soldier inside.
#include "soldier/local_match.h"

#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace aranea::test {
namespace {

// Spiders are put into a running match with chosen spawn rows, one row for each spider, and
// watched as they bite, warn, run and respawn. A test calls build, then start_match, then either
// places a spider with nueva_posicion or lets it choose a point itself. The first two points of a
// row serve while the soldier is outside, when sidentrofuera is 1, and the last two while he is
// inside, when it is 2; points in his view are passed over. Bites are read as drops in the
// director's lavida and warnings from its swaviso.
const SpawnRows kFar1{{{-40, 0, 100}, {40, 0, 100}, {-40, 0, 190}, {40, 0, 190}}};
const SpawnRows kFar2{{{-45, 0, 95}, {45, 0, 95}, {-45, 0, 195}, {45, 0, 195}}};

class Spiders : public LocalMatch {
protected:
    // kStart is 1.21 above the floor, so an offset with y 0 comes out at floor level.
    glm::vec3 ground(glm::vec3 offset) const { return kStart + glm::vec3(0, -1.21f, 0) + offset; }
    // It waits for deaths() to rise above 0, so it only proves a spider's first death. A failed
    // ASSERT here leaves this helper alone; the calling test carries on.
    void kill_by_shots(spiders::AiSpider2* s) {
        for (int i = 0; i < 3; ++i) shoot(s);
        ASSERT_TRUE(run_until([&] { return s->deaths() > 0; }, 0.5f));
    }
};

// tmp_herida is the expected time between bites in seconds, compared below with a number of steps
// times kStep.
struct BiteCase {
    int level;
    float tmp_herida;
};

class BiteRate : public Spiders, public ::testing::WithParamInterface<BiteCase> {};

TEST_P(BiteRate, BitesHalfAPointEveryIntervalOfTheLevel) {
    const BiteCase& c = GetParam();
    build({kFar1});
    start_match(c.level);
    spiders::AiSpider2* s = spiders[0];
    EXPECT_FLOAT_EQ(s->tmp_herida, c.tmp_herida);
    s->nueva_posicion(ground({0, 0, -1.3f}));
    std::vector<int> bites;
    float last = director->lavida;
    // Steps of 0.02 s make this 3 s. At level 1 a bite every 8 steps gives about 18 bites, well
    // over the 10 asked for below.
    for (int step = 0; step < 150; ++step) {
        tick(kStep);
        if (director->lavida < last) {
            EXPECT_FLOAT_EQ(last - director->lavida, 0.5f);
            bites.push_back(step);
            last = director->lavida;
        }
    }
    // This has to be an ASSERT, since bites[1] and bites[2] are read right after it.
    ASSERT_GE(bites.size(), 10u);
    // The timer restarts at every bite: the gap is the first whole number of steps whose
    // lengths add up to more than the interval.
    const int gap = bites[2] - bites[1];
    // The tolerance covers intervals that are a whole number of steps. For 0.12 s, rounding can
    // make the sum of 6 steps fall just short or just over, so a gap of 6 or 7 passes both checks.
    EXPECT_GT(gap * kStep, c.tmp_herida - 1e-4f);
    EXPECT_LE((gap - 1) * kStep, c.tmp_herida + 1e-4f);
    for (size_t i = 2; i < bites.size(); ++i) EXPECT_EQ(bites[i] - bites[i - 1], gap) << i;
    EXPECT_TRUE(director->swaviso) << "a spider in contact keeps the warning up";
}

// The names come out as level1, level2 and level3; two cases with the same level would clash, as
// test names must be unique.
INSTANTIATE_TEST_SUITE_P(Levels, BiteRate,
                         ::testing::Values(BiteCase{1, 0.15f}, BiteCase{2, 0.12f}, BiteCase{3, 0.10f}),
                         [](const auto& info) { return "level" + std::to_string(info.param.level); });

TEST_F(Spiders, FarSpiderRunsAtTheLevelSpeed) {
    struct Case { int level; float speed1; };
    // The speeds do not simply rise with the level: level 3 expects 3.4, just under the 3.5 of
    // level 2.
    for (Case c : {Case{1, 2.5f}, Case{2, 3.5f}, Case{3, 3.4f}}) {
        SCOPED_TRACE(c.level);
        // The framework runs this pair once per test, not once per loop pass, so each case tears
        // down the old world and sets up a fresh one by hand.
        TearDown();
        SetUp();
        build({kFar1});
        start_match(c.level);
        spiders::AiSpider2* s = spiders[0];
        s->nueva_posicion(ground({0, 0, -25}));
        // Only three steps are run, so the spider is still more than 20 away when its far speed is
        // read.
        tick(3 * kStep);
        EXPECT_GT(s->distance, 20.0f);
        EXPECT_FLOAT_EQ(s->agent->speed, c.speed1);
        EXPECT_TRUE(s->animacion->is_playing("run"));
        EXPECT_FLOAT_EQ(s->animacion->speed("run"), 2.0f);
        EXPECT_FALSE(director->swaviso);
    }
}

TEST_F(Spiders, WarningSoundOnlyBetweenFourAndSeven) {
    struct Case { float dist; bool sound; };
    // Both distances raise the warning flag; only the sound depends on the spider not being too
    // close.
    for (Case c : {Case{5.0f, true}, Case{3.0f, false}}) {
        SCOPED_TRACE(c.dist);
        TearDown();
        SetUp();
        build({kFar1});
        start_match(1);
        spiders::AiSpider2* s = spiders[0];
        // Measured from the soldier's centre, a metre above the floor.
        s->nueva_posicion(ground({0, 0, -std::sqrt(c.dist * c.dist - 1.02f * 1.02f)}));
        tick(2 * kStep);
        EXPECT_TRUE(director->swaviso);
        EXPECT_EQ(soldier->sonidoAvi->is_playing(), c.sound);
    }
}

TEST_F(Spiders, RespawnsAtASpawnPointTheSoldierCannotSee) {
    // Point 0 lies in the open 15 ahead; point 1 behind a wall.
    add_block({8, 0, 128}, {9, 4, 142});
    const SpawnRows rows{{{0, 0, 125}, {20, 0, 134}, {-40, 0, 190}, {40, 0, 190}}};
    build({rows});
    start_match(1);
    spiders::AiSpider2* s = spiders[0];
    tick(kStep);
    EXPECT_EQ(s->sidentrofuera, 1);
    EXPECT_NEAR(s->transform().position().x, 20, 0.5f) << "first placement skips the visible point";
    s->nueva_posicion(ground({0, 0, -8}));
    tick(kStep);
    kill_by_shots(s);
    // swnuevaArana stays set while a dead spider waits for a place, so its clearing marks the
    // respawn.
    ASSERT_TRUE(run_until([&] { return !s->swnuevaArana; }, 0.2f));
    const glm::vec3 p = s->transform().position();
    EXPECT_NEAR(p.x, 20, 0.5f);
    EXPECT_NEAR(p.z, 134, 0.5f);
    EXPECT_TRUE(s->body_shown());
    EXPECT_TRUE(s->CoArana->enabled());
    EXPECT_TRUE(s->agent->enabled());
    EXPECT_EQ(s->objeto_arana[0]->material, s->material[s->tipo]) << "the body wears the colour drawn";
    EXPECT_EQ(s->tiros, 0);
}

TEST_F(Spiders, StaysHiddenWhileEverySpawnPointIsSeen) {
    // Points 0 and 1 are both in view. The last two belong to the inside, so they do not help
    // while the soldier is outside.
    const SpawnRows rows{{{0, 0, 125}, {6, 0, 128}, {-40, 0, 190}, {40, 0, 190}}};
    build({rows});
    start_match(1);
    spiders::AiSpider2* s = spiders[0];
    s->nueva_posicion(ground({0, 0, -8}));
    tick(kStep);
    kill_by_shots(s);
    tick(1.0f);
    EXPECT_TRUE(s->swnuevaArana);
    EXPECT_FALSE(s->body_shown());
    EXPECT_FALSE(s->CoArana->enabled());
    // A wall now hides point 1: the next step brings the spider back there.
    core::Object* wall = world->create("muro");
    wall->transform().set_position({4, 2, 130});
    wall->add<physics::BoxCollider>(glm::vec3(0.0f), glm::vec3(1, 4, 6));
    ASSERT_TRUE(run_until([&] { return !s->swnuevaArana; }, 0.2f));
    EXPECT_NEAR(s->transform().position().x, 6, 0.5f);
    EXPECT_TRUE(s->body_shown());
}

TEST_F(Spiders, EnteringABuildingMovesEverySpiderToAnUnseenInsidePoint) {
    // Inside points: spider 1 has the first in plain view; spider 2 has both out of sight.
    const SpawnRows a{{{-40, 0, 100}, {40, 0, 100}, {0, 0, 130}, {-40, 0, 185}}};
    const SpawnRows b{{{-45, 0, 95}, {45, 0, 95}, {-45, 0, 190}, {45, 0, 190}}};
    build({a, b});
    start_match(1);
    tick(kStep);
    for (auto* s : spiders) EXPECT_EQ(s->sidentrofuera, 1);
    director->dentro_edificio(2);  // what the inside volume reports
    // The director's call only changes the side; the spiders take it up and move during the next
    // step.
    tick(kStep);
    EXPECT_EQ(spiders[0]->sidentrofuera, 2);
    EXPECT_NEAR(spiders[0]->transform().position().x, -40, 0.5f) << "the visible inside point is skipped";
    EXPECT_NEAR(spiders[0]->transform().position().z, 185, 0.5f);
    EXPECT_EQ(spiders[1]->sidentrofuera, 2);
    EXPECT_NEAR(spiders[1]->transform().position().x, -45, 0.5f) << "the first unseen point wins";
    EXPECT_NEAR(spiders[1]->transform().position().z, 190, 0.5f);
    director->dentro_edificio(1);
    tick(kStep);
    for (auto* s : spiders) EXPECT_EQ(s->sidentrofuera, 1);
}

TEST_F(Spiders, StopAtTheEndOfTheMatch) {
    build({kFar1});
    start_match(1);
    spiders::AiSpider2* s = spiders[0];
    s->nueva_posicion(ground({0, 0, -15}));
    tick(0.5f);
    director->FinEliminado();
    // The stop does not come with FinEliminado itself, so up to 2 s are allowed for it.
    ASSERT_TRUE(run_until([&] { return !s->swempezar; }, 2.0f)) << "the director stops every spider";
    EXPECT_FALSE(s->agent->enabled());
    const glm::vec3 p = s->transform().position();
    tick(1.0f);
    // The comparison is exact: a stopped spider must not drift at all in a full second.
    EXPECT_EQ(s->transform().position(), p);
    EXPECT_FALSE(soldier->comenzar);
}

}  // namespace
}  // namespace aranea::test
