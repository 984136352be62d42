// Shots and their hit series in the real "Local" scene: the fire button, the look pad and the
// zone's own ground and buildings.
#include <cmath>

#include "match/hud_marks.h"
#include "platform/render/camera.h"
#include "scenes/local/local_fixture.h"
#include "soldier/car_controler_single1.h"
#include "soldier/soldier_base.h"
#include "spiders/ai_spider2.h"

using namespace aranea;
using aranea::testing_local::LocalScene;

namespace {

class Combat : public LocalScene {
protected:
    soldier::CarControlerSingle1* soldier() const { return player()->get<soldier::CarControlerSingle1>(); }
    spiders::AiSpider2* spider(int i) const { return d_->aranas[size_t(i)]->get<spiders::AiSpider2>(); }

    // A point of open ground in front of the soldier with a clear line from his eye.
    glm::vec3 clear_spot(float distance) {
        auto* phys = physics::PhysicsWorld::of(*world_);
        const glm::vec3 eye = soldier()->Puntodisparo->transform().position();
        for (int k = 0; k < 16; ++k) {
            const float a = glm::radians(22.5f * float(k));
            glm::vec3 p = player()->transform().position() + distance * glm::vec3(std::sin(a), 0, std::cos(a));
            p.y = 0;
            const glm::vec3 body = p + glm::vec3(0, 0.6f, 0);
            auto hit = phys->linecast(eye, body, physics::all_layers_except(11));
            auto ground = phys->raycast(p + glm::vec3(0, 3, 0), glm::vec3(0, -1, 0), 6, physics::all_layers);
            if (!hit && ground && ground->point.y > -0.5f && ground->point.y < 0.5f) return ground->point;
        }
        ADD_FAILURE() << "no open ground around the start";
        return player()->transform().position();
    }
    void aim_at(const glm::vec3& p) {
        auto* s = soldier();
        glm::vec3 d = p - player()->transform().position();
        const float want_yaw = glm::degrees(std::atan2(-d.x, -d.z));
        for (int i = 0; i < 200; ++i) {
            float delta = std::remainder(want_yaw - s->Value, 360.0f);
            if (std::abs(delta) < 1e-3f) break;
            input_->set_axis("Touchpad", glm::clamp(delta / (s->RotSpeed * s->RotFric), -1.0f, 1.0f), 0);
            tick();
        }
        input_->clear_axis("Touchpad");
        run(0.5f);
        const glm::vec3 from = s->Puntodisparo->transform().position();
        const glm::vec3 to = p + glm::vec3(0, 0.6f, 0) - from;
        const float want_pitch = glm::degrees(std::atan2(to.y, glm::length(glm::vec2(to.x, to.z))));
        input_->set_axis("Touchpad", 0, (want_pitch - s->rotation) / soldier::SoldierTunables::pitch_gain);
        tick();
        input_->clear_axis("Touchpad");
    }
    void fire() { ASSERT_TRUE(tap("b_disparo")); }
    // Every spider but the one shot at stands still; that one hunts (a stopped spider never dies).
    void calm_others(int keep) {
        for (int i = 0; i < 6; ++i)
            if (i != keep)
                if (match::SpiderLink* l = match::spider_of(d_->aranas[size_t(i)].get())) l->detenerarana();
    }
    match::MarcasHud& marks() const { return *d_->marcas->get<match::MarcasHud>(); }
    void shoot(spiders::AiSpider2* s) {
        aim_at(s->transform().position());
        fire();
    }
};

TEST_F(Combat, ThreeHitsWithinEightSecondsKillAndScoreFifty) {
    start_match(1, 1);
    calm_others(0);
    spiders::AiSpider2* s = spider(0);
    s->nueva_posicion(clear_spot(12.0f));
    tick(2);
    const int before = d_->puntuacion;
    for (int i = 0; i < 3; ++i) shoot(s);
    run(0.5f);
    EXPECT_EQ(s->deaths(), 1) << "the third hit of the series kills";
    EXPECT_EQ(d_->puntuacion - before, 50);
    EXPECT_FALSE(events("kill").empty());
}

TEST_F(Combat, TwoHitsAPauseOfNineSecondsAndTwoMoreDoNotKill) {
    start_match(1, 1);
    calm_others(1);
    spiders::AiSpider2* s = spider(1);
    s->nueva_posicion(clear_spot(12.0f));
    tick(2);
    const int before = d_->puntuacion;
    shoot(s);
    shoot(s);
    EXPECT_EQ(s->tiros, 2) << "both shots hit";
    // The spider closes in meanwhile; put it back at a distance for the second pair.
    run(9.0f);
    s->nueva_posicion(clear_spot(12.0f));
    tick(2);
    shoot(s);
    shoot(s);
    run(0.5f);
    EXPECT_EQ(s->deaths(), 0) << "the series ran out before its third hit";
    EXPECT_EQ(d_->puntuacion, before);
}

}  // namespace

TEST_F(Combat, EachHitShowsTheMarkAtTheCrosshairAndTheKillADistinctOne) {
    start_match(1, 1);
    calm_others(2);
    spiders::AiSpider2* s = spider(2);
    s->nueva_posicion(clear_spot(12.0f));
    tick(2);
    EXPECT_FALSE(find("marca_impacto")->active_self()) << "no mark before a shot";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        aim_at(s->transform().position());
        fire();
        const bool kill = i == 2;
        // The shot leaves with the next physics step.
        bool hit = false, killed = false;
        for (int f = 0; f < 10 && !hit && !killed; ++f) {
            hit = find("marca_impacto")->active_self();
            killed = find("marca_baja")->active_self();
            if (!hit && !killed) tick();
        }
        EXPECT_EQ(hit, !kill);
        EXPECT_EQ(killed, kill);
        run(match::HudMarkTunables::kill_time + 0.1f);
        EXPECT_FALSE(find("marca_impacto")->active_self()) << "the mark goes again";
        EXPECT_FALSE(find("marca_baja")->active_self());
    }
    run(0.5f);
    EXPECT_EQ(s->deaths(), 1);
    // A shot into the ground shows nothing.
    aim_at(player()->transform().position() + glm::vec3(0, -0.6f, 3));
    fire();
    for (int f = 0; f < 10; ++f) {
        EXPECT_FALSE(find("marca_impacto")->active_self());
        EXPECT_FALSE(find("marca_baja")->active_self());
        tick();
    }
}

TEST_F(Combat, ABiteShowsTheArcOnItsSideThatFadesWithinASecond) {
    start_match(1, 1);
    for (int i = 0; i < 6; ++i)
        if (match::SpiderLink* l = match::spider_of(d_->aranas[size_t(i)].get())) l->detenerarana();
    render::Camera* cam = render::Camera::main(*world_);
    ASSERT_NE(cam, nullptr);
    const glm::vec3 look = cam->object().transform().rotation() * glm::vec3(0, 0, -1);
    const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(look.x, 0, look.z), glm::vec3(0, 1, 0)));
    const glm::vec3 ahead = glm::normalize(glm::vec3(look.x, 0, look.z));
    const glm::vec3 at = player()->transform().position();
    const struct { glm::vec3 offset; const char* arc; } cases[] = {
        {right * 2.0f, "arco_derecha"}, {-right * 2.0f, "arco_izquierda"},
        {ahead * 2.0f, "arco_delante"}, {-ahead * 2.0f, "arco_detras"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arc);
        d_->marca_mordisco(at + c.offset);
        tick();
        for (const char* arc : {"arco_derecha", "arco_izquierda", "arco_delante", "arco_detras"})
            EXPECT_EQ(find(arc)->active_self(), std::string(arc) == c.arc) << arc;
        const float strong = find(c.arc)->get<ui::Image>()->color.a;
        run(0.5f);
        EXPECT_LT(find(c.arc)->get<ui::Image>()->color.a, strong) << "fading";
        run(0.6f);
        EXPECT_FALSE(find(c.arc)->active_self()) << "gone within a second";
    }
    // A spider that really bites: its arc lights with the wound.
    spiders::AiSpider2* s = spider(3);
    s->nueva_posicion(at + right * 1.2f);
    if (match::SpiderLink* l = match::spider_of(d_->aranas[3].get())) l->inicia_arana();
    const float before = d_->lavida;
    for (int i = 0; i < 600 && d_->lavida >= before; ++i) tick();
    ASSERT_LT(d_->lavida, before) << "the spider never bit";
    EXPECT_GT(marks().resto_arco(match::MarcasHud::lado_de(at, look, s->transform().position())), 0.0f);
}
