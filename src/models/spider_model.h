// The spider model: body, abdomen, head with eyes and fangs, eight jointed legs as child
// transforms, animated by the keyframe clips "run", "jump", "ataca" and "ataca1"; and the
// loose leg and blood pool objects a dead spider leaves.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/anim/clip.h"

namespace aranea::core { class Object; class World; }
namespace aranea::render { class MeshRenderer; }

namespace aranea::models {

struct SpiderModel {
    core::Object* root = nullptr;   // carries the clip player; faces +z
    core::Object* model = nullptr;  // child "Modelo" holding the visible parts
    std::vector<render::MeshRenderer*> body;  // coloured by the body material
    std::vector<render::MeshRenderer*> legs;  // the eight model legs (leg material)
};

// Names of the eight leg roots under "Modelo": "L1".."L4" (left, front to back), "R1".."R4".
std::string leg_name(bool left, int i);
// The four clips; "run" loops, the others play once.
anim::Clip spider_run_clip();
anim::Clip spider_jump_clip();
anim::Clip spider_ataca_clip();
anim::Clip spider_ataca1_clip();

// Builds the model under a new root named name, in colour 0..4, with a ClipPlayer holding the
// four clips. No collider or behaviour.
SpiderModel build_spider(core::World& world, const std::string& name, int colour);

// A loose leg "Pata<n>" (n 1..6): one renderer with a private copy of leg material colour.
core::Object* build_loose_leg(core::World& world, int n, int colour);
// The blood pool "sangre_suelo" with its second part "sangre_suelo2" and a StateAnimator
// holding the spreading state "sangresuelo".
core::Object* build_blood_pool(core::World& world);

}  // namespace aranea::models
