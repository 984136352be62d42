/*
 * Builds the parts common to both spider prefabs in two calls, with the behaviour component added
 * between them. The first makes the model and its physics and leaves the root inactive; the second
 * needs the finished model and the behaviour, whose lists and references it fills. The prefab
 * builder activates the root afterwards.
 */
#include "spiders/spider_parts.h"

#include <string>

#include "models/palette.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "spiders/pata_caida1.h"
#include "spiders/sangre_suelo1.h"
#include "spiders/spider_base.h"

namespace aranea::spiders {

namespace {
// The body box ends short of the face so that, stopped by its agent, the spider does not
// reach into the soldier's capsule.
constexpr glm::vec3 kBodyCentre{0, 0.6f, -0.25f};  // m, collider centre above the feet
constexpr glm::vec3 kBodySize{1.4f, 1.0f, 1.8f};   // m
constexpr float kAgentHeight = 1.1f;              // m
constexpr float kAgentSpeed = 2.5f;               // m/s until the behaviour sets its own
constexpr float kAgentAcceleration = 12;          // m/s²
}  // namespace

models::SpiderModel build_spider_body(core::World& world, int index, int colour, SpiderAgentFit fit) {
    models::SpiderModel m = models::build_spider(world, "Spider" + std::to_string(index), colour);
    core::Object* root = m.root;
    // Kept inactive so that the prefab builder can add the behaviour and fill its settings first;
    // both builders call set_active(true) last.
    root->set_active(false);

    root->add<physics::BoxCollider>(kBodyCentre, kBodySize);
    auto* body = root->add<physics::RigidBody>();
    body->set_kinematic(true);
    body->set_use_gravity(false);
    auto* agent = root->add<nav::NavAgent>();
    agent->radius = fit.radius;
    agent->height = kAgentHeight;
    agent->speed = kAgentSpeed;
    agent->acceleration = kAgentAcceleration;
    agent->stopping_distance = fit.stopping_distance;
    agent->update_rotation = false;
    agent->set_enabled(false);
    return m;
}

void attach_spider_parts(core::World& world, const models::SpiderModel& m, int colour, SpiderBase& s) {
    core::Object* root = m.root;
    s.material = models::spider_body_materials();
    s.materialPatas = models::spider_leg_materials();
    // Renderers are appended, so a second call on the same spider would list them twice.
    for (auto* r : m.body) s.objeto_arana.push_back(r);
    for (auto* r : m.legs) s.patas_modelo.push_back(r);
    for (int k = 0; k < 6; ++k) {
        // Pata[k] holds leg k + 1, the same order as leg_offsets.
        core::Object* leg = models::build_loose_leg(world, k + 1, colour);
        leg->transform().set_parent(&root->transform(), false);
        leg->add<Pata_caida1>();
        s.Pata[k] = leg;
    }
    core::Object* pool = models::build_blood_pool(world);
    pool->transform().set_parent(&root->transform(), true);
    auto* ps = pool->add<Sangre_suelo1>();
    // Without a child of this name, rend keeps its default.
    if (core::Transform* t = pool->transform().find("sangre_suelo2")) ps->rend = &t->object();
    s.sangreensuelo = pool;
}

}  // namespace aranea::spiders
