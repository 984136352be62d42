#include "match/floor_labels.h"

namespace aranea::match {
namespace {

// Floors above the ground floor (itself included) per zone; the rest of the tested floors are
// basements. The tables list them in this order, so a basement never takes an upper number.
int floors_above(int zone) {
    switch (zone) {
        case 1: return 3;
        case 2: return 2;
        case 3: return 4;
        case 4: return 2;
        case 5: return 2;
        default: return 0;
    }
}

}  // namespace

int floor_of(float height, const std::array<glm::vec2, 5>& lev_pisos, int count) {
    int found = -1;
    for (int i = 0; i < count && i < int(lev_pisos.size()); ++i)
        if (lev_pisos[i].x < height && height < lev_pisos[i].y) found = i;
    return found;
}

int floors_tested(int zone) {
    switch (zone) {
        case 1: return 4;
        case 2: return 3;
        case 3: return 5;
        case 4: return 3;
        case 5: return 5;
        default: return 0;
    }
}

std::string floor_label(int zone, int floor) {
    if (floor < 0 || floor >= floors_tested(zone)) return {};
    const int above = floors_above(zone);
    if (floor < above) return "Level " + std::to_string(floor + 1);
    return "Level -" + std::to_string(floor - above + 1);
}

std::string medkit_label(int zone, float height, const std::array<glm::vec2, 5>& lev_pisos) {
    if (std::string own = floor_label(zone, floor_of(height, lev_pisos, floors_tested(zone))); !own.empty())
        return own;
    return height < lev_pisos[0].y ? "Level 1" : "Level 2";
}

}  // namespace aranea::match
