#include "scenes/zone/zone_render.h"

// Built when the render module is not part of the build: geometry stays data only.
namespace aranea::zone::detail {

bool renderers_available() { return false; }
void add_renderer(core::Object&, const ZoneMesh&) {}
void add_light(core::Object&, const ZoneLight&) {}

}  // namespace aranea::zone::detail
