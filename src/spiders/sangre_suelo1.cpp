/*
 * Runs the pool's wait and fade on two renderers that share one colour. iniciar restores the
 * colour and restarts both the timer and the spreading animation, so one pool serves repeated
 * deaths.
 */
#include "spiders/sangre_suelo1.h"

#include "platform/anim/state_animator.h"
#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace aranea::spiders {

namespace {

void paint(const core::Ref<render::MeshRenderer>& r, const render::Color& c) {
    if (r) r->own_material().set_color(c);
}

}  // namespace

void Sangre_suelo1::awake() {
    alpha = object().get<render::MeshRenderer>();
    if (core::Object* o = rend.get()) alpha1 = o->get<render::MeshRenderer>();
    s_suelo = object().get<anim::StateAnimator>();
    // The first part's material sets the colour for both parts; without one it stays black.
    if (render::MeshRenderer* r = alpha.get(); r && r->material) altColoraux = r->material->color();
    altColor = altColoraux;
    paint(alpha, altColor);
    paint(alpha1, altColor);
    if (anim::StateAnimator* s = s_suelo.get()) s->set_enabled(false);
    // Starts as if started: the waiting phase with full alpha.
    dartiempo = 0;
    altColor.a = 1;
    swdartiempo = true;
    swdesaparecer = false;
}

void Sangre_suelo1::iniciar() {
    // altColoraux is never faded, so painting it undoes the previous fade.
    paint(alpha, altColoraux);
    paint(alpha1, altColoraux);
    dartiempo = 0;
    altColor.a = 1;
    swdartiempo = true;
    swdesaparecer = false;
    if (anim::StateAnimator* s = s_suelo.get()) {
        // The animator must be enabled before play, since awake and the end of each fade turn it
        // off.
        s->set_enabled(true);
        s->play("sangresuelo");
    }
}

void Sangre_suelo1::update() {
    const float dt = world().time().delta();
    if (swdartiempo) {
        dartiempo += dt;
        if (dartiempo >= PoolTunables::wait_time) {
            swdartiempo = false;
            swdesaparecer = true;
        }
    }
    if (swdesaparecer) {
        // The wait block above can start this in the same frame. Alpha falls by 0.2 per second,
        // for both parts together.
        altColor.a -= dt / PoolTunables::fade_time;
        paint(alpha, altColor);
        paint(alpha1, altColor);
        if (altColor.a <= 0) {
            if (anim::StateAnimator* s = s_suelo.get()) s->set_enabled(false);
            swdesaparecer = false;
        }
    }
}

}  // namespace aranea::spiders
