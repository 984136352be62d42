// Builds the ready single-player soldier for the "Local" scene: character controller, capsule
// "playe", camera rig with weapon, arms and body, sight overlay, muzzle flash, effects, lamp,
// sounds, grenade and aim marker, and the CarControlerSingle1 behaviour.
#pragma once

namespace aranea::core { class Object; class World; }
namespace aranea::models { struct SoldierModel; }

namespace aranea::soldier {

// The soldier root "Player" at the origin, facing its own -z (the stick's "up"); the scene
// builder sets the director's player reference to it. director: the "nueva_arana" object.
core::Object* build_player1(core::World& world, core::Object* director);

class SoldierBase;
// Hands the model's parts, sounds and the shared clips to a soldier behaviour (either twin).
void take_model_parts(SoldierBase& c, const models::SoldierModel& m);

}  // namespace aranea::soldier
