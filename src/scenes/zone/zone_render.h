// Renderer glue of the builder (the render module may be absent from a build).
#pragma once
#include "platform/core/object.h"
#include "scenes/zone/zone_geometry.h"
#include "scenes/zone/zone_model.h"

namespace aranea::zone::detail {

bool renderers_available();
// Adds a mesh renderer drawing mesh with a material of the mesh's colour.
void add_renderer(core::Object& object, const ZoneMesh& mesh);
// Adds the light component.
void add_light(core::Object& object, const ZoneLight& light);

}  // namespace aranea::zone::detail
