/*
 * Opens a door once two conditions hold, in whichever order they arise: a soldier has touched it
 * and its padlock is broken. Each accepted touch also arms the closing zone, which later calls
 * cerrarPuerta. Nothing here clears candadoRoto, so after the break a touch is enough to open the
 * door again.
 */
#include "world/padlock_door.h"

#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"
#include "platform/core/event_log.h"
#include "world/closing_zone.h"
#include "world/director_link.h"

namespace aranea::world {
namespace {

anim::ClipPlayer* player_of(const core::Ref<core::Object>& o) {
    return o ? o->get<anim::ClipPlayer>() : nullptr;
}

}  // namespace

void PadlockDoor::awake() {
    // The closing zone's own reference back to this door is what the zone uses; a zone that
    // points nowhere is pointed here, so a scene cannot leave the pair half wired.
    if (ClosingZone* z = control(); z && !z->puerta) z->puerta = &object();
}

ClosingZone* PadlockDoor::control() const {
    return controlPuerta ? controlPuerta->get<ClosingZone>() : nullptr;
}

bool PadlockDoor::accepts(const core::Object& body) const { return is_any_soldier(body); }
bool Puerta22::accepts(const core::Object& body) const { return is_own_soldier(body); }

void PadlockDoor::on_trigger_enter(core::Object& other) {
    if (!accepts(other)) return;
    sw1 = 1;
    if (ClosingZone* z = control()) z->activar();
}

// A touch made while the padlock is intact is kept: sw1 stays 1 and the door opens on the first
// update after romper_candado.
void PadlockDoor::update() {
    if (sw1 != 1 || !candadoRoto) return;
    if (kind_ == PadlockKind::second && !bloqueo) return;
    play(otrosonido1, open_clip());
    // Clearing the request makes one touch open the door once rather than on every update.
    sw1 = 0;
    ++opened_;
    core::EventLog::door(object().name(), "open");
}

void PadlockDoor::cerrarPuerta() {
    play(otrosonido2, close_clip());
    ++closed_;
    core::EventLog::door(object().name(), "close");
}

void PadlockDoor::play(const std::shared_ptr<audio::AudioClip>& clip, const char* anim) {
    if (auto* s = object().get<audio::AudioSource>()) {
        s->set_clip(clip);
        s->play();
    }
    if (auto* a = object().get<anim::ClipPlayer>()) a->play(anim);
}

void PadlockDoor::romper_candado() {
    if (auto* a = player_of(candado1)) a->play("candado3");
    if (auto* a = player_of(candado2)) a->play("cadena3");
    // The first kind moves the padlock with the leaf, the second the chain; the other part keeps
    // its parent.
    core::Ref<core::Object>& rider = kind_ == PadlockKind::first ? candado1 : candado2;
    if (rider && porton) rider->transform().set_parent(&porton->transform(), true);
    candadoRoto = true;
    core::EventLog::door(object().name(), "padlock");
}

}  // namespace aranea::world
