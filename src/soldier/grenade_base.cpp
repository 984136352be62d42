/*
 * Finds out when a grenade hits something, by a forward ray while armed and by an overlap query
 * every frame, armed or not. Both routes, and contacts reported by physics, end in strike, which
 * tells the soldier and disarms. A strike found by the query therefore skips the ray in that
 * frame.
 */
#include "soldier/grenade_base.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"
#include "soldier/soldier_base.h"

namespace aranea::soldier {

void GrenadeBase::strike() {
    ++strikes_;
    if (SoldierBase* s = soldier()) s->Colision_Granada();
    Iniciar(false);
}

void GrenadeBase::update() {
    contact_probe();
    if (!sw) return;
    auto* phys = physics::PhysicsWorld::of(world());
    if (!phys) return;
    auto hit = phys->raycast(transform().position(), transform().forward(), GrenadeTunables::probe_length,
                             physics::all_layers_except(GrenadeTunables::ignored_layer));
    if (hit && hit->distance < GrenadeTunables::strike_distance) strike();
}

void GrenadeBase::on_collision(const core::Contact& contact) {
    if (contact.other) touched(*contact.other);
}

void GrenadeBase::touched(core::Object& other) {
    const auto& names = ignored_names();
    if (std::find(names.begin(), names.end(), other.name()) != names.end()) return;
    strike();
}

void GrenadeBase::contact_probe() {
    auto* own = object().get<physics::SphereCollider>();
    auto* phys = physics::PhysicsWorld::of(world());
    std::vector<uint64_t> now;
    if (own && own->is_active_and_enabled() && phys) {
        {
            const glm::vec3 sc = transform().lossy_scale();
            // The largest axis scales the sphere: radius 0.1 at scale (1, 2, 1) gives 0.2.
            const float radius = own->radius() * std::max({sc.x, sc.y, sc.z});
            core::Object* carrier = myPlayer.get();
            for (physics::Collider* c : phys->overlap_sphere(transform().position(), radius, physics::all_layers, false)) {
                core::Object& o = c->object();
                if (&o == &object()) continue;
                // Its own soldier's body and capsule are not something it strikes.
                bool mine = false;
                // Walks up the parents, so any part below the carrier counts as its own.
                for (core::Object* p = &o; p; p = p->parent()) mine |= (p == carrier);
                if (mine) continue;
                now.push_back(o.id());
                // Only a touch that was absent last frame is reported, so resting against a wall
                // strikes once.
                if (std::find(touching_.begin(), touching_.end(), o.id()) == touching_.end()) touched(o);
            }
        }
    }
    // With the collider off the list becomes empty, and touches count as new once it is back on.
    touching_ = std::move(now);
}

const std::vector<std::string>& granada1::ignored_names() const {
    static const std::vector<std::string> names{"activos_fuera", "activos_dentro", "puerta1", "puerta2",
                                                "puerta_falsa"};
    return names;
}

void granada1::awake() {
    if (myPlayer) mmyplayer = myPlayer->get<SoldierBase>();
}

}  // namespace aranea::soldier
