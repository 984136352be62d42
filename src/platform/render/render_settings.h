// The scene's lighting environment: ambient light and fog, settable at run time.
#pragma once
#include "platform/render/color.h"

namespace aranea::render {

enum class GraphicsQuality { low = 0, medium = 1, high = 2 };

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
    // Brightness before the tone curve (default 1.6: dim colours come out about as authored).
    static float exposure();
    static void set_exposure(float e);
    // Graphics quality for weak devices: fewer lamps per surface on low.
    static GraphicsQuality quality();
    static void set_quality(GraphicsQuality q);
    // Lamps a surface adds up at the current quality (2, 4 or 8).
    static int max_point_lights();
    // Share of the particles an effect that only decorates emits at the current quality: 0.3 on
    // low, 1 above (an effect may ask for more on high, as the rain does).
    static float particle_share();
    // Back to the scene defaults (ambient (0.2, 0.2, 0.2), no fog, exposure 1.6); the quality stays.
    static void reset();
};

}  // namespace aranea::render
