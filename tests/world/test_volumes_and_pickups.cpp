// The inside and outside volumes, and the pickups, driven by the soldier's body in the real
// "Local" scene.
#include "match/actor_links.h"
#include "platform/physics/character_controller.h"
#include "scenes/local/local_fixture.h"
#include "world/pickups.h"

using namespace aranea;
using testing_local::LocalScene;

namespace {

// Moves the soldier's body through a started match and checks how the building volumes and pickups
// react. Each test starts from a fresh set-up, places the body with teleport, lets frames pass
// with run where a reaction takes time, and then reads the state. The side comes from
// donde_esta(), which these tests expect to be 1 outdoors and 2 inside a building.
class Sides : public LocalScene {
protected:
    void SetUp() override {
        LocalScene::SetUp();
        start_match(1, 1);
    }
    glm::vec3 inside(const char* volume) const { return find(volume)->transform().position() - glm::vec3(0, 0.5f, 0); }
};

}  // namespace

TEST_F(Sides, EnteringAVolumeSetsTheSideAndLeavingAloneKeepsIt) {
    calm_spiders();
    EXPECT_EQ(d_->donde_esta(), 1);
    for (const char* building : {"dentro_cuartel", "dentro_almacen", "dentro_torre", "dentro_caseta"}) {
        SCOPED_TRACE(building);
        ASSERT_NE(find(building), nullptr);
        // The interior's floor level nearest the ground: the centre of the ground floor.
        glm::vec3 p = find(building)->transform().position();
        teleport({p.x + 0.5f, 0.0f, p.z + 0.5f});
        EXPECT_EQ(d_->donde_esta(), 2);
        // Going back outdoors resets the side to 1, so the next building has to change it again to
        // pass.
        teleport({0, 0, 140});
        EXPECT_EQ(d_->donde_esta(), 1);
    }
    // Leaving a building volume into no volume at all keeps the inside side.
    glm::vec3 p = find("dentro_cuartel")->transform().position();
    teleport({p.x, 0, p.z});
    teleport({p.x, -60, p.z});
    EXPECT_EQ(d_->donde_esta(), 2);
}

TEST_F(Sides, EnteringABuildingMovesEverySpiderToAnUnseenInsidePoint) {
    // Skips when the scene has no spiders, or when the first one yields null from spider_of.
    if (d_->aranas.empty() || !match::spider_of(d_->aranas[0].get())) GTEST_SKIP() << "no spiders in this build";
    run(1.0f);
    glm::vec3 p = find("dentro_torre")->transform().position();
    teleport({p.x + 0.5f, 0.0f, p.z + 0.5f});
    run(0.2f);
    const std::string table = d_->csvFile;
    for (int i = 0; i < 6; ++i) {
        core::Object* s = d_->aranas[i].get();
        // Positions are looked up by each spider's own name; entries 2 and 3 are the inside
        // points.
        match::SpiderPositions sp = match::posiciones(table, "1", s->name());
        const glm::vec3 at = s->transform().position();
        // Just x and z count, so a spider's height is ignored, and being near either point is
        // enough.
        const float d2 = std::min(glm::distance(glm::vec2(at.x, at.z), glm::vec2(sp.pos_arana[2].x, sp.pos_arana[2].z)),
                                  glm::distance(glm::vec2(at.x, at.z), glm::vec2(sp.pos_arana[3].x, sp.pos_arana[3].z)));
        EXPECT_LT(d2, 1.5f) << s->name() << " not at an inside point";
    }
}

TEST_F(Sides, PickupsReactToTheOwnSoldierOnly) {
    calm_spiders();
    core::Object* other = world_->create("Jugador2");
    other->add<physics::CharacterController>();
    other->transform().set_position(d_->mapa->transform().position() + glm::vec3(0, 1, 0));
    run(0.2f);
    EXPECT_TRUE(d_->swyamapa) << "another player's copy takes nothing";
    world_->destroy(other);
    teleport(d_->mapa->transform().position());
    EXPECT_FALSE(d_->swyamapa);
    EXPECT_EQ(d_->mapa->transform().position(), d_->mapa->get<world::Radar1>()->posinicial) << "parked";
    // The goal fires once.
    auto* goal = d_->trofeo->get<world::FinJuego1>();
    teleport(d_->trofeo->transform().position());
    EXPECT_TRUE(goal->sw);
    run(0.3f);
    EXPECT_EQ(d_->puntuacion, 200);
    teleport(d_->posinicialtrofeo);
    run(0.3f);
    EXPECT_EQ(d_->puntuacion, 200);
    // Re-armed after a goal that did not count, the chest fires again but pays no second bonus.
    goal->rearmar();
    teleport(d_->trofeo->transform().position() + glm::vec3(15, 0, 0));
    teleport(d_->trofeo->transform().position());
    EXPECT_TRUE(goal->sw);
    run(0.3f);
    EXPECT_EQ(d_->puntuacion, 200);
}
