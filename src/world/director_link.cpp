#include "world/director_link.h"

#include "platform/core/object.h"

namespace aranea::world {

// Returns the first component that implements the interface, in component order, so callers need
// not know which director class the scene uses.
DirectorLink* find_director(core::Object* director) {
    if (!director) return nullptr;
    for (auto& c : director->components())
        if (auto* link = dynamic_cast<DirectorLink*>(c.get())) return link;
    return nullptr;
}

bool is_own_soldier(const core::Object& body) { return body.name() == "Player"; }

// Names must match exactly; any other body is rejected.
bool is_any_soldier(const core::Object& body) {
    const std::string& n = body.name();
    return n == "Player" || n == "Jugador1" || n == "Jugador2" || n == "Jugador3";
}

namespace {
const std::string kFallenTag = "Fallen";
}

void mark_fallen(core::Object& body) { body.set_tag(kFallenTag); }
bool is_fallen(const core::Object& body) { return body.compare_tag(kFallenTag); }

bool soldier_in_play(const core::Object& body) {
    return body.active_in_hierarchy() && is_any_soldier(body) && !is_fallen(body);
}

}  // namespace aranea::world
