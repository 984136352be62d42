/*
 * Drives the single-player soldier from the stick and look pad, one physics step at a time. Shots
 * and throws arrive as flags that fixed_update acts on after turning and moving. The hooks called
 * by SoldierBase pass padlock hits and the grenade's progress on to the director, which start
 * looks up and keeps.
 */
#include "soldier/car_controler_single1.h"

#include "frame/ajustes.h"
#include "match/nueva_arana1.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "spiders/ai_spider2.h"

namespace aranea::soldier {

void CarControlerSingle1::start() {
    SoldierBase::start();
    if (NuevaArana) nuevaarana1 = NuevaArana->get<match::NuevaArana1>();
}

// Falls back to a lookup so that callers get the director even before start has stored it.
match::DirectorBase* CarControlerSingle1::director() const {
    if (nuevaarana1) return nuevaarana1;
    return NuevaArana ? NuevaArana->get<match::NuevaArana1>() : nullptr;
}

void CarControlerSingle1::padlock_shot(int which) {
    match::NuevaArana1* d = nuevaarana1;
    if (!d) return;
    if (which == 1) d->Candado1_roto();
    else d->Candado2_roto();
}

void CarControlerSingle1::give_count(core::Object& spider, int count) {
    if (auto* s = spider.get<spiders::AiSpider2>()) s->tiros = count;
}

// The landing point is drawn in this hook, not when the throw is requested.
void CarControlerSingle1::on_release() { Target_granada = draw_grenade_target(); }

void CarControlerSingle1::on_grenade_cleared() {
    if (nuevaarana1) nuevaarana1->Granadaon();
}

void CarControlerSingle1::on_throw_cut() {
    if (nuevaarana1) nuevaarana1->Granadadevuelta();
}

void CarControlerSingle1::fixed_update() {
    if (!comenzar) return;
    const float dt = world().time().fixed_delta();
    glm::vec2 look(0.0f), stick(0.0f);
    if (auto* in = world().system<input::InputSystem>()) {
        // The look passes through the player's settings first; the stick is used as read.
        look = frame::Ajustes::current().look(in->axis("Touchpad"));
        stick = in->axis("Joystick");
    }
    PlayerRotation(look.x, look.y);
    read_stick(stick.x, stick.y);
    move_step(dt);
    series_expiry(dt);
    if (disparo == 1) {
        Fuego();
        disparo = 0;
    }
    if (granada == 1 && disparo == 0 && horizontal == 0 && vertical == 0 && !swmira) {
        if (nuevaarana1) nuevaarana1->Granadaoff();
        start_sequence(Lanza_Granada());
    }
    // A request lasts one step: if the soldier was moving, it is dropped.
    granada = 0;
    animation_step();
    effect_timers(dt);
}

}  // namespace aranea::soldier
