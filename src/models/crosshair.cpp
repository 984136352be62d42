/*
 * Hides the object's renderers while the sight's renderer is enabled on an active object; without
 * a sight they stay visible.
 */
#include "models/crosshair.h"

#include "platform/render/mesh_renderer.h"

namespace aranea::models {

void Crosshair::late_update() {
    bool sight_up = false;
    if (sight)
        if (auto* r = sight->get<render::MeshRenderer>()) sight_up = r->enabled() && sight->active_in_hierarchy();
    for (auto* r : object().get_all<render::MeshRenderer>()) r->visible = !sight_up;
}

}  // namespace aranea::models
