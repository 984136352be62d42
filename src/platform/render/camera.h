// Cameras: what part of the screen (or which texture) they fill, in which order, and how.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/render/color.h"
#include "platform/render/texture.h"

namespace aranea::core { class World; }

namespace aranea::render {

enum class ClearMode { solid_color, depth_only, nothing };

class Camera : public core::ComponentOf<Camera> {
public:
    // The main camera: the first enabled camera on an active object tagged "MainCamera";
    // nullptr when there is none.
    static Camera* main(const core::World& world);

    Rect viewport{0, 0, 1, 1};          // screen fractions, lower-left origin
    float depth = 0;                    // lower draws first
    ClearMode clear = ClearMode::solid_color;
    Color background{0.19f, 0.3f, 0.47f, 1};
    uint32_t culling_mask = 0xffffffffu; // bit n draws objects of layer n
    bool orthographic = false;
    float field_of_view = 60;           // degrees, vertical (perspective)
    float orthographic_size = 5;        // half the view height in units (orthographic)
    float near_clip = 0.1f;             // units
    float far_clip = 1000;              // units
    float exposure = 1;                 // times the scene's exposure
    bool fog = true;                    // false: draws clear of the scene's fog (overhead maps)
    TexturePtr target;                  // a render target texture, or none: the screen

    // Pixel rectangle on a w x h surface (the target's size when it has one).
    Rect pixel_rect(int screen_w, int screen_h) const;
    // Width over height of the drawn area on that surface.
    float aspect(int screen_w, int screen_h) const;
    // World to view: +z of the camera's transform points into the screen.
    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix(float aspect) const;
    // World point to screen pixels (x right, y up, z = distance along the view); z < 0 behind.
    glm::vec3 world_to_screen(const glm::vec3& p, int screen_w, int screen_h) const;
};

}  // namespace aranea::render
