// Procedural props of a zone: the trophy chest, the medkit, the map item and the skeletons.
#pragma once

namespace aranea::core { class Object; class World; }

namespace aranea::models {

inline constexpr int skeleton_variants = 4;

// Each returns a new root with renderers only (no collider, no behaviour), standing on y = 0.
core::Object* build_trophy(core::World& world);     // "trofeo": open chest with a golden cup
core::Object* build_medkit(core::World& world);     // "botiquin": white case with a red cross
core::Object* build_map_item(core::World& world);   // "mapa": rolled map on a small stand
// "esqueleto<v>" for variant v 1..4: lying, sitting against a wall, curled, scattered bones.
core::Object* build_skeleton(core::World& world, int variant);
// The grenade body (renderer only), about 0.12 across.
core::Object* build_grenade(core::World& world);

}  // namespace aranea::models
