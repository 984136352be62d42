/*
 * Assembles a soldier for a networked match, either this device's own or the copy of another
 * player's. The own one gets a character controller and keeps the first-person view; a copy gets a
 * kinematic body and a visible figure instead. As in single player, everything is set while the
 * root is inactive, and activation comes last.
 */
#include "soldier/soldier_prefab_red.h"

#include "match/nueva_arana.h"
#include "models/soldier_model.h"
#include "models/sound_bank.h"
#include "multiplayer/puesto_salida.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/physics/sphere_collider.h"
#include "soldier/car_controler_single.h"
#include "soldier/granada.h"
#include "soldier/soldier_prefab.h"

namespace aranea::soldier {

namespace {
constexpr float kRadius = 0.4f;
constexpr float kHeight = 2.0f;
constexpr float kCapsuleRadius = 0.45f;
constexpr float kGrenadeRadius = 0.08f;
// Covers the whole subtree, since the arms and rifle may be built from nested objects.
void hide_renderers(core::Object& o) {
    for (auto* r : o.get_all<render::MeshRenderer>()) r->visible = false;
    for (core::Transform* ch : o.transform().children()) hide_renderers(ch->object());
}
}  // namespace

core::Object* build_jugador(core::World& world, const JugadorSetup& s) {
    const std::string name = s.propio ? "Player" : s.plantilla;
    models::SoldierModel m = models::build_soldier(world, name);
    core::Object* root = m.root;
    root->set_active(false);
    if (s.propio) root->add<physics::CharacterController>(kRadius, kHeight);
    if (m.capsule) {
        // Spiders test their sight lines against the capsule's name, so it has to tell one soldier
        // from another.
        m.capsule->set_name(s.propio ? "playe" : capsule_name(s.plantilla));
        m.capsule->add<physics::CapsuleCollider>(glm::vec3(0.0f), kCapsuleRadius, kHeight + 0.05f);
        if (!s.propio) {
            // A copy moves by its records; a kinematic body lets the doors here see it pass.
            auto* body = m.capsule->add<physics::RigidBody>();
            body->set_kinematic(true);
            body->set_use_gravity(false);
        }
    }
    m.Mygranada->add<physics::SphereCollider>(glm::vec3(0.0f), kGrenadeRadius);
    auto* g = m.Mygranada->add<granada>();
    g->myPlayer = root;
    g->mmyplayer = nullptr;
    if (auto* a = m.SonidoAviso->get<audio::AudioSource>()) a->set_clip(models::spider_warning_sound());

    auto* c = root->add<CarControlerSingle>();
    c->NuevaArana = s.director;
    // Without a director both references stay null.
    c->nuevaarana = s.director ? s.director->get<match::Nueva_Arana>() : nullptr;
    c->sesion = s.sesion;
    c->vista = s.vista;
    c->propio = s.propio;
    c->juego = s.zone;
    c->Capsula = m.capsule;
    c->camara = m.camara;
    c->laluz = m.laluz;
    take_model_parts(*c, m);
    if (!s.propio) {
        // Others see a body; the first-person arms and rifle stay out of sight.
        if (m.soldado2) hide_renderers(*m.soldado2);
        // Built under the root, so it moves and scales with the copy.
        models::SoldierBody body = models::build_soldier_body(world, root);
        c->Cabeza = body.Cabeza;
        c->cuerpo_visto = body.root;
    }
    // Scales the whole rig from its root: at 0.8 a 2 m soldier stands 1.6 m tall.
    root->transform().set_local_scale(glm::vec3(multiplayer::escala_soldado(s.zone)));
    root->set_active(true);
    return root;
}

}  // namespace aranea::soldier
