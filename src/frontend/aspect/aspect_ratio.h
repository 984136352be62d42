// Keeps a camera's picture at 16:9 whatever the screen shape, with black bars from a
// background camera, and converts between screen and viewport coordinates.
#pragma once
#include "platform/core/component.h"
#include "platform/render/camera.h"

namespace aranea::frontend {

class AspectRatio : public core::ComponentOf<AspectRatio> {
public:
    float _wantedAspectRatio = 16.0f / 9.0f;
    float _currentAspectRatio = 0;
    static float wantedAspectRatio;
    static core::Ref<render::Camera> cam;
    static core::Ref<render::Camera> backgroundCam;
    float viewPortWidth = 1;
    float viewPortHeight = 1;

    // Finds the camera (own object's, else the main camera), fits it; logs
    // "No camera available" and does nothing else when there is none.
    void awake() override;
    // Fits again when the screen changes shape (a window resized, a device turned).
    void update() override;

    // Fits the viewport of cam to the wanted ratio on the current screen and makes or
    // removes the bar camera "BackgroundCam".
    static void SetCamera();
    // Pixels of the fitted viewport on the current screen (truncated toward zero).
    static int screenHeight();
    static int screenWidth();
    static int xOffset();
    static int yOffset();
    // The viewport in pixels, not truncated.
    static render::Rect screenRect();
    // The pointer position relative to the viewport's corner (z unchanged).
    static glm::vec3 mousePosition(glm::vec3 pointer);
    // The pointer position clamped into the viewport.
    static glm::vec2 guiMousePosition(glm::vec2 pointer);

private:
    int fitted_w_ = 0, fitted_h_ = 0;
};

}  // namespace aranea::frontend
