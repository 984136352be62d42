// Floor labels of the map view: which floor of a zone's table a height falls in, and its name.
#pragma once
#include <array>
#include <string>

#include <glm/vec2.hpp>

namespace aranea::match {

// Index of the last floor i < count with lower < height < upper (strict); -1 when none.
int floor_of(float height, const std::array<glm::vec2, 5>& lev_pisos, int count);
// Floors tested in a zone (1: 4, 2: 3, 3: 5, 4: 3, 5: 5; others 0). Every zone's table lists
// the ground floor first, then the floors above, then the basements going down.
int floors_tested(int zone);
// Label of floor i in a zone: "Level 1" for the ground floor, counting up above it and from
// "Level -1" down below it; empty for a floor the zone does not test.
std::string floor_label(int zone, int floor);
// The medkit's label: the label of its floor, as for the soldier; when no floor holds it,
// "Level 1" below the upper height of floor 0, else "Level 2".
std::string medkit_label(int zone, float height, const std::array<glm::vec2, 5>& lev_pisos);

}  // namespace aranea::match
