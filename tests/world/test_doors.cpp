// Padlocked doors, closing zones and false doors of zone 1, driven by the soldier's body in
// the real "Local" scene.
#include <algorithm>
#include <cmath>

#include "platform/anim/clip_player.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "scenes/local/local_fixture.h"
#include "soldier/car_controler_single1.h"
#include "world/closing_zone.h"
#include "world/padlock_door.h"
#include "world/puerta_falsa_open1.h"

using namespace aranea;
using testing_local::LocalScene;

namespace {

// The doors are worked by moving bodies into and out of their volumes and reading the doors'
// counters, flags and clips. Touching a padlocked door only leaves a request in sw1; breaking the
// padlock sets candadoRoto, and the next frame opens the door and clears the request. A closing
// zone shuts its door once and then rests until the door is touched again, while a false door
// opens on entry and closes on exit. Every test starts in a fresh match, with the soldier's
// starting place kept in away as a spot clear of the doors.
class Doors : public LocalScene {
protected:
    void SetUp() override {
        LocalScene::SetUp();
        start_match(1, 1);
        calm_spiders();
        // teleport takes the position of the feet, so the 1 m up to the soldier's centre is taken
        // off.
        away = player()->transform().position() - glm::vec3(0, 1.0f, 0);
    }
    // Just outside a door: 1 m out along the door's +z.
    glm::vec3 before(core::Object* door) const {
        return door->transform().position() + door->transform().forward() * 1.0f;
    }
    // Lowering the point by 1.1 turns the middle of the volume into a position for the feet, so
    // that the body and not the soles is at the centre.
    glm::vec3 centre_of(const std::string& volume) const {
        return find(volume)->transform().position() - glm::vec3(0, 1.1f, 0);
    }
    anim::ClipPlayer* anim(core::Object* o) const { return o->get<anim::ClipPlayer>(); }
    glm::vec3 away{0.0f};
};

}  // namespace

TEST_F(Doors, APadlockShotOpensADoorTouchedEarlier) {
    struct Case {
        const char* door;
        void (*shot)(match::NuevaArana1&);
        const char* open_clip;
        const char* rider;  // the part that rides on the leaf after the break
    };
    for (Case c : {Case{"puerta11", [](match::NuevaArana1& d) { d.Candado1_roto(); }, "abrirporton", "candado11"},
                   Case{"puerta21", [](match::NuevaArana1& d) { d.Candado2_roto(); }, "abrir1", "cadena21"}}) {
        SCOPED_TRACE(c.door);
        core::Object* door = find(c.door);
        ASSERT_NE(door, nullptr);
        auto* pd = door->get<world::PadlockDoor>();
        ASSERT_NE(pd, nullptr);
        teleport(before(door));
        EXPECT_EQ(pd->sw1, 1) << "the touch asks the door to open";
        EXPECT_EQ(pd->opened_count(), 0) << "but the padlock holds it";
        run(0.5f);
        teleport(away);
        EXPECT_EQ(pd->opened_count(), 0);
        c.shot(*d_);
        EXPECT_TRUE(pd->candadoRoto);
        tick();
        EXPECT_EQ(pd->opened_count(), 1) << "opens on the first frame after the break";
        EXPECT_EQ(pd->sw1, 0);
        EXPECT_TRUE(anim(door)->is_playing(c.open_clip));
        EXPECT_TRUE(find(c.rider)->transform().is_child_of(&pd->porton->transform()));
        run(1.0f);
        // Walking up again opens it again (sound and clip once more).
        teleport(before(door));
        tick();
        EXPECT_EQ(pd->opened_count(), 2);
    }
    EXPECT_EQ(events("door").size() >= 4, true);
}

TEST_F(Doors, TheFireButtonAimedAtAPadlockBreaksItAndOpensTheTouchedDoor) {
    core::Object* door = find("puerta11");
    auto* pd = door->get<world::PadlockDoor>();
    teleport(before(door));
    ASSERT_EQ(pd->sw1, 1);
    // Four metres out in front of the padlock, turned to it with the look pad.
    const glm::vec3 lock = pd->candado1->transform().position();
    // Taking off the padlock's own height puts the feet at floor level, 4 m in front of it.
    teleport(lock + door->transform().forward() * 4.0f - glm::vec3(0, lock.y, 0));
    auto* soldier = player()->get<soldier::CarControlerSingle1>();
    ASSERT_NE(soldier, nullptr);
    core::Object* muzzle = soldier->Puntodisparo.get();
    ASSERT_NE(muzzle, nullptr);
    // Returns the sum of the sideways and up-down errors in degrees and leaves the signed parts in
    // err, which the loop below uses to steer.
    auto degrees_off = [&](glm::vec3& err) {
        const glm::vec3 want = glm::normalize(lock - muzzle->transform().position());
        const glm::vec3 have = muzzle->transform().forward();
        const float yw = glm::degrees(std::atan2(want.x, want.z)), yh = glm::degrees(std::atan2(have.x, have.z));
        // Angles near the half turn need wrapping: a wanted 170 against a present -170 gives 340,
        // which becomes a turn of -20 and not almost a full circle.
        float dy = yw - yh;
        while (dy > 180) dy -= 360;
        while (dy < -180) dy += 360;
        // The arcsine of the height part gives the up-down angle only for vectors of length 1,
        // hence the normalize above.
        const float pw = glm::degrees(std::asin(want.y)), ph = glm::degrees(std::asin(have.y));
        err = {dy, pw - ph, 0};
        return std::abs(dy) + std::abs(pw - ph);
    };
    glm::vec3 err;
    // The view turns smoothly after the pad, so the aim is held until it has settled.
    for (int i = 0, steady = 0; i < 1800 && steady < 40; ++i) {
        steady = degrees_off(err) < 0.5f ? steady + 1 : 0;
        // The push shrinks with the error so that the view does not swing past the target: 9
        // degrees off gives 0.1, and from 27 degrees on it is held at 0.3.
        input_->set_axis("Touchpad", std::clamp(err.x / 90.0f, -0.3f, 0.3f), std::clamp(err.y / 90.0f, -0.3f, 0.3f));
        tick();
    }
    // The pad is let go and the view given 30 frames to come to rest, so the aim checked next is
    // the one the shot will use.
    input_->set_axis("Touchpad", 0, 0);
    tick(30);
    ASSERT_LT(degrees_off(err), 1.0f) << "could not aim at the padlock";
    EXPECT_FALSE(pd->candadoRoto);
    ASSERT_TRUE(tap("b_disparo"));
    tick(3);
    EXPECT_TRUE(pd->candadoRoto) << "the shot broke the padlock";
    EXPECT_EQ(pd->opened_count(), 1) << "the door touched earlier opens by itself";
}

TEST_F(Doors, TheClosingZoneClosesOnceUntilTheDoorIsTouchedAgain) {
    core::Object* door = find("puerta11");
    auto* pd = door->get<world::PadlockDoor>();
    world::ClosingZone* zone = pd->control();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->cerrar(), pd);
    // Before the door ever opened: the close plays once on the shut door.
    teleport(centre_of("controlpuerta11"));
    EXPECT_EQ(pd->closed_count(), 1);
    EXPECT_TRUE(anim(door)->is_playing("cerrarporton"));
    teleport(away);
    teleport(centre_of("controlpuerta11"));
    EXPECT_EQ(pd->closed_count(), 1) << "disarmed";
    teleport(before(door));
    // sw is false while the zone is armed and true once it has closed the door.
    EXPECT_FALSE(zone->sw) << "a touch of the door arms it";
    teleport(centre_of("controlpuerta11"));
    EXPECT_EQ(pd->closed_count(), 2);
}

TEST_F(Doors, OnlyTheOwnSoldierWorksTheSecondDoorAndNoSpiderWorksAny) {
    // A copy of another player's soldier and a spider walk up to both padlocked doors.
    struct Case { const char* body; bool first_door_counts; };
    for (Case c : {Case{"Jugador1", true}, Case{"Spider3", false}}) {
        SCOPED_TRACE(c.body);
        // The two bodies are built alike, so only the name given here can make the door treat them
        // differently.
        core::Object* body = world_->create(c.body);
        body->add<physics::CharacterController>();
        for (const char* name : {"puerta11", "puerta21"}) {
            auto* pd = find(name)->get<world::PadlockDoor>();
            // The padlock keeps an earlier request waiting, so it is cleared before each body
            // walks up; otherwise an old touch would look like a new one.
            pd->sw1 = 0;
            body->transform().set_position(before(find(name)) + glm::vec3(0, 1, 0));
            run(0.1f);
            const bool counts = std::string(name) == "puerta11" && c.first_door_counts;
            EXPECT_EQ(pd->sw1, counts ? 1 : 0) << name;
            // Sending the body far below the floor makes it leave the door's volume before the
            // next door is tried.
            body->transform().set_position({0, -50, 0});
            run(0.1f);
        }
        world_->destroy(body);
        tick();
    }
}

TEST_F(Doors, ZoneTwoIgnoresPadlockShots) {
    // The padlock calls are made directly on the director with juego at 2, so no shot or aim is
    // involved.
    d_->juego = 2;
    d_->Candado1_roto();
    d_->Candado2_roto();
    EXPECT_FALSE(find("puerta11")->get<world::PadlockDoor>()->candadoRoto);
    EXPECT_FALSE(find("puerta21")->get<world::PadlockDoor>()->candadoRoto);
}

TEST_F(Doors, AnUnlockedDoorwayHasNoLeafToWalkThrough) {
    // Spiders follow the soldier through every doorway without a padlock, so none has a leaf
    // (a leaf they cannot pass would have to block them).
    core::Object* tower = find("dentro_torre");
    // Finding the tower first shows that the scene was built, so the empty doorway below is not
    // just a missing building.
    ASSERT_NE(tower, nullptr);
    auto* phys = physics::PhysicsWorld::of(*world_);
    phys->sync_transforms();
    const glm::vec3 doorway(10 - 3, 1.0f, 185 - 6);  // the tower's south doorway
    // The ray runs at 1 m height through the middle of the doorway, from 1.5 m before it to 1.5 m
    // beyond.
    EXPECT_FALSE(phys->raycast(doorway - glm::vec3(0, 0, 1.5f), {0, 0, 1}, 3.0f).has_value())
        << "nothing stands in the doorway";
    for (const char* name : {"puerta_torre_sur", "puerta_cuartel_oeste", "puerta_caseta"})
        EXPECT_EQ(find(name), nullptr) << name;
}

TEST_F(Doors, FalseDoorsOpenOnEntryAndCloseOnExit) {
    for (const char* name : {"puerta_falsa_almacen", "puerta_falsa_torre"}) {
        SCOPED_TRACE(name);
        core::Object* door = find(name);
        ASSERT_NE(door, nullptr);
        auto* f = door->get<world::PuertaFalsaOpen1>();
        ASSERT_NE(f, nullptr);
        teleport(before(door));
        // The count must be exactly 1, so staying in the entrance may not open the door over and
        // over.
        EXPECT_EQ(f->opened_count(), 1);
        EXPECT_TRUE(anim(door)->is_playing("entrada_open"));
        teleport(away);
        EXPECT_EQ(f->closed_count(), 1);
        EXPECT_TRUE(anim(door)->is_playing("entrada_close"));
    }
}
