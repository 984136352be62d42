/*
 * Passes the application's pause and resume on to the world's AudioSystem, if there is one.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"
#include "platform/core/world.h"

namespace aranea::audio {

void AudioListener::on_application_pause(bool paused) {
    if (auto* sys = world().system<AudioSystem>()) sys->set_paused(paused);
}

}  // namespace aranea::audio
