// The game's colours and shared materials: the five spider colours and the effect looks.
#pragma once
#include <memory>
#include <vector>

#include "platform/render/color.h"

namespace aranea::render { class Material; }

namespace aranea::models {

inline constexpr int spider_colours = 5;

// Body colour of spider colour c (0..4; out of range reads as 0).
render::Color spider_body_colour(int c);
// Leg colour of spider colour c (a shade of the body).
render::Color spider_leg_colour(int c);
// Five body materials, one per colour, textured with the spider skin when it is packaged.
std::vector<std::shared_ptr<render::Material>> spider_body_materials();
// Five leg materials (alpha-blended: fallen legs fade).
std::vector<std::shared_ptr<render::Material>> spider_leg_materials();

}  // namespace aranea::models
