/*
 * Moves a leg through four phases, rise, fall, rest and fade, each with its own flag that hands
 * over to the next. A phase that ends lets the next one begin in the same update, because the
 * blocks are tested in order. iniciar restarts the cycle from the current position and material,
 * so the caller must set both first.
 */
#include "spiders/pata_caida1.h"

#include <algorithm>
#include <cmath>

#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace aranea::spiders {

namespace {

// Turns by at most max_degrees. The absolute dot product treats q and -q as the same rotation, and
// the cap at 1 keeps rounding from giving acos an invalid input. With 90 degrees to go and 4
// allowed, slerp gets 4/90, about 0.044.
glm::quat rotate_towards(const glm::quat& from, const glm::quat& to, float max_degrees) {
    float d = std::min(1.0f, std::abs(glm::dot(from, to)));
    float angle = glm::degrees(2.0f * std::acos(d));
    if (angle <= max_degrees || angle < 1e-4f) return to;
    return glm::slerp(from, to, max_degrees / angle);
}

}  // namespace

void Pata_caida1::awake() {
    alpha = object().get<render::MeshRenderer>();
    if (render::MeshRenderer* r = alpha.get(); r && r->material) {
        altColoraux = r->material->color();
        render::Color hidden = altColoraux;
        hidden.a = 0;
        r->own_material().set_color(hidden);
    }
    altColor = altColoraux;
    altColor.a = 1;
    record_start();
}

void Pata_caida1::record_start() {
    sw1 = true;
    sw2 = swdartiempo = swdesaparecer = false;
    dartiempo = 0;
    posicion = yy = transform().position();
    y_original = yy.y;
    // The peak is relative to the start: from 0.2 m with a draw of 1.0 it is 1.2 m, reached in
    // about 0.2 s at 5 m/s.
    i = world().random().range(LegTunables::rise_min, LegTunables::rise_max);
    y = y_original + i;
}

void Pata_caida1::iniciar() {
    if (render::MeshRenderer* r = alpha.get(); r && r->material) {
        // The leg wears the dying spider's colour: take it from the material just given.
        render::Color c = r->material->color();
        // Alpha is forced to 1, so a material left transparent by an earlier fade still gives a
        // visible leg.
        altColoraux = glm::vec4(c.r, c.g, c.b, 1.0f);
        r->own_material().set_color(altColoraux);
    }
    altColor = altColoraux;
    altColor.a = 1;
    record_start();
}

float Pata_caida1::current_alpha() const {
    if (render::MeshRenderer* r = alpha.get(); r && r->material) return r->material->color().a;
    return altColor.a;
}

void Pata_caida1::tumble(float dt) {
    float r = world().random().range(LegTunables::spin_min, LegTunables::spin_max);
    // The target is drawn anew on each call, which makes the spin irregular; spin_rate * dt limits
    // the turn, 4 degrees for a 0.02 s frame.
    glm::quat target = core::Transform::euler(glm::vec3(r, 0, r));
    transform().set_rotation(rotate_towards(transform().rotation(), target, LegTunables::spin_rate * dt));
}

void Pata_caida1::update() {
    const float dt = world().time().delta();
    if (sw1) {
        if (y > yy.y) {
            yy.y += LegTunables::rise_speed * dt;
            transform().set_position(yy);
            tumble(dt);
        } else {
            sw1 = false;
            sw2 = true;
        }
    }
    if (sw2) {
        if (yy.y > y_original) {
            yy.y -= LegTunables::fall_speed * dt;
            transform().set_position(yy);
            tumble(dt);
        } else {
            // Pitch and roll go to zero on landing, so the leg lies level with a random heading.
            float s = world().random().range(0.0f, LegTunables::heading_max);
            transform().set_rotation(core::Transform::euler(glm::vec3(0, s, 0)));
            sw2 = false;
            swdartiempo = true;
        }
    }
    if (swdartiempo) {
        dartiempo += dt;
        if (dartiempo >= LegTunables::rest_time) {
            swdartiempo = false;
            swdesaparecer = true;
        }
    }
    if (swdesaparecer) {
        // A linear fade: a 0.1 s frame takes 0.02 off the alpha. The last frame may take it
        // slightly below 0, hence the <= test.
        altColor.a -= dt / LegTunables::fade_time;
        if (render::MeshRenderer* r = alpha.get()) r->own_material().set_color(altColor);
        if (altColor.a <= 0) swdesaparecer = false;
    }
}

}  // namespace aranea::spiders
