#include "match/floor_labels.h"

namespace aranea::match {

int floor_of(float height, const std::array<glm::vec2, 5>& lev_pisos, int count) {
    int found = -1;
    for (int i = 0; i < count && i < int(lev_pisos.size()); ++i)
        if (lev_pisos[i].x < height && height < lev_pisos[i].y) found = i;
    return found;
}

int floors_tested(int zone) {
    switch (zone) {
        case 1: return 4;
        case 2: return 2;
        case 3: return 5;
        case 4: return 3;
        case 5: return 5;
        default: return 0;
    }
}

std::string floor_label(int zone, int floor) {
    if (floor < 0) return {};
    if (zone == 5 && floor >= 2) return "Level -" + std::to_string(floor - 1);
    return "Level " + std::to_string(floor + 1);
}

std::string medkit_label(int zone, float height, const std::array<glm::vec2, 5>& lev_pisos) {
    if (zone == 5) return floor_label(5, floor_of(height, lev_pisos, floors_tested(5)));
    return height < lev_pisos[0].y ? "Level 1" : "Level 2";
}

}  // namespace aranea::match
