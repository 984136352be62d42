// Lights: directional (the sun or moon) and point lights with a range (the soldier's lamp).
#pragma once
#include "platform/core/component.h"
#include "platform/render/color.h"

namespace aranea::render {

enum class LightType { directional, point };

class Light : public core::ComponentOf<Light> {
public:
    LightType type = LightType::directional;  // directional shines along the transform's +z
    Color color = colors::white;
    float intensity = 1;                      // multiplier of color
    float range = 10;                         // units (point): no light beyond it
    uint32_t culling_mask = 0xffffffffu;      // layers it lights
};

}  // namespace aranea::render
