// The soldier's first-person rig: camera pivot with the camera, arms and rifle with their
// clips, body, sight overlay, muzzle flash, walk sway, hand point, aim marker, lamp, effect
// objects and the grenade; plus the body seen by other players.
#pragma once
#include <string>

#include "platform/anim/clip.h"

namespace aranea::core { class Object; class World; }

namespace aranea::models {

// Parts of a built soldier; every pointer is set by build_soldier.
struct SoldierModel {
    core::Object* root = nullptr;        // "Player": the view looks along its -z
    core::Object* capsule = nullptr;     // "playe": the solid capsule spiders look for
    core::Object* cameraPivot = nullptr; // pitches; turned 180° so its +z is the view
    core::Object* camara = nullptr;      // holds the camera (tag "MainCamera") and listener
    core::Object* CubeCamina = nullptr;  // walk sway, clips "c_derecha", "c_izquierda"
    core::Object* soldado2 = nullptr;    // arms and rifle, the first-person clips
    core::Object* cuerpo = nullptr;      // body seen looking down
    core::Object* arma = nullptr;        // rifle
    core::Object* p_mira = nullptr;      // sight overlay (renderer off)
    core::Object* punto_mira = nullptr;  // aim point with the sight up
    core::Object* Puntodisparo = nullptr;// muzzle point, forward along the view
    core::Object* canon = nullptr;       // muzzle flash (renderer off)
    core::Object* ManoGranada = nullptr; // hand point
    core::Object* Target = nullptr;      // grenade aim marker ahead on the ground
    core::Object* laluz = nullptr;       // the soldier's lamp
    core::Object* sangredisparo = nullptr;  // blood splash (particles)
    core::Object* explosion = nullptr;      // impact sparks (particles)
    core::Object* Explo_granada = nullptr;  // grenade blast (particles, light)
    core::Object* Mygranada = nullptr;      // the grenade (renderer, sphere collider, layer 11)
    core::Object* SonidoDisparo = nullptr;  // sound source holders
    core::Object* SonidoAviso = nullptr;
    core::Object* SonidoArana1 = nullptr;
    core::Object* SonidoArana2 = nullptr;
};

// First-person clips on soldado2: "paradolocal" (loop), "dispararlocal", "ponermira",
// "quitarmira", "granadalocal"; sway clips "c_derecha", "c_izquierda".
anim::Clip soldier_clip(const std::string& name);

// The body other players see: head "Cabeza", torso, arms with the rifle, legs "PiernaI" and
// "PiernaD", standing on y = -1 below its root (the controller's centre), facing -z like the
// first-person view. Its ClipPlayer holds "Idle", "andar", "andaratras", "disparar",
// "reaccion1", "reaccion2", "granada" and "caer" (falls and lies, held at its end).
struct SoldierBody {
    core::Object* root = nullptr;  // "soldado_cuerpo": carries the clip player
    core::Object* Cabeza = nullptr;
};
anim::Clip soldier_body_clip(const std::string& name);
SoldierBody build_soldier_body(core::World& world, core::Object* parent);

// Builds the rig under a new root named name. Components: audio sources, clip players,
// renderers, particles, light, camera; no controller or behaviour.
SoldierModel build_soldier(core::World& world, const std::string& name = "Player");

}  // namespace aranea::models
