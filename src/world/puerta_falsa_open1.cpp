/*
 * Plays a door's opening or closing clip, with one sound for both, as the own soldier enters or
 * leaves the trigger, and counts each passage.
 */
#include "world/puerta_falsa_open1.h"

#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"
#include "world/director_link.h"

namespace aranea::world {

void PuertaFalsaOpen1::on_trigger_enter(core::Object& other) {
    if (!is_own_soldier(other)) return;
    play("entrada_open");
    // Counted even when there is no door or sound source to play.
    ++opened_;
}

void PuertaFalsaOpen1::on_trigger_exit(core::Object& other) {
    if (!is_own_soldier(other)) return;
    play("entrada_close");
    ++closed_;
}

void PuertaFalsaOpen1::play(const char* clip) {
    if (auto* s = object().get<audio::AudioSource>()) {
        s->set_clip(otrosonido2);
        s->play();
    }
    if (door)
        if (auto* a = door->get<anim::ClipPlayer>()) a->play(clip);
}

}  // namespace aranea::world
