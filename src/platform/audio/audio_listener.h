// The ears of the scene (usually on the camera): spatial sources are heard from its pose, and
// its application-pause hook pauses the mixer.
#pragma once
#include "platform/core/component.h"

namespace aranea::audio {

class AudioListener : public core::ComponentOf<AudioListener> {
public:
    void on_application_pause(bool paused) override;
};

}  // namespace aranea::audio
