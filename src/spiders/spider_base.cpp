#include "spiders/spider_base.h"

#include <cmath>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "match/tables/level_table.h"
#include "platform/anim/clip_player.h"
#include "platform/core/event_log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "spiders/pata_caida1.h"
#include "spiders/prey.h"
#include "spiders/sangre_suelo1.h"

namespace aranea::spiders {

namespace {

// Builds a rotation whose z axis points along f_in, which must not be zero. A nearly vertical
// direction would make the cross product with up vanish, so z then stands in as up. For f = (1, 0,
// 0), r is (0, 0, -1) and uu is (0, 1, 0).
glm::quat look_rotation(const glm::vec3& f_in) {
    glm::vec3 f = glm::normalize(f_in);
    glm::vec3 u(0, 1, 0);
    if (std::abs(glm::dot(f, u)) > 0.9999f) u = glm::vec3(0, 0, 1);
    glm::vec3 r = glm::normalize(glm::cross(u, f));
    glm::vec3 uu = glm::cross(f, r);
    return glm::quat_cast(glm::mat3(r, uu, f));
}

}  // namespace

// Searches depth first, the object's own components before its children, so the nearest match down
// a branch wins.
Prey* prey_of(core::Object* o) {
    if (!o) return nullptr;
    for (auto& c : o->components())
        if (auto* p = dynamic_cast<Prey*>(c.get())) return p;
    for (core::Transform* ch : o->transform().children())
        if (Prey* p = prey_of(&ch->object())) return p;
    return nullptr;
}

bool is_spider_name(std::string_view name) {
    // The length test rejects "Spider10" before the digit is read; "Spider7" fails on the digit.
    return name.size() == 7 && name.substr(0, 6) == "Spider" && name[6] >= '1' && name[6] <= '6';
}

SpiderBase::SpiderBase() = default;

void SpiderBase::awake() { fetch_parts(); }

void SpiderBase::start() { detach_parts(); }

void SpiderBase::fetch_parts() {
    core::Object& me = object();
    rb = me.get<physics::RigidBody>();
    agent = me.get<nav::NavAgent>();
    CoArana = me.get<physics::Collider>();
    animacion = me.get<anim::ClipPlayer>();
    // An empty leg slot leaves its mPata and pPata entries unset, and death_effects skips the same
    // slot.
    for (int k = 0; k < 6; ++k) {
        core::Object* leg = Pata[k].get();
        if (!leg) continue;
        mPata[k] = leg->get<render::MeshRenderer>();
        pPata[k] = leg->get<Pata_caida1>();
    }
    if (core::Object* pool = sangreensuelo.get()) psangreensuelo = pool->get<Sangre_suelo1>();
}

void SpiderBase::detach_parts() {
    // Legs and pool stay in the world where they are put, not on the moving spider. Done at
    // start, not awake: the hierarchy must not change while it is being activated.
    for (auto& leg : Pata)
        if (leg && leg->transform().parent()) leg->transform().set_parent(nullptr, true);
    if (core::Object* pool = sangreensuelo.get(); pool && pool->transform().parent())
        pool->transform().set_parent(nullptr, true);
}

void SpiderBase::posiciones(const std::string& csvText, const std::string& jue) {
    match::SpiderPositions p = match::posiciones(csvText, jue, object().name(), "spider spawn table");
    pos_arana = p.pos_arana;
}

void SpiderBase::set_colour(int colo) {
    // Clamped, so a draw equal to colours becomes the last colour. tipo is kept because
    // death_effects uses it to give the fallen legs the same colour. A list too short for tipo
    // leaves the old materials in place.
    tipo = colo < 0 ? 0 : (colo >= SpiderTunables::colours ? SpiderTunables::colours - 1 : colo);
    if (tipo < int(material.size()))
        for (auto& r : objeto_arana)
            if (r) r->material = material[tipo];
    if (tipo < int(materialPatas.size()))
        for (auto& r : patas_modelo)
            if (r) r->material = materialPatas[tipo];
}

void SpiderBase::set_body_shown(bool on) {
    for (auto& r : objeto_arana)
        if (r) r->set_enabled(on);
    for (auto& r : patas_modelo)
        if (r) r->set_enabled(on);
}

bool SpiderBase::body_shown() const {
    for (auto& r : objeto_arana)
        if (r && r->enabled()) return true;
    return false;
}

void SpiderBase::run(float s) {
    anim::ClipPlayer* a = animacion.get();
    // The speed is applied only when the clip starts, so a run already playing keeps its old speed
    // until another clip interrupts it.
    if (!a || a->is_playing("run")) return;
    a->set_speed("run", s);
    a->play("run");
}

bool SpiderBase::special_moves(float dt) {
    anim::ClipPlayer* a = animacion.get();
    auto& rnd = world().random();
    tiempotipo += dt;
    if (tiempotipo > SpiderTunables::move_period) {
        int f = rnd.range(0, 5);
        tiempotipo = 0;
        // The same draw twice in a row gives no move, and that 0 is then remembered: draws of 3,
        // 3, 3 give 3, 0, 3.
        tipoataque = (f == tipoataque_ant) ? 0 : f;
        tipoataque_ant = tipoataque;
    }
    if (tipoataque == 2) {
        if (a && !a->is_playing("jump")) {
            a->play("jump");
            tipoataque = 0;
            return true;
        }
        return !a;
    }
    if (tipoataque == 3 || tipoataque == 4) {
        int g = rnd.range(0, 1);
        const char* clip = g == 1 ? "ataca1" : "ataca";
        if (a && !a->is_playing(clip)) a->play(clip);
        // The move is used up even if its clip was already playing, so one draw starts at most one
        // strike.
        tipoataque = 0;
    }
    return false;
}

// Returns true only within distancia1, where the caller may attack. In the middle band a jump or
// strike is left to finish before running resumes or another move is drawn.
bool SpiderBase::approach(float dt) {
    if (distance > SpiderTunables::far_range) {
        run(2);
        return false;
    }
    if (distance > distancia1) {
        anim::ClipPlayer* clips = animacion.get();
        if (clips && (clips->is_playing("jump") || clips->is_playing("ataca") || clips->is_playing("ataca1")))
            return false;
        run(distance < distancia2 ? 2.0f : 1.0f);
        special_moves(dt);
        return false;
    }
    return true;
}

void SpiderBase::contact_attack(float dt, Prey* prey) {
    auto& rnd = world().random();
    tiempo += dt;
    if (tiempo > SpiderTunables::contact_period) {
        tipoataque1 = rnd.range(0, 5);
        // The draw picks the clip and holds for a whole contact_period; the clip itself restarts
        // whenever it is no longer playing.
        tiempo = 0;
    }
    const char* clip = (tipoataque1 >= 2 && tipoataque1 <= 4) ? "ataca1" : "ataca";
    anim::ClipPlayer* a = animacion.get();
    if (a && !a->is_playing(clip)) {
        a->play(clip);
        // Drawn once per clip start, so the attack sound goes with the strike. Only a 1 uses the
        // first source. Without a prey the strike is silent.
        int h = rnd.range(0, 2);
        if (prey) {
            if (h == 1) prey->arana_ataca1();
            else prey->arana_ataca2();
        }
    }
}

void SpiderBase::face_toward(const glm::vec3& aim, float dt) {
    glm::vec3 d = aim - transform().position();
    // The spider stands on its feet: it turns about the vertical only (the soldier's centre is
    // a metre above the spider's pivot, which would tip it up at close range).
    d.y = 0;
    // A spider directly above or below its aim has no heading to turn to, and normalizing a zero
    // vector would give an invalid rotation.
    if (glm::dot(d, d) < 1e-12f) return;
    // k is the share of the remaining angle, so the turn slows as it closes in; the clamp stops a
    // long step from overshooting.
    float k = glm::clamp(dt * SpiderTunables::turn_rate, 0.0f, 1.0f);
    transform().set_rotation(glm::slerp(transform().rotation(), look_rotation(d), k));
}

void SpiderBase::death_effects() {
    posmuerta = transform().position();
    if (anim::ClipPlayer* a = animacion.get()) a->stop();
    if (core::Object* pool = sangreensuelo.get()) {
        pool->transform().set_position(glm::vec3(posmuerta.x, transform().position().y, posmuerta.z));
        if (Sangre_suelo1* s = psangreensuelo.get()) s->iniciar();
    }
    for (int k = 0; k < 6; ++k) {
        core::Object* leg = Pata[k].get();
        if (!leg) continue;
        // Position and material must be set before iniciar, which reads its start height and
        // colour from them. The offset's second value runs along world z and does not turn with
        // the spider.
        leg->transform().set_position(posmuerta + glm::vec3(leg_offsets[k].x, 0, leg_offsets[k].y));
        if (render::MeshRenderer* r = mPata[k].get(); r && tipo < int(materialPatas.size()))
            r->material = materialPatas[tipo]->copy();  // each leg fades on its own
        if (Pata_caida1* p = pPata[k].get()) p->iniciar();
    }
}

bool SpiderBase::line_meets(const glm::vec3& from, core::Object* target,
                            const std::vector<std::string_view>& names) const {
    if (!target) return false;
    auto* phys = physics::PhysicsWorld::of(world());
    if (!phys) return false;
    // Only the first thing hit counts, and it is compared by name, so target supplies just the end
    // of the line. No hit gives false, as does a world without physics.
    auto hit = phys->linecast(from, target->transform().position(),
                              physics::all_layers_except(SpiderTunables::sight_ignored_layer));
    if (!hit || !hit->object) return false;
    for (auto n : names)
        if (hit->object->name() == n) return true;
    return false;
}

glm::vec3 SpiderBase::approach_point(const glm::vec3& soldier_pivot) const {
    // All six aiming at one point press into each other and the last ones stay locked behind
    // the ring at a door or stair head; a side each leaves them room to fan out round him.
    const std::string& name = object().name();
    if (!is_spider_name(name)) return soldier_pivot;
    const nav::NavSystem* nav = world().system<nav::NavSystem>();
    const nav::NavMesh* mesh = nav ? nav->mesh() : nullptr;
    if (!mesh) return soldier_pivot;
    const float angle = float(name[6] - '1') * glm::radians(60.0f);
    const glm::vec3 side = soldier_pivot + side_radius * glm::vec3(std::cos(angle), 0, std::sin(angle));
    std::optional<nav::NavRayHit> walk = mesh->raycast(soldier_pivot, side);
    if (!walk) return soldier_pivot;
    return walk->point;
}

float reach_distance(const glm::vec3& soldier_pivot, const glm::vec3& spider, float pivot_height) {
    const glm::vec3 d = soldier_pivot - spider;
    float up = d.y;
    // A soldier slightly off the floor is measured as if standing, so a small hop does not escape
    // a bite. With a pivot height of 1 and a rise of 0.3 within flight_reach, up goes from 1.3 to
    // 1; at 0.75 m sideways the result is 1.25. Higher up the full height counts.
    if (up > pivot_height && up < pivot_height + SpiderTunables::flight_reach) up = pivot_height;
    return std::sqrt(d.x * d.x + d.z * d.z + up * up);
}

void SpiderBase::death_check(float dt) {
    // The third hit starts the delay. Further hits during it do not restart tiempofinarana.
    if (tiros == 3) {
        swfinarana = true;
        tiros = 0;
    }
    if (!swfinarana) return;
    tiempofinarana += dt;
    if (tiempofinarana <= death_delay) return;
    tiempofinarana = 0;
    swfinarana = false;
    death_effects();
    set_body_shown(false);
    // Body, collider and agent all go off, so the dead spider neither blocks nor walks until it is
    // placed again.
    if (physics::Collider* c = CoArana.get()) c->set_enabled(false);
    if (nav::NavAgent* a = agent.get()) a->set_enabled(false);
    swnuevaArana = true;
    ++deaths_;
    core::EventLog::kill(object().name());
}

}  // namespace aranea::spiders
