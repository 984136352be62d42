// Grenade throws of the single-player soldier: the request rules, the arc and the blast.
#include "soldier/local_match.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "soldier/grenade_base.h"

namespace aranea::test {
namespace {

// Four spawn points for one spider, 40 units to either side at z 100 and 190. The soldier throws
// from about z 140 towards -z, so the spider starts well clear of the flight.
const SpawnRows kFar1{{{-40, 0, 100}, {40, 0, 100}, {-40, 0, 190}, {40, 0, 190}}};
// Shifted by 5 in x and in z from the kFar1 rows, so that two spiders built together have no spawn
// point in common.
const SpawnRows kFar2{{{-45, 0, 95}, {45, 0, 95}, {-45, 0, 195}, {45, 0, 195}}};

// A full throw runs in stages: build() and start_match() prepare the match, Granada() on the
// director asks for the throw, then the soldier's releases() and blasts() tell when the grenade
// left the hand and when it went off. Stock, score, health and the grenade-in-use flag are read
// from the director.
class Grenades : public LocalMatch {
protected:
    // Distance from p to the soldier's controller capsule surface.
    float to_soldier(const glm::vec3& p) const {
        auto* c = player->get<physics::CharacterController>();
        glm::vec3 centre = player->transform().position();
        // Half the length of the capsule's inner axis, which ends at the centres of the two round
        // caps: a height of 2 and a radius of 0.5 give 0.5 up and down from the centre.
        float half = c->height() * 0.5f - c->radius();
        glm::vec3 a = centre - glm::vec3(0, half, 0), b = centre + glm::vec3(0, half, 0);
        // Projects p onto the axis and clamps to its ends, so a point above the head is measured
        // from the upper cap. The height must exceed twice the radius, or the axis has no length
        // to divide by.
        float t = glm::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
        // The result is negative when p lies inside the capsule.
        return glm::distance(p, a + (b - a) * t) - c->radius();
    }
};

TEST_F(Grenades, BlastCatchingTwoSpidersScoresForEach) {
    build({kFar1, kFar2});
    start_match(1);
    // Read before the throw, so the last health check compares against the value the match started
    // with.
    const float health = director->lavida;
    director->Granada();
    ASSERT_TRUE(run_until([&] { return soldier->releases() == 1; }, 2.0f));
    EXPECT_EQ(director->num_granada, 5);
    EXPECT_TRUE(director->swgranada) << "one grenade in the air at a time";
    // Both spiders stand at the landing point, fixed when the grenade left the hand.
    const glm::vec3 land = soldier->Target_granada;
    // Far beyond the 2 units at which the thrower himself is caught, which the unchanged health
    // below relies on.
    EXPECT_GT(glm::distance(land, player->transform().position()), 7.0f);
    // The spiders can be placed only after the release, because Target_granada is not final before
    // it. Half a unit to either side puts both within a single blast.
    spiders[0]->nueva_posicion(land + glm::vec3(-0.5f, 0, 0));
    spiders[1]->nueva_posicion(land + glm::vec3(0.5f, 0, 0));
    ASSERT_TRUE(run_until([&] { return soldier->blasts() == 1; }, 3.0f));
    tick(0.1f);
    EXPECT_EQ(spiders[0]->deaths(), 1);
    EXPECT_EQ(spiders[1]->deaths(), 1);
    // One blast has to count both deaths: 100 is the score for the pair.
    EXPECT_EQ(director->puntuacion, 100);
    EXPECT_EQ(director->lavida, health) << "a blast ten metres off does not hurt the thrower";
    // Cleared half a second later: the button comes back.
    ASSERT_TRUE(run_until([&] { return !director->swgranada; }, 1.0f));
    EXPECT_FALSE(soldier->Explo_granada->active_self());
}

TEST_F(Grenades, FlightFollowsTheLaunchArc) {
    build({kFar1});
    start_match(1);
    director->Granada();
    ASSERT_TRUE(run_until([&] { return soldier->releases() == 1; }, 2.0f));
    // The flight's first frame has run: the grenade is one frame from the hand.
    const glm::vec3 from = soldier->Mygranada->transform().position();
    const float theta = glm::radians(soldier->firingAngle);
    // Vx and Vy keep the launch values after the first frame of flight; if gravity were taken off
    // Vy itself, this ratio would already have drifted from the tangent.
    EXPECT_NEAR(soldier->Vy / soldier->Vx, std::tan(theta), 1e-4f);
    // Rebuilds the range from the speed alone. With 45 degrees, Vx = Vy = 5 and gravity 10, v * v
    // is 50, d is 5 and the flight lasts 5 / 5 = 1 second.
    const float v = std::hypot(soldier->Vx, soldier->Vy);
    const float d = v * v * std::sin(2 * theta) / soldier->gravity;  // the range of that speed
    EXPECT_NEAR(soldier->flightDuration, d / soldier->Vx, 1e-4f);
    // Measured after one frame of flight, so it is a little shorter than the full range d. The
    // upper bound leaves room for two steps of horizontal travel.
    const float now = glm::distance(from, soldier->Target_granada);
    EXPECT_GT(d, now);
    EXPECT_LT(d, now + soldier->Vx * 2 * kStep) << "d is the distance from the hand to the landing point";
    float peak = from.y;
    const double t0 = world->time().time();
    // The predicate also samples: it records the height each time it is asked, then reports
    // whether the blast has come.
    ASSERT_TRUE(run_until([&] {
        peak = std::max(peak, soldier->Mygranada->transform().position().y);
        return soldier->blasts() == 1;
    }, 3.0f));
    EXPECT_GT(peak, from.y + 0.3f) << "the grenade rises before it falls";
    // Nothing in the way: it flies the arc until it touches the ground by the landing point.
    EXPECT_GT(world->time().time() - t0, 0.8 * soldier->flightDuration);
    // The clock started one frame into the flight and the grenade may touch the ground before its
    // centre reaches the landing point, hence a window instead of an exact duration.
    EXPECT_LT(world->time().time() - t0, soldier->flightDuration + 0.05);
    EXPECT_LT(glm::distance(soldier->Explo_granada->transform().position(), soldier->Target_granada), 1.5f);
}

TEST_F(Grenades, BlastNearTheThrowerHurtsHimByForty) {
    build({kFar1});
    start_match(1);
    // The aim marker under the soldier's feet: the grenade comes down beside him.
    soldier->Target->transform().set_local_position({0, -1.0f, 0});
    director->Granada();
    ASSERT_TRUE(run_until([&] { return soldier->blasts() == 1; }, 4.0f));
    const float gap = to_soldier(soldier->Explo_granada->transform().position());
    // An assertion that ends the test, because the health check below means nothing if the blast
    // fell out of reach.
    ASSERT_LE(gap, 2.0f) << "this seed puts the blast within reach of the thrower";
    // 100 at the start less the 40 of the blast. The score stays at 0, as no spider was hit.
    EXPECT_FLOAT_EQ(director->lavida, 60.0f);
    EXPECT_EQ(director->puntuacion, 0);
}

TEST_F(Grenades, WallHalfWayMakesItGoOffThere) {
    // A wall 6 high and half a unit thick, about 7 units in front of the soldier and across his
    // line of throw.
    add_block({-10, 0, 133}, {10, 6, 133.5f});
    build({kFar1});
    start_match(1);
    director->Granada();
    ASSERT_TRUE(run_until([&] { return soldier->releases() == 1; }, 2.0f));
    const double released = world->time().time();
    // Computed at the release for the whole arc, so it still gives the time the flight would take
    // without the wall.
    const float full = soldier->flightDuration;
    ASSERT_TRUE(run_until([&] { return soldier->blasts() == 1; }, 3.0f));
    // At least one, since the grenade may touch more than one solid before it goes off.
    EXPECT_GE(soldier->grenade()->strikes(), 1);
    EXPECT_LT(world->time().time() - released, full * 0.8) << "the strike cuts the flight short";
    EXPECT_GT(soldier->Explo_granada->transform().position().z, 133.0f) << "it went off on the soldier's side";
}

TEST_F(Grenades, RequestIsDroppedWhileMovingSightedOrFiring) {
    struct Case { const char* name; int mode; };
    for (Case c : {Case{"walking", 0}, Case{"strafing", 1}, Case{"sight_up", 2}}) {
        SCOPED_TRACE(c.name);
        // Every case needs a fresh match. The framework has already called SetUp once and will
        // call TearDown at the end, so tearing down first and setting up again keeps the calls
        // paired.
        TearDown();
        SetUp();
        build({kFar1});
        start_match(1);
        if (c.mode == 0) input->set_axis("Joystick", 0, 1);
        if (c.mode == 1) input->set_axis("Joystick", 1, 0);
        if (c.mode == 2) director->Lasermostar();
        // One step lets the soldier take in the stick or the sight before the request arrives; the
        // next one handles the request while that state still holds.
        tick(kStep);
        director->Granada();
        tick(kStep);
        input->clear_axis("Joystick");
        // Long enough for a throw that was only postponed to show up after the stick is released.
        tick(1.5f);
        EXPECT_EQ(soldier->throws(), 0);
        EXPECT_EQ(director->num_granada, 6) << "no grenade spent";
        EXPECT_FALSE(director->swgranada);
    }
}

TEST_F(Grenades, AThrowCutBeforeReleaseSpendsNothingAndTheNextOneFlies) {
    struct Case { const char* name; bool sight; };
    for (Case c : {Case{"fire", false}, Case{"sight", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build({kFar1});
        start_match(1);
        director->Granada();
        // Three steps bring the throw past its start but not to the release: throws() has counted
        // it, releases() has not. Only in this window can it be cut without spending a grenade.
        tick(3 * kStep);
        ASSERT_EQ(soldier->throws(), 1);
        ASSERT_EQ(soldier->releases(), 0);
        if (c.sight) director->Lasermostar();
        else director->disparo();
        tick(1.5f);
        EXPECT_EQ(soldier->releases(), 0) << "the cut throw does not fly";
        EXPECT_EQ(director->num_granada, 6);
        EXPECT_FALSE(director->swgranada);
        if (c.sight) {
            // The second call lowers the sight again. With the sight still up the next request
            // would be dropped.
            director->Lasermostar();
            tick(0.5f);
        }
        director->Granada();
        ASSERT_TRUE(run_until([&] { return soldier->releases() == 1; }, 2.0f)) << "the next grenade is usable";
        // 5 and not 4: of the two throws, only the one that left the hand is paid for.
        EXPECT_EQ(director->num_granada, 5);
    }
}

TEST_F(Grenades, TouchingASolidStrikesButDoorsVolumesAndItsSoldierDoNot) {
    struct Case { const char* name; bool trigger; bool strikes; };
    // The wall and the two doors are solid boxes that differ in name, so the name is what exempts
    // a door. The volume is exempt as a trigger. "playe" shows that a solid object is not spared
    // for a name close to the player's.
    const Case cases[] = {{"muro", false, true},          {"puerta1", false, false}, {"puerta_falsa", false, false},
                          {"activos_dentro", true, false}, {"playe", false, true}};
    build({kFar1});
    start_match(1);
    tick(2 * kStep);  // the grenade is a root of its own now
    soldier::GrenadeBase* g = soldier->grenade();
    ASSERT_NE(g, nullptr);
    core::Object* nade = soldier->Mygranada.get();
    auto* col = nade->get<physics::Collider>();
    int expected = 0;
    // A row of test spots 20 units ahead of the start. Each case moves 3 along x, which keeps the
    // half-unit boxes from touching each other.
    glm::vec3 spot = kStart + glm::vec3(0, 1, -20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spot.x += 3;
        core::Object* thing = world->create(c.name);
        thing->transform().set_position(spot);
        thing->add<physics::BoxCollider>(glm::vec3(0.0f), glm::vec3(0.5f), c.trigger);
        // The box reaches 0.25 above its centre, so the grenade's centre sits 0.05 over the top
        // face and its collider overlaps the box.
        nade->transform().set_position(spot + glm::vec3(0, 0.3f, 0));
        // Switched on only once the grenade is in place and off again before it moves, so it meets
        // one object per case.
        col->set_enabled(true);
        phys->sync_transforms();
        tick(kStep);
        tick(kStep);  // still touching: no second strike
        // A running total, as strikes() is not reset between cases: 1 after the wall, still 1
        // after the doors and the volume, 2 at the end.
        expected += c.strikes ? 1 : 0;
        EXPECT_EQ(g->strikes(), expected);
        col->set_enabled(false);
    }
    // The thrower's own capsule never counts.
    nade->transform().set_position(player->transform().position());
    col->set_enabled(true);
    phys->sync_transforms();
    tick(kStep);
    EXPECT_EQ(g->strikes(), expected);
}

}  // namespace
}  // namespace aranea::test
