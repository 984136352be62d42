// The scene's lighting environment: ambient light and fog, settable at run time.
#pragma once
#include "platform/render/color.h"

namespace aranea::render {

class RenderSettings {
public:
    // Light every lit surface receives in addition to the lights (the storm flashes it).
    static Color ambient_light();
    static void set_ambient_light(Color c);
    // Exponential-squared fog; density 0 disables it.
    static bool fog();
    static void set_fog(bool on);
    static Color fog_color();
    static void set_fog_color(Color c);
    static float fog_density();            // per unit
    static void set_fog_density(float d);
    // Back to the defaults (ambient (0.2, 0.2, 0.2), no fog): scene loads and tests.
    static void reset();
};

}  // namespace aranea::render
