/*
 * Opens and closes a false door for the soldier bodies and capsules that pass its trigger, and
 * decides which bodies count as such.
 */
#include "world/puerta_red.h"

#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"
#include "world/director_link.h"

namespace aranea::world {

bool is_soldier_seen(const core::Object& body) {
    const std::string& n = body.name();
    return is_any_soldier(body) || n == "juga1" || n == "juga2" || n == "juga3";
}

void PuertaFalsaOpen::on_trigger_enter(core::Object& other) {
    if (!is_soldier_seen(other)) return;
    // Works per body, not per door state: a second soldier entering while the first is inside
    // starts the clip again and adds one.
    play("entrada_open");
    ++opened_;
}

void PuertaFalsaOpen::on_trigger_exit(core::Object& other) {
    if (!is_soldier_seen(other)) return;
    play("entrada_close");
    ++closed_;
}

void PuertaFalsaOpen::play(const char* clip) {
    if (auto* s = object().get<audio::AudioSource>()) s->play();
    if (door)
        if (auto* a = door->get<anim::ClipPlayer>()) a->play(clip);
}

}  // namespace aranea::world
