// The scene's lighting environment: ambient light and fog, settable at run time.
#pragma once
#include "platform/render/color.h"

namespace aranea::render {

enum class GraphicsQuality { low = 0, medium = 1, high = 2 };

// What each quality level costs and buys, declared once.
struct QualityTunables {
    static constexpr float low_render_scale = 0.7f;   // share of the window's width and height
    static constexpr int shadow_map_size = 2048;      // texels a side
    static constexpr float shadow_reach = 18.0f;      // m: half the side of the shadowed square
    static constexpr float shadow_depth = 60.0f;      // m: above and below the square's centre
    static constexpr float shadow_ambient = 0.45f;    // share of the ambient light a shadow takes
};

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
    // Graphics quality: low for weak devices (fewer lamps, only the particles that tell the
    // player something, the 3D scene drawn smaller and scaled up), high adds shadows.
    static GraphicsQuality quality();
    static void set_quality(GraphicsQuality q);
    // Lamps a surface adds up at the current quality (2, 4 or 8).
    static int max_point_lights();
    // Share of the particles an effect that only decorates emits at the current quality: none
    // on low, 1 above (an effect may ask for more on high, as the rain does).
    static float particle_share();
    // Share of the window's width and height the cameras drawing to the screen fill with
    // pixels (QualityTunables::low_render_scale on low, else 1); the UI always gets all of them.
    static float render_scale();
    // Pixel size of the 3D pass on a w x h window at the current quality (at least 1 x 1).
    static int scene_size(int window_size);
    // Whether renderers marked to cast shadows do so from the first directional light (high).
    static bool shadows();
    // Back to the scene defaults (ambient (0.2, 0.2, 0.2), no fog, exposure 1.6); the quality stays.
    static void reset();
};

}  // namespace aranea::render
