#include "spiders/spider_prefab_red.h"

#include "match/nueva_arana.h"
#include "models/palette.h"
#include "models/spider_model.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "spiders/ai_spider1.h"
#include "spiders/pata_caida1.h"
#include "spiders/sangre_suelo1.h"

namespace aranea::spiders {

namespace {
constexpr glm::vec3 kBodyCentre{0, 0.6f, -0.25f};
constexpr glm::vec3 kBodySize{1.4f, 1.0f, 1.8f};
constexpr float kAgentRadius = 0.7f;
constexpr float kAgentHeight = 1.1f;
constexpr float kStop = 1.2f;
}  // namespace

core::Object* build_spider1(core::World& world, const Spider1Setup& setup) {
    const int index = (setup.index >= 1 && setup.index <= 6) ? setup.index : 1;
    const int colour = (index - 1) % 5;
    models::SpiderModel m = models::build_spider(world, "Spider" + std::to_string(index), colour);
    core::Object* root = m.root;
    root->set_active(false);
    root->add<physics::BoxCollider>(kBodyCentre, kBodySize);
    auto* body = root->add<physics::RigidBody>();
    body->set_kinematic(true);
    body->set_use_gravity(false);
    auto* agent = root->add<nav::NavAgent>();
    agent->radius = kAgentRadius;
    agent->height = kAgentHeight;
    agent->speed = 2.5f;
    agent->acceleration = 12;
    agent->stopping_distance = kStop;
    agent->update_rotation = false;
    agent->set_enabled(false);

    auto* s = root->add<AiSpider1>();
    s->NuevaArana = setup.director;
    s->mNuevaArana = setup.director ? setup.director->get<match::Nueva_Arana>() : nullptr;
    s->sesion = setup.sesion;
    s->vista = setup.vista;
    s->indice = index;
    s->material = models::spider_body_materials();
    s->materialPatas = models::spider_leg_materials();
    for (auto* r : m.body) s->objeto_arana.push_back(r);
    for (auto* r : m.legs) s->patas_modelo.push_back(r);
    for (int k = 0; k < 6; ++k) {
        core::Object* leg = models::build_loose_leg(world, k + 1, colour);
        leg->transform().set_parent(&root->transform(), false);
        leg->add<Pata_caida1>();
        s->Pata[k] = leg;
    }
    core::Object* pool = models::build_blood_pool(world);
    pool->transform().set_parent(&root->transform(), true);
    auto* ps = pool->add<Sangre_suelo1>();
    if (core::Transform* t = pool->transform().find("sangre_suelo2")) ps->rend = &t->object();
    s->sangreensuelo = pool;
    root->set_active(true);
    return root;
}

}  // namespace aranea::spiders
