// Floor labels of the map view: which floor of a zone's table a height falls in.
#pragma once
#include <array>
#include <string>

#include <glm/vec2.hpp>

namespace aranea::match {

// Index of the last floor i < count with lower < height < upper (strict); -1 when none.
int floor_of(float height, const std::array<glm::vec2, 5>& lev_pisos, int count);
// Floors tested in a zone (1: 4, 2: 2, 3: 5, 4: 3, 5: 5; others 0).
int floors_tested(int zone);
// Label of floor i in a zone ("Level 1" ...; zone 5 counts down from "Level -1" at floor 2).
std::string floor_label(int zone, int floor);
// The medkit's label: "Level 1" below the upper height of floor 0, else "Level 2"
// (zone 5: its floor label like the soldier's, or keep when none: empty string).
std::string medkit_label(int zone, float height, const std::array<glm::vec2, 5>& lev_pisos);

}  // namespace aranea::match
