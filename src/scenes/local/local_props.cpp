/*
 * Builds the props of a match out of simple shapes: pickups, skeleton, weather and the overhead
 * map camera with its markers. build_props calls one builder per prop and returns the handles in
 * Props, which give_props then copies into the director. Pickups and skeleton start at the parking
 * place far below the ground, and the skeleton's variants, the bolts and the map camera start
 * switched off, so other code has to move or enable them. Seguir is the follower component that
 * the sky and the soldier's marker rely on.
 */
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "match/relampago.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/texture.h"
#include "scenes/scene_common.h"
#include "match/director_base.h"
#include "scenes/local/local_parts.h"
#include "world/pickups.h"

namespace aranea::scenes::local {
namespace {

// Makes a new material on each call; the builders pass one pointer to several parts, so those
// parts are given the same material.
render::MaterialPtr mat(render::Color c, bool lit = true, render::Color emission = {0, 0, 0, 0}) {
    auto m = std::make_shared<render::Material>(c, lit);
    m->emission = emission;
    return m;
}

// Position and angles are local to the parent, so moving a prop's root carries its parts along.
core::Object* part(core::World& w, const std::string& name, core::Object* parent, render::MeshPtr mesh,
                   render::MaterialPtr m, glm::vec3 at, glm::vec3 euler = glm::vec3(0.0f)) {
    core::Object* o = w.create(name, parent);
    o->transform().set_local_position(at);
    o->transform().set_local_euler_angles(euler);
    o->add<render::MeshRenderer>(std::move(mesh), std::move(m));
    return o;
}

// The centre sits 0.7 above the prop's origin, which is at its base: a radius of 0.9 covers
// heights from -0.2 to 1.6. As a trigger it detects an overlap without blocking movement.
void pickup_trigger(core::Object* o, float radius) {
    auto* s = o->add<physics::SphereCollider>();
    s->set_radius(radius);
    s->set_centre({0, 0.7f, 0});
    s->set_trigger(true);
}

core::Object* build_trophy(core::World& w, core::Object* director) {
    core::Object* t = w.create("trofeo");
    t->transform().set_position(LocalTunables::parking);
    auto wood = mat({0.45f, 0.28f, 0.12f, 1});
    auto gold = mat({1.0f, 0.8f, 0.2f, 1}, true, {0.35f, 0.25f, 0.0f, 0});
    // The heights stack from the base up: a chest 0.6 high centred at 0.3 ends at 0.6, where the
    // lid, 0.12 high and centred at 0.66, begins.
    part(w, "cofre", t, render::shapes::box({1.0f, 0.6f, 0.7f}), wood, {0, 0.3f, 0});
    part(w, "tapa", t, render::shapes::box({1.05f, 0.12f, 0.75f}), gold, {0, 0.66f, 0});
    part(w, "copa", t, render::shapes::cylinder(0.18f, 0.45f, 16), gold, {0, 0.95f, 0});
    part(w, "asa", t, render::shapes::sphere(0.22f, 16, 8), gold, {0, 1.25f, 0});
    pickup_trigger(t, 1.0f);
    auto* s = t->add<audio::AudioSource>();
    s->set_clip(optional_clip("sound/pickup_trophy.wav"));
    t->add<world::FinJuego1>()->NuevaArana = director;
    return t;
}

core::Object* build_medkit(core::World& w, core::Object* director) {
    core::Object* m = w.create("botiquin");
    // Parked props stand 4 m apart along x. The trigger radii are at most 1.0, so parked pickups
    // do not overlap one another.
    m->transform().set_position(LocalTunables::parking + glm::vec3(4, 0, 0));
    auto white = mat({0.95f, 0.95f, 0.95f, 1});
    auto red = mat({0.85f, 0.08f, 0.08f, 1}, true, {0.3f, 0, 0, 0});
    part(w, "caja", m, render::shapes::box({0.6f, 0.4f, 0.35f}), white, {0, 0.2f, 0});
    // The bars are 0.37 deep against the case's 0.35, so the cross stands out 1 cm on both the
    // front and the back instead of lying in the same plane as the case.
    part(w, "cruz_v", m, render::shapes::box({0.1f, 0.28f, 0.37f}), red, {0, 0.2f, 0});
    part(w, "cruz_h", m, render::shapes::box({0.28f, 0.1f, 0.37f}), red, {0, 0.2f, 0});
    pickup_trigger(m, 0.9f);
    m->add<audio::AudioSource>()->set_clip(optional_clip("sound/pickup_medkit.wav"));
    auto* c = m->add<world::medicina1>();
    c->nueva_arana = director;
    return m;
}

core::Object* build_map_item(core::World& w, core::Object* director) {
    core::Object* m = w.create("mapa");
    m->transform().set_position(LocalTunables::parking + glm::vec3(8, 0, 0));
    auto paper = mat({0.85f, 0.78f, 0.55f, 1}, true, {0.15f, 0.12f, 0.05f, 0});
    auto ink = mat({0.2f, 0.35f, 0.6f, 1});
    part(w, "pliego", m, render::shapes::box({0.7f, 0.03f, 0.5f}), paper, {0, 0.05f, 0}, {0, 20, 0});
    // Tipped 90 degrees to lie flat. With a radius of 0.06 and its axis at 0.08, the roll stays 2
    // cm above the item's base.
    part(w, "rollo", m, render::shapes::cylinder(0.06f, 0.6f, 12), ink, {0.3f, 0.08f, 0.0f}, {90, 0, 0});
    pickup_trigger(m, 0.9f);
    m->add<audio::AudioSource>()->set_clip(optional_clip("sound/pickup_map.wav"));
    m->add<world::Radar1>()->nueva_arana = director;
    return m;
}

// Four arrangements of bones: lying, sitting against a wall, scattered, a skull pile.
core::Object* build_skeleton(core::World& w, std::vector<core::Object*>& variants) {
    core::Object* root = w.create("esqueletoprincipal");
    root->transform().set_position(LocalTunables::parking + glm::vec3(12, 0, 0));
    auto bone = mat({0.86f, 0.83f, 0.72f, 1});
    auto skull = render::shapes::sphere(0.13f, 12, 8);
    auto long_bone = render::shapes::capsule(0.04f, 0.5f, 8, 4);
    auto rib = render::shapes::box({0.35f, 0.04f, 0.04f});
    // Variants are appended in order, so index 0 holds esqueleto1. Meshes and material are created
    // once above and reused by the four.
    for (int v = 1; v <= 4; ++v) {
        core::Object* o = w.create("esqueleto" + std::to_string(v), root);
        variants.push_back(o);
        switch (v) {
            case 1:
                part(w, "craneo", o, skull, bone, {0, 0.12f, 0.75f});
                // Five ribs laid along the spine, from z 0.45 down to 0.05.
                for (int i = 0; i < 5; ++i) part(w, "costilla", o, rib, bone, {0, 0.06f, 0.45f - 0.1f * i});
                part(w, "pierna_i", o, long_bone, bone, {-0.12f, 0.05f, -0.35f}, {90, 0, 0});
                part(w, "pierna_d", o, long_bone, bone, {0.12f, 0.05f, -0.35f}, {90, 8, 0});
                break;
            case 2:
                part(w, "craneo", o, skull, bone, {0, 0.85f, 0});
                // The same five ribs stacked upright, from height 0.7 down to 0.3, below the skull
                // at 0.85.
                for (int i = 0; i < 5; ++i) part(w, "costilla", o, rib, bone, {0, 0.7f - 0.1f * i, 0});
                part(w, "pierna_i", o, long_bone, bone, {-0.12f, 0.05f, 0.3f}, {90, -10, 0});
                part(w, "pierna_d", o, long_bone, bone, {0.12f, 0.05f, 0.3f}, {90, 10, 0});
                break;
            case 3:
                part(w, "craneo", o, skull, bone, {0.6f, 0.12f, 0.2f});
                // Six bones spread over x from -0.5 to 0.5. The remainder gives z three repeating
                // rows, -0.3, -0.18 and -0.06, and each bone turns 35 degrees further than the
                // last.
                for (int i = 0; i < 6; ++i)
                    part(w, "hueso", o, long_bone, bone, {-0.5f + 0.2f * i, 0.04f, -0.3f + 0.12f * (i % 3)}, {90, 35.0f * i, 0});
                break;
            default:
                // Integer division does the stacking: i / 2 puts skulls 0 and 1 at height 0.12 and
                // skulls 2 and 3 at 0.34, while i / 3 shifts only the last one back by 0.15.
                for (int i = 0; i < 4; ++i)
                    part(w, "craneo", o, skull, bone, {0.15f * (i % 2), 0.12f + 0.22f * (i / 2), 0.15f * (i / 3)});
                part(w, "hueso", o, long_bone, bone, {0.4f, 0.04f, 0}, {90, 60, 0});
                break;
        }
        // Each variant starts hidden under an active root, so showing a skeleton means activating
        // the chosen variant as well as moving the root.
        o->set_active(false);
    }
    return root;
}

core::Object* build_weather(core::World& w) {
    core::Object* r = w.create("Relampago");
    r->add<audio::AudioSource>()->set_volume(0.9f);
    auto* rel = r->add<match::Relampago>();
    // Bolts in the sky around the soldier: jagged columns of glowing segments.
    auto glow = mat({0.85f, 0.9f, 1.0f, 1}, false, {0.8f, 0.85f, 1.0f, 0});
    auto seg = render::shapes::box({0.5f, 9.0f, 0.5f});
    core::Object* sky = w.create("cielo", r);
    // The target is left empty here, and Seguir does nothing without one. Once it is set, bolts
    // and rain move with it in x and z and keep their height.
    sky->add<Seguir>();
    for (int i = 0; i < 15; ++i) {
        core::Object* bolt = w.create("rayo" + std::to_string(i + 1), sky);
        // Fifteen bolts at 24 degree steps close a full circle. The distance cycles through 45,
        // 57, 69 and 81, so neighbours do not stand at the same range.
        const float a = float(i) * 24.0f;
        const float dist = 45.0f + float(i % 4) * 12.0f;
        bolt->transform().set_local_position({dist * std::sin(glm::radians(a)), 38.0f, dist * std::cos(glm::radians(a))});
        auto mesh = std::make_shared<render::Mesh>();
        float x = 0;
        for (int s = 0; s < 4; ++s) {
            // The sign alternates to make the zigzag, and the remainder varies the angle between
            // 8, 11 and 14 degrees. Bolt 0 leans 8, -11, 14, then -8.
            const float lean = (s % 2 == 0 ? 1.0f : -1.0f) * (8.0f + 3.0f * float((i + s) % 3));
            // The rotation applies first, about the segment's own origin, and the translation then
            // drops it 9 m per step, the length of one segment.
            glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(x, -9.0f * float(s), 0)) *
                          glm::rotate(glm::mat4(1.0f), glm::radians(lean), glm::vec3(0, 0, 1));
            mesh->append(*seg, m);
            // Shifts the next segment sideways in proportion to this one's lean. For bolt 0 the
            // offsets are 0, 0.96, -0.36 and 1.32.
            x += lean * 0.12f;
        }
        // Only the renderer is off; the bolt object stays active, so enabling the renderer is
        // enough to show it.
        bolt->add<render::MeshRenderer>(mesh, glow)->set_enabled(false);
        rel->rayos1.push_back(bolt);
    }
    core::Object* rain = w.create("Mylluvia", sky);
    rain->transform().set_local_position({0, 14, 0});
    auto* rain_sound = rain->add<audio::AudioSource>();
    rain_sound->set_loop(true);
    rain_sound->set_clip(optional_clip("sound/rain_loop.ogg"));
    match::WeatherBase::shape_rain(*rain->add<render::ParticleSystem>());
    rel->Mylluvia = rain;
    for (int i = 0; i < 4; ++i) rel->s_truenos.push_back(optional_clip("sound/thunder_" + std::to_string(i) + ".ogg"));
    return r;
}

}  // namespace

void Seguir::late_update() {
    if (!target) return;
    glm::vec3 t = target->transform().position();
    glm::vec3 p = transform().position();
    // Without follow_y the object's own height is kept and offset.y is ignored: a marker at height
    // 30 following a target at (3, 1, 5) with no offset goes to (3, 30, 5).
    transform().set_position({t.x + offset.x, follow_y ? t.y + offset.y : p.y, t.z + offset.z});
    // Replaces the whole rotation, so any pitch or roll on this object is lost. A tilt has to sit
    // on a child.
    if (follow_yaw) transform().set_euler_angles({0, target->transform().euler_angles().y + yaw_offset, 0});
}

Props build_props(core::World& w, core::Object* director) {
    Props p;
    p.trofeo = build_trophy(w, director);
    p.botiquin = build_medkit(w, director);
    p.mapa = build_map_item(w, director);
    p.esqueleto = build_skeleton(w, p.variantes);
    p.relampago = build_weather(w);

    // The map: an overhead camera drawing into a texture the map view shows.
    core::Object* cam = w.create("camaramap");
    cam->transform().set_position({0, LocalTunables::map_camera_height, 140});
    // Pitched straight down over x 0, z 140, the spot where build_actors puts the soldier.
    cam->transform().set_euler_angles({90, 0, 0});
    auto* c = cam->add<render::Camera>();
    c->orthographic = true;
    c->orthographic_size = LocalTunables::map_camera_size;
    c->depth = -5;
    c->background = {0.03f, 0.04f, 0.05f, 1};
    c->far_clip = 200;
    c->fog = false;        // from above the fog would hide the whole zone
    c->exposure = 2.5f;    // a night zone seen from above still shows its floors
    // Roofs hidden: the map shows each building's rooms and doorways, not its lid.
    c->culling_mask &= ~(1u << LocalTunables::roof_layer);
    // The view is twice 28, so 56 m high, on 512 pixels: about 9 pixels per metre. A square
    // texture keeps the width at the same scale.
    c->target = render::Texture::render_target(LocalTunables::map_texture, LocalTunables::map_texture);
    c->set_enabled(false);
    p.camaramap = cam;

    auto marker_mat = [](const char* image, render::Color tint) {
        auto m = std::make_shared<render::Material>(tint, false);
        m->texture = render::Texture::load_or_placeholder(image);
        m->double_sided = true;
        return m;
    };
    core::Object* follow = w.create("marca_soldado");
    {
        // The arrow's tip is the picture's top, laid flat along +z; the soldier looks along -z.
        auto* f = follow->add<Seguir>();
        f->follow_yaw = true;
        f->yaw_offset = 180;
    }
    // Seguir leaves the height alone here, so the marker stays at 30, under the camera at 45.
    follow->transform().set_position({0, 30, 140});
    p.punto_muni = w.create("PuntoMuni", follow);
    p.punto_muni->set_layer(LocalTunables::marker_layer);
    // The tilt that lays the picture flat belongs to this child because Seguir overwrites the
    // parent's angles.
    p.punto_muni->transform().set_local_euler_angles({90, 0, 0});
    p.punto_muni->add<render::MeshRenderer>(render::shapes::quad(12, 12),
                                            marker_mat("art/markers/marker_soldier.png", {1, 1, 1, 1}));
    // A child of the trophy, so it moves along with no Seguir; the trophy must therefore be built
    // first.
    p.punto_trofeo = w.create("PuntoTrofeo", p.trofeo);
    p.punto_trofeo->set_layer(LocalTunables::marker_layer);
    // While the trophy is parked at -200 the marker is at -172. A camera at height 45 with a far
    // clip of 200 sees down to -155, so the marker stays off the map until the trophy is placed.
    p.punto_trofeo->transform().set_local_position({0, 28, 0});
    p.punto_trofeo->transform().set_local_euler_angles({90, 0, 0});
    p.punto_trofeo->add<render::MeshRenderer>(render::shapes::quad(70, 70),
                                              marker_mat("art/markers/marker_trophy.png", {1, 0.85f, 0.2f, 1}));
    return p;
}

void give_props(match::DirectorBase& d, const Props& props) {
    d.trofeo = props.trofeo;
    d.botiquin = props.botiquin;
    d.mapa = props.mapa;
    d.esqueletoprincipal = props.esqueleto;
    // Appends without clearing, so a second call on the same director would list the variants
    // twice.
    for (core::Object* v : props.variantes) d.esqueletos.push_back(v);
    d.camaramap = props.camaramap;
    d.PuntoMuni = props.punto_muni;
    d.PuntoTrofeo = props.punto_trofeo;
}

}  // namespace aranea::scenes::local
