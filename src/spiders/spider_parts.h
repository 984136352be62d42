// What both spider prefabs build alike: the model with its body box, kinematic body and parked
// agent, and the six loose legs and blood pool a spider leaves at its death.
#pragma once
#include "models/spider_model.h"

namespace aranea::core { class World; }

namespace aranea::spiders {

class SpiderBase;

// How one prefab's agent crowds and stops short of the soldier (m).
struct SpiderAgentFit {
    float radius = 0;
    float stopping_distance = 0;
};

// The model "Spider<index>" in colour, inactive, with the body collider, a kinematic body
// without gravity and a disabled agent of that fit that leaves the facing to the behaviour.
models::SpiderModel build_spider_body(core::World& world, int index, int colour, SpiderAgentFit fit);

// Hands s the materials and the model's renderers, and six loose legs and a blood pool in colour
// under the model's root (the behaviour detaches them at its start).
void attach_spider_parts(core::World& world, const models::SpiderModel& m, int colour, SpiderBase& s);

}  // namespace aranea::spiders
