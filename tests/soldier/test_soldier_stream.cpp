// The multiplayer soldier's stream record: what the owner writes and clears, what a copy reads,
// how the copy moves between records, and the events it replays once.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/anim/clip_player.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/net/stream_record.h"
#include "platform/physics/physics_world.h"
#include "soldier/car_controler_single.h"
#include "soldier/soldier_prefab_red.h"

using namespace aranea;

namespace {

constexpr float kStep = 0.02f;

class SoldierStream : public ::testing::Test {
protected:
    void SetUp() override {
        input::InputOptions io;
        io.read_sdl_events = false;
        world_.add_system<input::InputSystem>(io);
        world_.add_system<physics::PhysicsWorld>();
        world_.time().set_fixed_delta(kStep);
        owner_obj_ = soldier::build_jugador(world_, {"Jugador1", true, nullptr, nullptr, 0, 1});
        copy_obj_ = soldier::build_jugador(world_, {"Jugador1", false, nullptr, nullptr, 0, 1});
        owner_ = owner_obj_->get<soldier::CarControlerSingle>();
        copy_ = copy_obj_->get<soldier::CarControlerSingle>();
        owner_obj_->transform().set_position({5, 1.2f, 5});
        copy_obj_->transform().set_position({40, 1.2f, 40});
        world_.tick(kStep);
    }
    // Owner writes one record, the copy reads it as sent at server time t.
    void relay(double t) {
        net::StreamWriter w;
        owner_->escribir(w);
        net::StreamReader r(w.bytes());
        copy_->leer(r, t);
        ASSERT_FALSE(r.failed());
        EXPECT_TRUE(r.at_end()) << "eleven fields, no more";
    }
    core::World world_{5};
    core::Object* owner_obj_ = nullptr;
    core::Object* copy_obj_ = nullptr;
    soldier::CarControlerSingle* owner_ = nullptr;
    soldier::CarControlerSingle* copy_ = nullptr;
};

TEST_F(SoldierStream, FieldsTravelInOrderAndAShotOrThrowIsReadOnce) {
    owner_->horizontal = 0.5f;
    owner_->vertical = -0.25f;
    owner_->horizontalRot = 0.3f;
    owner_->disparo = 1;
    owner_->granada = 1;
    owner_->swReaccion = true;
    owner_->Target_granada = {7, 0, 9};
    relay(10.0);
    EXPECT_EQ(copy_->trueLoc, owner_obj_->transform().position());
    EXPECT_EQ(copy_obj_->transform().position(), owner_obj_->transform().position()) << "applied at once";
    EXPECT_FLOAT_EQ(copy_->horizontal, 0.5f);
    EXPECT_FLOAT_EQ(copy_->vertical, -0.25f);
    EXPECT_FLOAT_EQ(copy_->horizontalRot, 0.3f);
    EXPECT_EQ(copy_->disparorecibido, 1);
    EXPECT_EQ(copy_->granadarecibida, 1);
    EXPECT_TRUE(copy_->swReaccion);
    EXPECT_EQ(copy_->Target_granada1, glm::vec3(7, 0, 9));
    // The next record carries no new shot, no new throw, and a reaction that ended ends here at once.
    copy_->disparorecibido = copy_->granadarecibida = 0;
    owner_->swReaccion = false;
    relay(10.1);
    EXPECT_EQ(copy_->disparorecibido, 0);
    EXPECT_EQ(copy_->granadarecibida, 0);
    EXPECT_FALSE(copy_->swReaccion);
    EXPECT_EQ(copy_->Target_granada1, glm::vec3(7, 0, 9)) << "the landing point is in every record";
    EXPECT_DOUBLE_EQ(copy_->lastPacketTime, 10.0);
    EXPECT_DOUBLE_EQ(copy_->currentPacketTime, 10.1);
}

// Only the angle about z is sent, as the change since the previous record: 0 for the upright turn,
// then 30 - 0 = 30, then 30 - 30 = 0. It is in degrees and not per second; as a rate, 30 degrees
// in 0.1 s would read 300.
TEST_F(SoldierStream, UprightTurnsSendNoRollAndTheFirstRecordCarriesTheFullAngle) {
    owner_obj_->transform().set_rotation(glm::angleAxis(glm::radians(70.0f), glm::vec3(0, 1, 0)));
    relay(1.0);
    EXPECT_NEAR(copy_->trueAngularSpeed, 0.0f, 1e-3f) << "a turn about the vertical has no roll";
    const glm::quat rolled = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    owner_obj_->transform().set_rotation(rolled);
    relay(1.1);
    EXPECT_NEAR(copy_->trueAngularSpeed, 30.0f, 0.05f);
    relay(1.2);
    EXPECT_NEAR(copy_->trueAngularSpeed, 0.0f, 0.05f) << "the difference from the last roll sent";
}

TEST_F(SoldierStream, CopyIsDrawnBackWithinOneIntervalAndReplaysEachEventOnce) {
    relay(2.0);
    // The gap between the two record times sets how long the copy takes to reach its target: 0.1 s
    // is five steps of 0.02. After one step it must be on its way, after six it must have arrived.
    relay(2.1);  // interval 0.1 s
    const glm::vec3 target = copy_->trueLoc;
    copy_obj_->transform().set_position(target + glm::vec3(2, 0, 0));  // pushed away by something
    world_.tick(kStep);
    const float after_one = glm::distance(copy_obj_->transform().position(), target);
    EXPECT_LT(after_one, 2.0f);
    EXPECT_GT(after_one, 0.0f);
    for (int i = 0; i < 5; ++i) world_.tick(kStep);
    EXPECT_LT(glm::distance(copy_obj_->transform().position(), target), 1e-3f);

    owner_->eldisparo();
    // The pending shot is a flag and not a count, so both presses travel as one and the copy fires
    // once.
    owner_->eldisparo();  // two presses before the next write
    relay(2.2);
    for (int i = 0; i < 10; ++i) world_.tick(kStep);
    EXPECT_EQ(copy_->replayed_shots(), 1);
    // The owner's flag was cleared by the previous write, so this record has no shot to replay.
    relay(2.3);
    for (int i = 0; i < 10; ++i) world_.tick(kStep);
    EXPECT_EQ(copy_->replayed_shots(), 1) << "a record without a shot replays none";
}

// Records are latest-wins: one bundled behind the next, or lost on the way, is never read.
TEST_F(SoldierStream, AShotWhoseRecordIsNeverReadIsReplayedFromTheNext) {
    relay(4.0);
    owner_->eldisparo();
    net::StreamWriter overtaken;
    owner_->escribir(overtaken);
    relay(4.1);
    for (int i = 0; i < 10; ++i) world_.tick(kStep);
    EXPECT_EQ(copy_->replayed_shots(), 1);
}

// Fed to leer() directly, because relay() insists on a readable record. The position at the front
// is valid, so the test fails if leer() applies fields as it goes instead of waiting until the
// whole record has been read.
TEST_F(SoldierStream, AMalformedRecordMovesNothing) {
    const glm::vec3 before = copy_obj_->transform().position();
    net::StreamWriter w;
    w.write(glm::vec3(1, 2, 3));
    w.write(3.5f);  // a float where the rotation belongs
    net::StreamReader r(w.bytes());
    copy_->leer(r, 5.0);
    EXPECT_EQ(copy_obj_->transform().position(), before);
    EXPECT_EQ(copy_->disparorecibido, 0);
}

}  // namespace

namespace {

TEST_F(SoldierStream, TheCopysBodyWalksTurnsStandsAndReacts) {
    auto* body = copy_->cuerpo_visto->get<anim::ClipPlayer>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(copy_->Cabeza && copy_->Cabeza->active_self()) << "others see a head";
    // Going backwards has its own clip; any other movement, turning included, uses "andar", and
    // only three zeros give "Idle".
    struct Case { float h, v, hr; const char* clip; } cases[] = {
        {0, 0.8f, 0, "andar"},
        {0, -0.6f, 0, "andaratras"},
        {0, 0, 0.4f, "andar"},   // turning on the spot
        {0.5f, 0, 0, "andar"},   // strafing
        {0, 0, 0, "Idle"},
    };
    double t = 3.0;
    for (const Case& c : cases) {
        owner_->horizontal = c.h;
        owner_->vertical = c.v;
        owner_->horizontalRot = c.hr;
        owner_->swReaccion = false;
        // Record times must keep rising, so t is advanced inside the call: 3.1 for the first case,
        // 3.2 for the second.
        relay(t += 0.1);
        world_.tick(kStep);
        EXPECT_TRUE(body->is_playing(c.clip)) << c.clip << " for h=" << c.h << " v=" << c.v << " hr=" << c.hr;
        // The walking clips run at one and a half times their normal speed; for "Idle" no speed is
        // checked.
        if (std::string(c.clip) != "Idle") {
            EXPECT_FLOAT_EQ(body->speed(c.clip), 1.5f);
        }
    }
    // The last case left all three movement values at zero, so the soldier is standing, which this
    // check needs. Either reaction clip is accepted.
    owner_->swReaccion = true;
    relay(t += 0.1);
    world_.tick(kStep);
    EXPECT_TRUE(body->is_playing("reaccion1") || body->is_playing("reaccion2")) << "a bitten soldier standing reacts";
}

}  // namespace
