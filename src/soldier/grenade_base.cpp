#include "soldier/grenade_base.h"

#include <algorithm>

#include "platform/core/world.h"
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
    if (!sw) return;
    auto* phys = physics::PhysicsWorld::of(world());
    if (!phys) return;
    auto hit = phys->raycast(transform().position(), transform().forward(), GrenadeTunables::probe_length,
                             physics::all_layers_except(GrenadeTunables::ignored_layer));
    if (hit && hit->distance < GrenadeTunables::strike_distance) strike();
}

void GrenadeBase::on_collision(const core::Contact& contact) {
    if (!contact.other) return;
    const auto& names = ignored_names();
    if (std::find(names.begin(), names.end(), contact.other->name()) != names.end()) return;
    strike();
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
