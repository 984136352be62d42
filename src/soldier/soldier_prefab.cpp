/*
 * Assembles the single-player soldier: the model supplies the objects, and physics shapes, grenade
 * behaviour, sounds and the soldier behaviour are added on top. The root is inactive meanwhile,
 * and switching it on is the last step. take_model_parts is shared with the multiplayer builder,
 * so both kinds of soldier get the same parts and clips.
 */
#include "soldier/soldier_prefab.h"

#include "models/sound_bank.h"
#include "models/soldier_model.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/sphere_collider.h"
#include "soldier/car_controler_single1.h"
#include "soldier/grenade_base.h"

namespace aranea::soldier {

// Must run before the behaviour wakes, as awake looks up its components through these references
// once.
void take_model_parts(SoldierBase& c, const models::SoldierModel& m) {
    c.cuerpo = m.cuerpo;
    c.arma = m.arma;
    c.p_mira = m.p_mira;
    c.punto_mira = m.punto_mira;
    c.canon = m.canon;
    c.cameraPivot = m.cameraPivot;
    c.CubeCamina = m.CubeCamina;
    c.sangredisparo = m.sangredisparo;
    c.explosion = m.explosion;
    c.soldado2 = m.soldado2;
    c.Puntodisparo = m.Puntodisparo;
    c.SonidoDisparo = m.SonidoDisparo;
    c.SonidoAviso = m.SonidoAviso;
    c.SonidoArana1 = m.SonidoArana1;
    c.SonidoArana2 = m.SonidoArana2;
    c.ManoGranada = m.ManoGranada;
    c.Mygranada = m.Mygranada;
    c.Explo_granada = m.Explo_granada;
    c.Target = m.Target;
    c.sonidoarana = models::spider_attack_sounds();
    c.m_pazos = models::footstep_sounds();
    c.soundDisparo = models::shot_sound();
    c.soundBomba = models::grenade_blast_sound();
}

namespace {
constexpr float kRadius = 0.4f;         // m, controller
constexpr float kHeight = 2.0f;         // m, controller, pivot at its centre
constexpr float kCapsuleRadius = 0.45f; // m, "playe" wraps the controller so sight lines meet it first
constexpr float kGrenadeRadius = 0.08f; // m
}  // namespace

core::Object* build_player1(core::World& world, core::Object* director) {
    models::SoldierModel m = models::build_soldier(world, "Player");
    core::Object* root = m.root;
    // Settings go in before the behaviour wakes.
    root->set_active(false);

    root->add<physics::CharacterController>(kRadius, kHeight);
    // Slightly larger than the controller, by 0.05 m in radius and 0.05 m in height.
    m.capsule->add<physics::CapsuleCollider>(glm::vec3(0.0f), kCapsuleRadius, kHeight + 0.05f);
    m.Mygranada->add<physics::SphereCollider>(glm::vec3(0.0f), kGrenadeRadius);
    auto* g = m.Mygranada->add<granada1>();
    g->myPlayer = root;

    // The soldier only starts and tests this source and does not choose a clip for it, so the clip
    // is set here.
    if (auto* s = m.SonidoAviso->get<audio::AudioSource>()) s->set_clip(models::spider_warning_sound());

    auto* c = root->add<CarControlerSingle1>();
    c->NuevaArana = director;
    take_model_parts(*c, m);

    // Waking any earlier would leave handles such as mcanon and anim2 empty for good.
    root->set_active(true);
    return root;
}

}  // namespace aranea::soldier
