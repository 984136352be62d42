#include "models/soldier_model.h"

#include <cmath>

#include "models/crosshair.h"
#include "models/items.h"
#include "models/mesh_kit.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/smooth_motion.h"
#include "platform/render/particle_system.h"

namespace aranea::models {

using kit::MeshKit;
using kit::segment;
using kit::trs;
namespace shapes = render::shapes;

namespace {

const render::Color kGun{0.16f, 0.17f, 0.18f, 1};
const render::Color kGunDark{0.08f, 0.08f, 0.09f, 1};
const render::Color kWood{0.36f, 0.22f, 0.12f, 1};
const render::Color kSleeve{0.26f, 0.31f, 0.18f, 1};   // olive drab
const render::Color kGlove{0.12f, 0.1f, 0.08f, 1};
const render::Color kVest{0.2f, 0.24f, 0.14f, 1};
const render::Color kStrap{0.1f, 0.09f, 0.07f, 1};

// Rifle along +z, stock at the back, barrel tip at z = 0.62.
render::MeshPtr rifle_mesh() {
    MeshKit k;
    auto box = shapes::box();
    auto cyl = shapes::cylinder(0.5f, 1.0f, 12);
    // Neighbouring parts overlap along z so that no gaps show: the receiver ends at 0.26 and the
    // handguard starts at 0.24.
    k.add(box, trs({0, 0, 0.05f}, {}, {0.06f, 0.09f, 0.42f}), kGun);                  // receiver
    k.add(box, trs({0, -0.015f, -0.28f}, {-6, 0, 0}, {0.05f, 0.1f, 0.26f}), kWood);    // stock
    k.add(box, trs({0, -0.09f, 0.1f}, {12, 0, 0}, {0.035f, 0.14f, 0.06f}), kGunDark); // magazine
    k.add(box, trs({0, -0.08f, -0.06f}, {-15, 0, 0}, {0.035f, 0.09f, 0.04f}), kWood);  // grip
    k.add(box, trs({0, 0.0f, 0.34f}, {}, {0.07f, 0.07f, 0.2f}), kWood);                // handguard
    k.add(cyl, segment({0, 0.02f, 0.25f}, {0, 0.02f, 0.6f}, 0.022f), kGunDark);        // barrel
    // Starts inside the barrel's end and reaches z 0.63; build_soldier hangs the muzzle flash just
    // ahead of it at 0.66.
    k.add(cyl, segment({0, 0.02f, 0.58f}, {0, 0.02f, 0.63f}, 0.034f), kGunDark);       // muzzle brake
    k.add(cyl, segment({0, 0.085f, -0.02f}, {0, 0.085f, 0.16f}, 0.04f), kGunDark);     // scope
    // Bridges the receiver's top at y 0.045 and the scope's underside at 0.065.
    k.add(box, trs({0, 0.06f, 0.07f}, {}, {0.02f, 0.03f, 0.04f}), kGunDark);            // scope mount
    k.add(box, trs({0, 0.05f, 0.5f}, {}, {0.01f, 0.04f, 0.01f}), kGunDark);             // front sight
    return k.mesh();
}

// Both forearms with gloves, seen from behind the rifle.
render::MeshPtr arms_mesh() {
    MeshKit k;
    auto cap = shapes::capsule(0.5f, 1.0f, 10, 4);
    auto ball = shapes::sphere(0.5f, 10, 8);
    k.add(cap, segment({0.21f, -0.46f, 0.12f}, {0.17f, -0.28f, 0.33f}, 0.1f), kSleeve);   // right forearm
    // The hands are placed for the rifle pose in build_soldier. The grip at z -0.06, scaled by 0.8
    // and moved by 0.4, lands at about 0.35, where this hand is. Moving or rescaling the rifle
    // there means moving the hands here.
    k.add(ball, trs({0.16f, -0.26f, 0.35f}, {}, {0.075f, 0.07f, 0.09f}), kGlove);        // right hand on the grip
    // Ends where the forearm begins, so the arm stays closed at the elbow.
    k.add(cap, segment({0.2f, -0.58f, 0.0f}, {0.21f, -0.46f, 0.12f}, 0.12f), kSleeve);   // right elbow
    k.add(cap, segment({-0.14f, -0.46f, 0.32f}, {0.1f, -0.25f, 0.6f}, 0.1f), kSleeve);   // left forearm
    k.add(ball, trs({0.12f, -0.23f, 0.62f}, {}, {0.08f, 0.065f, 0.09f}), kGlove);        // left hand on the guard
    // Vest collar at the bottom of the view.
    k.add(shapes::box(), trs({0, -0.64f, 0.12f}, {20, 0, 0}, {0.6f, 0.2f, 0.2f}), kVest);
    k.add(shapes::box(), trs({0.12f, -0.6f, 0.19f}, {20, 0, 0}, {0.05f, 0.22f, 0.05f}), kStrap);
    return k.mesh();
}

render::MeshPtr scope_overlay_mesh() {
    // A black ring covering the view outside the scope's circle, with a thin cross.
    auto m = std::make_shared<render::Mesh>();
    const int seg = 48;
    // z has to stay beyond the camera's near plane of 0.05 or the overlay is cut away. At that
    // distance a 60 degree view reaches about 0.064 from the centre, so the opening of 0.034
    // leaves a wide black border and r_out lies far outside the picture.
    const float r_in = 0.034f, r_out = 0.6f, z = 0.11f;
    // Runs to seg inclusive: the last pair repeats the first position and closes the ring, giving
    // 98 vertices.
    for (int i = 0; i <= seg; ++i) {
        float a = 6.2831853f * float(i) / float(seg);
        m->positions.push_back({r_in * std::cos(a), r_in * std::sin(a), z});
        m->positions.push_back({r_out * std::cos(a), r_out * std::sin(a), z});
    }
    for (int i = 0; i < seg; ++i) {
        // Inner vertices are even, outer ones odd. Each step joins pair i to pair i + 1 with two
        // triangles; the last one uses vertices 94 to 97.
        uint32_t a = uint32_t(2 * i), b = a + 1, c = a + 2, d = a + 3;
        m->indices.insert(m->indices.end(), {a, b, c, c, b, d});
    }
    m->recalculate_normals();
    MeshKit k;
    k.add(m, glm::mat4(1.0f), {0, 0, 0, 1});
    auto bar = shapes::box();
    // 0.068 is twice r_in, so the cross just spans the opening. It sits 0.001 nearer than the
    // ring, clear of its plane.
    k.add(bar, trs({0, 0, z - 0.001f}, {}, {0.068f, 0.0008f, 0.0005f}), {0, 0, 0, 1});
    k.add(bar, trs({0, 0, z - 0.001f}, {}, {0.0008f, 0.068f, 0.0005f}), {0, 0, 0, 1});
    return k.mesh();
}

render::MeshPtr crosshair_mesh() {
    // Four short ticks around a gap, light on a dark edge so they read on sky and on walls.
    MeshKit k;
    auto bar = shapes::box();
    const float z = 0.11f, gap = 0.0016f, len = 0.0026f, w = 0.00035f, edge = 0.00022f;
    for (int i = 0; i < 4; ++i) {
        // Steps 0 and 1 give the right and left ticks, 2 and 3 the upper and lower ones.
        const bool across = i < 2;
        const float sgn = i % 2 ? -1.0f : 1.0f;
        // Centre of a tick: 0.0016 + 0.0013 = 0.0029, so it runs from 0.0016 to 0.0042 and leaves
        // the middle free.
        const float c = sgn * (gap + len / 2);
        glm::vec3 at = across ? glm::vec3(c, 0, z) : glm::vec3(0, c, z);
        glm::vec3 size = across ? glm::vec3(len, w, 0.0001f) : glm::vec3(w, len, 0.0001f);
        // The dark edge adds 0.00022 on each side, widening a tick from 0.00035 to 0.00079.
        k.add(bar, trs(at, {}, size + glm::vec3(edge * 2, edge * 2, 0)), {0, 0, 0, 0.55f});
        // Placed slightly nearer to the eye and added after its edge, so that the light bar ends
        // up on top within the blended mesh.
        k.add(bar, trs(at - glm::vec3(0, 0, 0.0002f), {}, size), {0.95f, 0.97f, 0.9f, 0.95f});
    }
    return k.mesh();
}

render::MeshPtr flash_mesh() {
    MeshKit k;
    auto cone = shapes::cone(0.5f, 1.0f, 8);
    // Tipping the cone by 90 degrees about x lays its axis along the barrel. The second one is
    // broad and flat and turned by 45 degrees, which gives the flash an uneven outline.
    k.add(cone, trs({0, 0, 0}, {90, 0, 0}, {0.09f, 0.16f, 0.09f}), {1, 0.85f, 0.4f, 1});
    k.add(cone, trs({0, 0, 0}, {90, 0, 45}, {0.16f, 0.06f, 0.03f}), {1, 0.7f, 0.2f, 1});
    return k.mesh();
}

// Sets up a short burst that does not loop. Speed, size and life are upper values from which the
// ranges follow: speed 5 gives 2 to 5, life 0.25 gives 0.125 to 0.25, and particles shrink to 30 %
// of their size. A positive grav pulls down, a negative one lets them rise. The component is
// returned so that a caller can adjust it.
render::ParticleSystem* effect(core::World& w, core::Object* parent, const std::string& name, render::Color a,
                               render::Color b, float speed, float size, float life, bool additive, float grav) {
    core::Object* o = w.create(name, parent);
    auto* p = o->add<render::ParticleSystem>();
    p->looping = false;
    p->duration = 0.2f;
    p->shape = render::EmitShape::sphere;
    p->shape_size = glm::vec3(0.05f);
    p->speed_min = speed * 0.4f;
    p->speed_max = speed;
    p->size_start = size;
    p->size_end = size * 0.3f;
    p->lifetime_min = life * 0.5f;
    p->lifetime_max = life;
    p->color_start = a;
    p->color_end = b;
    p->additive = additive;
    p->gravity = {0, -grav, 0};
    return p;
}

// Gives a sound its own object and source; no sound is assigned here.
core::Object* sound_holder(core::World& w, core::Object* parent, const std::string& name) {
    core::Object* o = w.create(name, parent);
    o->add<audio::AudioSource>();
    return o;
}

}  // namespace

// Clips for the first-person rig, with times in seconds. A name that matches no branch yields a
// clip that carries the name but has no tracks.
anim::Clip soldier_clip(const std::string& name) {
    anim::Clip c;
    c.name = name;
    c.wrap = anim::WrapMode::once;
    if (name == "paradolocal") {
        c.wrap = anim::WrapMode::loop;
        c.length = 2.0f;
        c.position("", {{0, {0, 0, 0}}, {1.0f, {0, -0.006f, 0.003f}}, {2.0f, {0, 0, 0}}});
    } else if (name == "dispararlocal") {
        c.length = 0.25f;
        // The kick peaks after 0.04 s, 0.06 backwards, and takes the remaining 0.21 s to settle,
        // so it reads as a sharp recoil.
        c.position("", {{0, {0, 0, 0}}, {0.04f, {0, 0.005f, -0.06f}}, {0.25f, {0, 0, 0}}});
        c.rotation_euler("", {{0, {0, 0, 0}}, {0.04f, {-6, 0, 0}}, {0.25f, {0, 0, 0}}});
    } else if (name == "ponermira") {
        c.length = 0.3f;
        // Lifts the rifle to the eye: its base at y -0.19, plus 0.12, plus the scope's 0.085
        // scaled by 0.8, comes to about 0. The end pose is the start of quitarmira; change both
        // together or the rifle jumps when lowered.
        c.position("", {{0, {0, 0, 0}}, {0.3f, {-0.2f, 0.12f, 0.05f}}});
    } else if (name == "quitarmira") {
        c.length = 0.3f;
        c.position("", {{0, {-0.2f, 0.12f, 0.05f}}, {0.3f, {0, 0, 0}}});
    } else if (name == "granadalocal") {
        // Rifle dips, the throwing arm swings through; the grenade leaves at 60 %.
        c.length = 1.0f;
        c.position("", {{0, {0, 0, 0}}, {0.3f, {0.05f, -0.25f, -0.05f}}, {0.6f, {0, -0.15f, 0.1f}},
                        {1.0f, {0, 0, 0}}});
        c.rotation_euler("", {{0, {0, 0, 0}}, {0.3f, {25, 10, 0}}, {0.6f, {-15, -5, 0}}, {1.0f, {0, 0, 0}}});
    } else if (name == "c_derecha") {
        c.length = 0.41f;
        // Ends at x 0.018, where c_izquierda starts, so the step to the other side joins without a
        // jump.
        c.position("", {{0, {0, 0, 0}}, {0.2f, {0.012f, -0.012f, 0}}, {0.41f, {0.018f, 0, 0}}});
    } else if (name == "c_izquierda") {
        c.length = 0.41f;
        c.position("", {{0, {0.018f, 0, 0}}, {0.2f, {0, -0.012f, 0}}, {0.41f, {-0.006f, 0, 0}}});
    }
    return c;
}

anim::Clip soldier_body_clip(const std::string& name) {
    anim::Clip c;
    c.name = name;
    c.wrap = anim::WrapMode::once;
    auto walk = [&](float dir) {
        c.wrap = anim::WrapMode::loop;
        c.length = 0.8f;
        c.rotation_euler("PiernaI", {{0, {28 * dir, 0, 0}}, {0.4f, {-28 * dir, 0, 0}}, {0.8f, {28 * dir, 0, 0}}});
        c.rotation_euler("PiernaD", {{0, {-28 * dir, 0, 0}}, {0.4f, {28 * dir, 0, 0}}, {0.8f, {-28 * dir, 0, 0}}});
        c.position("Torso", {{0, {0, 0, 0}}, {0.2f, {0, 0.03f, 0}}, {0.4f, {0, 0, 0}}, {0.6f, {0, 0.03f, 0}},
                             {0.8f, {0, 0, 0}}});
    };
    if (name == "Idle") {
        c.wrap = anim::WrapMode::loop;
        c.length = 2.4f;
        c.position("Torso", {{0, {0, 0, 0}}, {1.2f, {0, -0.01f, 0}}, {2.4f, {0, 0, 0}}});
        c.rotation_euler("Torso/Cabeza", {{0, {0, 0, 0}}, {0.8f, {0, 12, 0}}, {1.6f, {0, -12, 0}}, {2.4f, {0, 0, 0}}});
    } else if (name == "andar") {
        walk(1);
    } else if (name == "andaratras") {
        walk(-1);
    } else if (name == "disparar") {
        c.length = 0.25f;
        c.rotation_euler("Torso", {{0, {0, 0, 0}}, {0.05f, {-6, 0, 0}}, {0.25f, {0, 0, 0}}});
    } else if (name == "reaccion1" || name == "reaccion2") {
        const float side = name == "reaccion1" ? 1.0f : -1.0f;
        c.length = 0.6f;
        c.rotation_euler("Torso", {{0, {0, 0, 0}}, {0.12f, {-12, 0, 10 * side}}, {0.6f, {0, 0, 0}}});
        c.rotation_euler("Torso/Cabeza", {{0, {0, 0, 0}}, {0.12f, {-20, 15 * side, 0}}, {0.6f, {0, 0, 0}}});
    } else if (name == "granada") {
        c.length = 1.0f;
        c.rotation_euler("Torso", {{0, {0, 0, 0}}, {0.3f, {8, 25, 0}}, {0.6f, {-10, -20, 0}}, {1.0f, {0, 0, 0}}});
    } else if (name == "caer") {
        // Knees give, then the body goes over backwards and lies on its back; held at the end.
        c.wrap = anim::WrapMode::clamp;
        c.length = 0.9f;
        c.rotation_euler("", {{0, {0, 180, 0}}, {0.25f, {-10, 180, 0}}, {0.75f, {-84, 180, 0}}, {0.9f, {-88, 180, 0}}});
        c.position("", {{0, {0, 0, 0}}, {0.25f, {0, -0.2f, 0}}, {0.75f, {0, -0.8f, 0}}, {0.9f, {0, -0.84f, 0}}});
        c.rotation_euler("PiernaI", {{0, {0, 0, 0}}, {0.25f, {35, 0, 0}}, {0.9f, {8, 0, -6}}});
        c.rotation_euler("PiernaD", {{0, {0, 0, 0}}, {0.25f, {30, 0, 0}}, {0.9f, {4, 0, 6}}});
        c.rotation_euler("Torso/Cabeza", {{0, {0, 0, 0}}, {0.9f, {-15, 25, 0}}});
    }
    return c;
}

SoldierBody build_soldier_body(core::World& world, core::Object* parent) {
    SoldierBody b;
    b.root = world.create("soldado_cuerpo", parent);
    // The body faces the soldier's -z like the view.
    b.root->transform().set_local_euler_angles({0, 180, 0});
    auto box = shapes::box();
    auto cap = shapes::capsule(0.5f, 1.0f, 10, 4);
    auto ball = shapes::sphere(0.5f, 14, 10);
    const render::Color skin{0.78f, 0.6f, 0.47f, 1}, boot{0.1f, 0.08f, 0.06f, 1}, helmet{0.22f, 0.27f, 0.16f, 1};

    core::Object* torso = world.create("Torso", b.root);
    MeshKit t;
    t.add(box, trs({0, 0.35f, 0}, {}, {0.46f, 0.62f, 0.26f}), kVest);
    t.add(box, trs({0, 0.05f, 0}, {}, {0.4f, 0.18f, 0.24f}), kStrap);  // belt
    t.add(cap, segment({0.27f, 0.6f, 0}, {0.3f, 0.3f, 0.18f}, 0.13f), kSleeve);
    t.add(cap, segment({0.3f, 0.3f, 0.18f}, {0.12f, 0.3f, 0.42f}, 0.11f), kSleeve);
    t.add(cap, segment({-0.27f, 0.6f, 0}, {-0.22f, 0.32f, 0.2f}, 0.13f), kSleeve);
    t.add(cap, segment({-0.22f, 0.32f, 0.2f}, {0.02f, 0.36f, 0.55f}, 0.11f), kSleeve);
    t.add(ball, trs({0.1f, 0.3f, 0.44f}, {}, glm::vec3(0.09f)), kGlove);
    t.add(ball, trs({0.02f, 0.36f, 0.57f}, {}, glm::vec3(0.09f)), kGlove);
    torso->transform().set_local_position({0, 0.0f, 0});
    torso->add<render::MeshRenderer>(t.mesh(), kit::lit({1, 1, 1, 1}))->cast_shadows = true;
    render::MeshRenderer* held = nullptr;
    kit::part(world, torso, "rifle", {0.06f, 0.36f, 0.45f}, rifle_mesh(), kit::lit({1, 1, 1, 1}), &held);
    held->cast_shadows = true;

    b.Cabeza = world.create("Cabeza", torso);
    b.Cabeza->transform().set_local_position({0, 0.8f, 0});
    MeshKit h;
    h.add(ball, trs({0, 0, 0}, {}, {0.22f, 0.26f, 0.24f}), skin);
    h.add(ball, trs({0, 0.07f, 0}, {}, {0.27f, 0.2f, 0.29f}), helmet);
    h.add(box, trs({0, -0.12f, 0}, {}, {0.08f, 0.1f, 0.08f}), skin);  // neck
    b.Cabeza->add<render::MeshRenderer>(h.mesh(), kit::lit({1, 1, 1, 1}))->cast_shadows = true;

    for (int side = -1; side <= 1; side += 2) {
        core::Object* leg = world.create(side < 0 ? "PiernaI" : "PiernaD", b.root);
        leg->transform().set_local_position({0.12f * float(side), -0.02f, 0});
        MeshKit l;
        l.add(cap, segment({0, 0, 0}, {0, -0.46f, 0.02f}, 0.16f), kSleeve);
        l.add(cap, segment({0, -0.46f, 0.02f}, {0, -0.88f, 0}, 0.13f), kSleeve);
        l.add(box, trs({0, -0.93f, 0.05f}, {}, {0.13f, 0.1f, 0.26f}), boot);
        leg->add<render::MeshRenderer>(l.mesh(), kit::lit({1, 1, 1, 1}))->cast_shadows = true;
    }
    auto* clips = b.root->add<anim::ClipPlayer>();
    for (const char* n : {"Idle", "andar", "andaratras", "disparar", "reaccion1", "reaccion2", "granada", "caer"})
        clips->add_clip(soldier_body_clip(n));
    clips->default_clip = "Idle";
    return b;
}

SoldierModel build_soldier(core::World& world, const std::string& name) {
    SoldierModel s;
    s.root = world.create(name);
    s.root->add<render::SmoothMotion>();   // moves in physics steps: drawn between them
    s.root->add<audio::AudioSource>();  // footsteps

    s.capsule = world.create("playe", s.root);

    s.cameraPivot = world.create("pivote", s.root);
    s.cameraPivot->transform().set_local_position({0, 0.7f, 0});
    s.cameraPivot->transform().set_local_euler_angles({0, 180, 0});

    s.camara = world.create("camara", s.cameraPivot);
    s.camara->set_tag("MainCamera");
    auto* cam = s.camara->add<render::Camera>();
    cam->near_clip = 0.05f;
    cam->far_clip = 400;
    cam->field_of_view = 60;
    cam->background = {0.03f, 0.04f, 0.07f, 1};
    s.camara->add<audio::AudioListener>();

    s.CubeCamina = world.create("CubeCamina", s.cameraPivot);
    auto* sway = s.CubeCamina->add<anim::ClipPlayer>();
    sway->add_clip(soldier_clip("c_derecha"));
    sway->add_clip(soldier_clip("c_izquierda"));

    s.soldado2 = world.create("soldado2", s.CubeCamina);
    auto* fp = s.soldado2->add<anim::ClipPlayer>();
    for (const char* n : {"paradolocal", "dispararlocal", "ponermira", "quitarmira", "granadalocal"})
        fp->add_clip(soldier_clip(n));
    fp->default_clip = "paradolocal";

    s.cuerpo = kit::part(world, s.soldado2, "cuerpo", {0, 0, 0}, arms_mesh(), kit::lit({1, 1, 1, 1}));
    // Held low on the right, pointing a little inward to the centre of the view.
    s.arma = kit::part(world, s.soldado2, "arma", {0.16f, -0.19f, 0.4f}, rifle_mesh(), kit::lit({1, 1, 1, 1}));
    s.arma->transform().set_local_euler_angles({-1, -4, 0});
    s.arma->transform().set_local_scale(glm::vec3(0.8f));
    s.canon = kit::part(world, s.arma, "canon", {0, 0.02f, 0.66f}, flash_mesh(), kit::glow({1, 0.8f, 0.35f, 1}));
    if (auto* l = s.canon->add<render::Light>()) {
        l->type = render::LightType::point;
        l->color = {1, 0.75f, 0.4f, 1};
        l->intensity = 2;
        l->range = 6;
    }
    s.ManoGranada = world.create("ManoGranada", s.soldado2);
    s.ManoGranada->transform().set_local_position({-0.25f, -0.12f, 0.5f});

    {
        // The ring is seen from inside the view, so its faces must not be culled.
        auto ring = kit::flat({0, 0, 0, 1});
        ring->double_sided = true;
        s.p_mira = kit::part(world, s.cameraPivot, "p_mira", {0, 0, 0}, scope_overlay_mesh(), ring);
    }
    {
        auto mat = kit::flat({1, 1, 1, 1});
        mat->double_sided = true;
        mat->blend = render::BlendMode::alpha;
        mat->render_queue = 100;   // over every other see-through thing
        core::Object* cross = kit::part(world, s.cameraPivot, "cruz_mira", {0, 0, 0}, crosshair_mesh(), mat);
        cross->add<Crosshair>()->sight = s.p_mira;
    }
    s.punto_mira = world.create("punto_mira", s.cameraPivot);
    s.punto_mira->transform().set_local_position({0, 0, 0.6f});
    s.Puntodisparo = world.create("Puntodisparo", s.cameraPivot);
    s.Puntodisparo->transform().set_local_position({0, -0.04f, 0.6f});

    // The marker sits on the ground ten metres ahead of the view (the soldier's -z).
    s.Target = world.create("Target", s.root);
    s.Target->transform().set_local_position({0, -1.0f, -10.0f});

    s.laluz = world.create("laluz", s.cameraPivot);
    s.laluz->transform().set_local_position({0.1f, 0.1f, 0.3f});
    auto* lamp = s.laluz->add<render::Light>();
    lamp->type = render::LightType::point;
    lamp->color = {1.0f, 0.93f, 0.8f, 1};
    lamp->intensity = 1.3f;
    lamp->range = 16;

    auto* blood = effect(world, s.root, "sangredisparo", {0.6f, 0.02f, 0.02f, 1}, {0.3f, 0, 0, 0}, 3.5f, 0.09f,
                         0.45f, false, 9.8f);
    blood->essential = true;  // the sign a shot landed, at any quality
    s.sangredisparo = &blood->object();
    s.explosion = &effect(world, s.root, "explosion", {1, 0.9f, 0.5f, 1}, {1, 0.4f, 0.1f, 0}, 5, 0.04f, 0.25f,
                         true, 6)->object();
    auto* blast = effect(world, s.root, "Explo_granada", {1, 0.75f, 0.3f, 1}, {0.25f, 0.22f, 0.2f, 0}, 7, 0.9f,
                         0.9f, true, -1.5f);
    blast->shape_size = glm::vec3(0.4f);
    blast->size_end = 1.6f;
    blast->essential = true;  // where the grenade went off, at any quality
    s.Explo_granada = &blast->object();
    auto* bl = s.Explo_granada->add<render::Light>();
    bl->type = render::LightType::point;
    bl->color = {1, 0.6f, 0.25f, 1};
    bl->intensity = 3;
    bl->range = 12;

    s.Mygranada = build_grenade(world);
    s.Mygranada->transform().set_parent(&s.root->transform(), false);
    s.Mygranada->set_layer(11);

    s.SonidoDisparo = sound_holder(world, s.root, "SonidoDisparo");
    s.SonidoAviso = sound_holder(world, s.root, "SonidoAviso");
    s.SonidoArana1 = sound_holder(world, s.root, "SonidoArana1");
    s.SonidoArana2 = sound_holder(world, s.root, "SonidoArana2");
    return s;
}

}  // namespace aranea::models
