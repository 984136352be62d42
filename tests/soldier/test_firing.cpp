// Shots and the hit series of the single-player soldier in a running match.
#include "soldier/local_match.h"

#include "platform/anim/clip_player.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "spiders/pata_caida1.h"
#include "spiders/sangre_suelo1.h"
#include "world/padlock_door.h"

namespace aranea::test {
namespace {

// Spawn points far from the start, so the first placement is out of sight.
const SpawnRows kFar1{{{-40, 0, 100}, {40, 0, 100}, {-40, 0, 190}, {40, 0, 190}}};
// Each point lies five units further out than in kFar1 on both axes, so two spiders never share a
// spawn point, yet stays inside the yard's walls at x = ±60 and z = 80 and 200.
const SpawnRows kFar2{{{-45, 0, 95}, {45, 0, 95}, {-45, 0, 195}, {45, 0, 195}}};

class Firing : public LocalMatch {
protected:
    // Runs the game until `at` seconds after t0.
    void until(double t0, float at) {
        while (world->time().time() - t0 < at) tick(kStep);
    }
};

// The expected result of one firing schedule. Times count from the first shot and must rise,
// because the clock is only run forward between shots.
struct SeriesCase {
    const char* name;
    std::vector<float> hits;  // s after the first, when each shot is fired
    int deaths;
    int score;
};

class HitSeries : public Firing, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(HitSeries, CountsHitsWithinEightSecondsOfTheFirst) {
    const SeriesCase& c = GetParam();
    build({kFar1});
    start_match(2);
    spiders::AiSpider2* s = spiders[0];
    // The start lies 1.21 above the floor, so taking that off puts the spider at y = 0. At z = 126
    // it is 14 units straight ahead, and pitch alone is enough to aim.
    s->nueva_posicion(kStart + glm::vec3(0, -1.21f, -14));
    tick(kStep);
    // Each shoot() spends two steps, one to aim and one to fire, so a shot lands about 0.04 s
    // after its nominal time. The first shot has the same delay, which leaves the gaps between
    // hits as listed.
    const double t0 = world->time().time();
    for (float at : c.hits) {
        until(t0, at);
        shoot(s);
    }
    // A death follows its killing hit after a short delay, so the counts are read only once that
    // has passed.
    tick(0.2f);
    EXPECT_EQ(s->deaths(), c.deaths);
    EXPECT_EQ(director->puntuacion, c.score);
    if (c.deaths == 0) {
        EXPECT_GT(soldier->num_dispa, 0) << "the last hits still count toward a new series";
    }
}

// A kill needs three hits within eight seconds of the first. With shots at 0, 4 and 7.8 the third
// still counts and scores 50; at 8.3 the series has run out and that hit opens a new one. In
// two_pause_two four hits land, but 9.5 and 10 belong to a second series that reaches only two. A
// fourth quick shot adds nothing to the score.
INSTANTIATE_TEST_SUITE_P(
    Series, HitSeries,
    ::testing::Values(SeriesCase{"three_quick", {0, 0.5f, 1.0f}, 1, 50},
                      SeriesCase{"third_just_inside", {0, 4.0f, 7.8f}, 1, 50},
                      SeriesCase{"third_after_expiry", {0, 4.0f, 8.3f}, 0, 0},
                      SeriesCase{"two_pause_two", {0, 0.5f, 9.5f, 10.0f}, 0, 0},
                      SeriesCase{"fourth_finds_it_gone", {0, 0.3f, 0.6f, 0.9f}, 1, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Firing, SeriesSpansTwoSpiders) {
    build({kFar1, kFar2});
    start_match(1);
    spiders::AiSpider2* a = spiders[0];
    spiders::AiSpider2* b = spiders[1];
    a->nueva_posicion(kStart + glm::vec3(-5, -1.21f, -16));
    b->nueva_posicion(kStart + glm::vec3(5, -1.21f, -16));
    tick(kStep);
    // The spiders stand five units to either side, so each change of target needs a turn. The turn
    // and its one second of settling use up part of the eight-second series.
    aim_yaw_at(a->transform().position());
    shoot(a);
    EXPECT_EQ(a->tiros, 1);
    aim_yaw_at(b->transform().position());
    shoot(b);
    // B has been hit once but holds 2: tiros takes the soldier's running number in the series, not
    // a count of the spider's own hits.
    EXPECT_EQ(b->tiros, 2);
    shoot(b);
    tick(0.2f);
    EXPECT_EQ(b->deaths(), 1) << "the third hit of the series kills, though B took only two";
    EXPECT_EQ(a->deaths(), 0);
    EXPECT_EQ(a->tiros, 1) << "A keeps the count it received";
    EXPECT_EQ(director->puntuacion, 50);
    // The kill closes the series, so the next hit starts again from one.
    EXPECT_EQ(soldier->num_dispa, 0);
}

TEST_F(Firing, RangeEndsAtFortyUnits) {
    struct Case { float dist; bool counted; };
    for (Case c : {Case{39.0f, true}, Case{40.5f, false}}) {
        SCOPED_TRACE(c.dist);
        // The framework calls SetUp once per test, but each case needs a fresh match. The world of
        // the previous pass is dropped before a new one is built, and the last one is left to the
        // framework's own TearDown.
        TearDown();
        SetUp();
        build({kFar1});
        start_match(1);
        spiders::AiSpider2* s = spiders[0];
        s->detenerarana();  // it stays where it is put
        // The body's near face, c.dist from the muzzle, is where the ray would meet it.
        const glm::vec3 muzzle = soldier->Puntodisparo->transform().position();
        auto* box = s->object().get<physics::BoxCollider>();
        // Distance from the spider's origin to its near face along z. Placing the origin at
        // muzzle.z - (dist + front) puts that face at muzzle.z - dist. If front were 0.5, the 39
        // case would have its origin 39.5 away and its face at 39.
        const float front = box->centre().z + box->size().z * 0.5f;
        s->transform().set_position(glm::vec3(muzzle.x, 0, muzzle.z - (c.dist + front)));
        // This is the identity rotation, as glm takes w first. The offset above holds only while
        // the box is not turned.
        s->transform().set_rotation(glm::quat(1, 0, 0, 0));
        // The transform was written directly, so the physics world has to take it over before the
        // shot's ray is cast.
        phys->sync_transforms();
        aim_pitch_at(s->transform().position() + glm::vec3(0, 0.6f, 0));
        const int shots = soldier->shots();
        director->disparo();
        tick(kStep);
        // shots() goes up for a miss as well, so a zero in tiros below means out of range and not
        // that the gun failed to fire.
        EXPECT_EQ(soldier->shots(), shots + 1);
        EXPECT_EQ(s->tiros, c.counted ? 1 : 0);
        EXPECT_EQ(soldier->num_dispa, c.counted ? 1 : 0);
        EXPECT_TRUE(soldier->swchispa) << "the muzzle flash shows either way";
    }
}

TEST_F(Firing, RayPassesLayerElevenOnly) {
    struct Case { int layer; bool counted; };
    for (Case c : {Case{11, true}, Case{0, false}, Case{10, false}}) {
        SCOPED_TRACE(c.layer);
        TearDown();
        SetUp();
        // The pane stands at z = 131, between the soldier at 140 and the spider at 126. It is kept
        // out of the navigation geometry and must be added before build() makes the mesh.
        add_block({-3, 0, 131}, {3, 3, 131.3f}, c.layer, false);  // a pane between the two
        build({kFar1});
        start_match(1);
        spiders::AiSpider2* s = spiders[0];
        s->detenerarana();
        s->transform().set_position(kStart + glm::vec3(0, -1.21f, -14));
        phys->sync_transforms();
        shoot(s);
        EXPECT_EQ(s->tiros, c.counted ? 1 : 0);
        EXPECT_EQ(soldier->explosion->active_self(), !c.counted) << "sparks on the pane when it stops the shot";
        EXPECT_EQ(soldier->sangredisparo->active_self(), c.counted);
    }
}

TEST_F(Firing, AWallTheSoldierLeansOnStopsTheShot) {
    for (float thick : {0.2f, 0.3f}) {
        for (bool sight : {false, true}) {
            SCOPED_TRACE(std::to_string(thick) + (sight ? " sight" : " hip"));
            TearDown();
            SetUp();
            // The near face stays at z = 133 for both thicknesses; only the far face moves, to
            // 132.8 or 132.7. The spider waits behind it at z = 128.
            add_block({-10, 0, 133 - thick}, {10, 4, 133});
            build({kFar1});
            start_match(1);
            spiders::AiSpider2* s = spiders[0];
            s->detenerarana();
            s->transform().set_position(kStart + glm::vec3(0, -1.21f, -12));
            phys->sync_transforms();
            input->set_axis("Joystick", 0, 1);  // pressed against the wall
            tick(3.0f);
            input->clear_axis("Joystick");
            tick(0.5f);
            ASSERT_LT(player->transform().position().z, 133.6f);
            // Without this check the test could pass for the wrong reason: a muzzle short of the
            // wall would hit its near face anyway. Past z = 133, a ray cast from the muzzle alone
            // starts inside or beyond the wall.
            ASSERT_LT(soldier->Puntodisparo->transform().position().z, 133.0f)
                << "the muzzle reaches into or past the wall";
            if (sight) {
                // The sight is raised only after the walk, because walking forward lowers it.
                director->Lasermostar();
                tick(0.5f);
            }
            shoot(s);
            EXPECT_EQ(s->tiros, 0) << "the spider behind the wall is not hit";
            EXPECT_EQ(soldier->num_dispa, 0);
            EXPECT_TRUE(soldier->explosion->active_self()) << "sparks on the wall";
            // The sparks may not lie beyond the far face, give or take 0.01: for the 0.2 wall they
            // must be at z above 132.79.
            EXPECT_GT(soldier->explosion->transform().position().z, 133.0f - thick - 0.01f);
        }
    }
}

TEST_F(Firing, SightHidesFlashAndShootsAlongTheSightPoint) {
    build({kFar1});
    start_match(1);
    spiders::AiSpider2* s = spiders[0];
    s->detenerarana();
    s->transform().set_position(kStart + glm::vec3(0, -1.21f, -10));
    phys->sync_transforms();
    director->Lasermostar();
    EXPECT_TRUE(soldier->swmira);
    EXPECT_FALSE(soldier->cuerpo->active_self());
    EXPECT_FALSE(soldier->arma->active_self());
    shoot(s);
    EXPECT_EQ(s->tiros, 1);
    EXPECT_FALSE(soldier->swchispa);
    EXPECT_FALSE(soldier->mcanon->enabled());
    // Walking forward lowers the sight in the same step.
    input->set_axis("Joystick", 0, 1);
    tick(kStep);
    input->clear_axis("Joystick");
    EXPECT_FALSE(soldier->swmira);
    EXPECT_TRUE(soldier->anim2->is_playing("quitarmira"));
    EXPECT_TRUE(soldier->arma->active_self());
}

TEST_F(Firing, ShotPadlockBreaksItsDoor) {
    // The lock hangs straight ahead at x = 0, so pitch is enough to aim at it. It is on layer 0,
    // which stops the ray, and its tag ties it to the door.
    core::Object* lock = add_block({-0.3f, 1.0f, 133}, {0.3f, 2.0f, 133.3f}, 0, false);
    lock->set_tag("Candado1");
    build({kFar1});
    core::Object* door = world->create("puerta1");
    auto* p = door->add<world::Puerta11>();
    // The director exists only after build(), so the door is handed over here, before the match
    // starts.
    director->puerta11 = door;
    start_match(1);
    EXPECT_FALSE(p->candadoRoto);
    aim_pitch_at(lock->transform().position());
    director->disparo();
    tick(kStep);
    EXPECT_TRUE(p->candadoRoto);
    EXPECT_TRUE(soldier->explosion->active_self());
}

TEST_F(Firing, KilledSpiderLeavesLegsAndPool) {
    build({kFar1});
    start_match(1);
    spiders::AiSpider2* s = spiders[0];
    s->detenerarana();
    s->transform().set_position(kStart + glm::vec3(0, -1.21f, -10));
    phys->sync_transforms();
    s->inicia_arana();
    // The spider is active again; it is placed afresh only when the soldier's side changes.
    const int dying_colour = s->tipo;
    for (int i = 0; i < 3; ++i) shoot(s);
    tick(3 * kStep);  // the death follows the killing hit after a short delay
    const glm::vec3 died = s->posmuerta;
    EXPECT_EQ(s->deaths(), 1);
    // The spider moves freely while it is shot, so the place of death is only bounded; the legs
    // and the pool are then measured from posmuerta itself.
    EXPECT_LT(glm::distance(died, kStart + glm::vec3(0, -1.21f, -10)), 2.0f);
    for (int k = 0; k < 6; ++k) {
        glm::vec3 leg = s->Pata[k]->transform().position();
        EXPECT_NEAR(leg.x, died.x + spiders::leg_offsets[k].x, 0.01f) << k;
        // leg_offsets holds flat pairs: the second component, y, is the offset along world z.
        EXPECT_NEAR(leg.z, died.z + spiders::leg_offsets[k].y, 0.01f) << k;
        EXPECT_TRUE(s->pPata[k]->sw1) << "leg " << k << " rises";
        EXPECT_EQ(s->mPata[k]->material->color().r, s->materialPatas[dying_colour]->color().r);
    }
    EXPECT_NEAR(s->sangreensuelo->transform().position().x, died.x, 0.01f);
    EXPECT_NEAR(s->sangreensuelo->transform().position().z, died.z, 0.01f);
    EXPECT_TRUE(s->psangreensuelo->swdartiempo);
    // Five more steps give the legs time to climb before their height is measured.
    tick(0.1f);
    EXPECT_GT(s->Pata[1]->transform().position().y, died.y + 0.3f) << "legs fly up";
}

}  // namespace
}  // namespace aranea::test
