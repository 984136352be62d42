#include "soldier/soldier_base.h"

#include <cmath>

#include "match/director_base.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "soldier/grenade_base.h"

namespace aranea::soldier {

namespace {

// An unset reference gives nullptr just as a missing component does, so callers need a single
// test.
template <class T>
T* comp(const core::Ref<core::Object>& o) {
    return o ? o->get<T>() : nullptr;
}

void set_renderer(const core::Ref<core::Object>& o, bool on) {
    if (auto* r = comp<render::MeshRenderer>(o)) r->set_enabled(on);
}

void set_collider(const core::Ref<core::Object>& o, bool on) {
    if (o)
        for (auto* c : o->get_all<physics::Collider>()) c->set_enabled(on);
}

void set_active(const core::Ref<core::Object>& o, bool on) {
    if (o) o->set_active(on);
}

// Effects move to where they happen; as children they would ride along with the soldier.
void detach(const core::Ref<core::Object>& o) {
    if (o && o->transform().parent()) o->transform().set_parent(nullptr, true);
}

// Particle effects burst when shown.
void burst(const core::Ref<core::Object>& o, int n) {
    if (auto* p = comp<render::ParticleSystem>(o)) {
        p->stop(true);
        p->emit(n);
        p->play();
    }
}

// q and -q are the same rotation, so b is flipped when the dot product is negative to turn the
// short way round. The mix is shorter than unit length (about 0.92 halfway between rotations 90
// degrees apart), hence the normalise.
glm::quat nlerp(glm::quat a, glm::quat b, float t) {
    if (glm::dot(a, b) < 0) b = -b;
    glm::quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return glm::normalize(q);
}

}  // namespace

bool is_spider(const std::string& n) {
    // The length is tested first, so n[6] is in range. "Spider3" passes; "Spider7", "Spider12" and
    // "spider1" do not.
    return n.size() == 7 && n.compare(0, 6, "Spider") == 0 && n[6] >= '1' && n[6] <= '6';
}

SoldierBase::SoldierBase() = default;

// Climbs from o through its parents until it meets this soldier or runs out. Parts that start has
// detached, such as the grenade, are no longer below the soldier and do not count as its own.
bool SoldierBase::is_own(const core::Object& o) const {
    for (const core::Transform* t = &o.transform(); t; t = t->parent())
        if (&t->object() == &object()) return true;
    return false;
}

// The part references must be set before this runs, because the handles are fetched here once. It
// also resets state, including puntos, so a value put there earlier is replaced by 50.
void SoldierBase::awake() {
    sonido = object().get<audio::AudioSource>();
    sonidoD = comp<audio::AudioSource>(SonidoDisparo);
    sonidoAvi = comp<audio::AudioSource>(SonidoAviso);
    sonidoAra1 = comp<audio::AudioSource>(SonidoArana1);
    sonidoAra2 = comp<audio::AudioSource>(SonidoArana2);
    anim2 = comp<anim::ClipPlayer>(soldado2);
    animcamina = comp<anim::ClipPlayer>(CubeCamina);
    mcanon = comp<render::MeshRenderer>(canon);
    character = object().get<physics::CharacterController>();

    granada = 0;
    distancia = 0;
    cuentacamina = 0;
    swmira = swsangre = swchispa = false;
    tmp_sangre = tmp_curaarana = tiempochispa = 0;
    num_dispa = 0;
    puntos = 50;
    comenzar = true;
    sw1 = false;
    lastStep = transform().position();
    // The target yaw starts at the present yaw; from 0 the first PlayerRotation would swing the
    // soldier round.
    Value = transform().euler_angles().y;

    set_active(sangredisparo, false);
    set_active(explosion, false);
    // The grenade object stays active and loses only its renderer and colliders, while the effect
    // objects are switched off whole.
    set_renderer(Mygranada, false);
    set_collider(Mygranada, false);
    set_active(Explo_granada, false);
    set_renderer(p_mira, false);
    if (mcanon) mcanon->set_enabled(false);
}

void SoldierBase::start() {
    // Not in awake: the hierarchy must not change while it is being activated.
    detach(Mygranada);
    detach(Explo_granada);
    detach(sangredisparo);
    detach(explosion);
}

GrenadeBase* SoldierBase::grenade() const { return comp<GrenadeBase>(Mygranada); }

void SoldierBase::PlayerRotation(float h, float v) {
    const float step = world().time().fixed_delta();
    Value += RotSpeed * h * RotFric;
    Quaternion_Rotate_F = transform().rotation();
    Quaternion_Rotate_T = glm::angleAxis(glm::radians(Value), glm::vec3(0, 1, 0));
    transform().set_rotation(
        nlerp(Quaternion_Rotate_F, Quaternion_Rotate_T, glm::clamp(step * RotSmoothness, 0.0f, 1.0f)));
    rotation = glm::clamp(rotation + v * SoldierTunables::pitch_gain, -SoldierTunables::pitch_limit,
                          SoldierTunables::pitch_limit);
    pose_pitch();
}

void SoldierBase::pose_pitch() {
    if (!cameraPivot) return;
    core::Transform& p = cameraPivot->transform();
    p.set_local_euler_angles(glm::vec3(-rotation, p.local_euler_angles().y, 0));
}

// Each axis is cut on its own and not rescaled, so 0.01 passes as 0.01. The exact zero matters:
// animation_step compares with 0 to tell standing from walking.
void SoldierBase::read_stick(float x, float y) {
    const float dz = SoldierTunables::stick_dead_zone;
    horizontal = (x > -dz && x < dz) ? 0.0f : x;
    vertical = (y > -dz && y < dz) ? 0.0f : y;
}

void SoldierBase::move_step(float dt) {
    glm::vec3 g(0.0f, -9.81f, 0.0f);
    if (auto* phys = physics::PhysicsWorld::of(world())) g = phys->gravity();
    const core::Transform& t = transform();
    // Gravity acts as a steady speed here, not one that builds up: at -9.81 and a 0.02 s step the
    // displacement is -9.81 × 0.02 × 2.5, about -0.49 m, on every step.
    glm::vec3 d = (t.forward() * -vertical + t.right() * -horizontal + g) * dt * SoldierTunables::move_gain;
    if (physics::CharacterController* c = character.get()) c->move(d);
    else transform().translate(d, true);
}

// The clock runs only while one or two hits are counted, and the second hit does not restart it.
// With hits at 0 s and 7 s, one at 9 s comes too late for the series and starts a new one as hit
// 1.
void SoldierBase::series_expiry(float dt) {
    if (num_dispa == 1 || num_dispa == 2) {
        tmp_curaarana += dt;
        if (tmp_curaarana > SoldierTunables::series_window) {
            num_dispa = 0;
            tmp_curaarana = 0;
        }
    } else {
        tmp_curaarana = 0;
    }
}

void SoldierBase::animation_step() {
    anim::ClipPlayer* a = anim2.get();
    if (horizontal == 0 && vertical == 0) {
        // The idle clip waits for these clips to finish. Lanza_Granada watches "granadalocal" and
        // treats its end before the release point as a cut throw, so idling over it would cancel
        // the grenade.
        bool busy = a && (a->is_playing("dispararlocal") || a->is_playing("ponermira") ||
                          a->is_playing("quitarmira") || a->is_playing("granadalocal"));
        if (!busy) {
            cuentacamina = 0;
            if (a) a->play("paradolocal");
        }
    }
    if (vertical != 0) {
        // Telescopi is a toggle, so the test on swmira makes this a switch-off only: walking
        // forward or back lowers the sight.
        if (swmira) Telescopi();
        caminar();
    }
}

void SoldierBase::effect_timers(float dt) {
    if (swchispa) {
        tiempochispa += dt;
        if (tiempochispa > SoldierTunables::flash_time) {
            if (mcanon) mcanon->set_enabled(false);
            swchispa = false;
            tiempochispa = 0;
        }
    }
    // Blood and sparks share one clock, and a new hit does not reset it: an effect shown 0.15 s
    // into a running one goes out with it at just over 0.2 s.
    if (swsangre) {
        tmp_sangre += dt;
        if (tmp_sangre > SoldierTunables::effect_time) {
            set_active(sangredisparo, false);
            set_active(explosion, false);
            swsangre = false;
            tmp_sangre = 0;
        }
    }
}

// swmira does more than record the view: while it is set, own shots start from punto_mira and no
// muzzle flash is shown. The flash is switched off in both directions, so none that is still lit
// carries over.
void SoldierBase::Telescopi() {
    anim::ClipPlayer* a = anim2.get();
    if (!swmira) {
        if (a) a->play("ponermira");
        set_active(cuerpo, false);
        set_active(arma, false);
        if (mcanon) mcanon->set_enabled(false);
        set_renderer(p_mira, true);
        swmira = true;
    } else {
        set_renderer(p_mira, false);
        if (mcanon) mcanon->set_enabled(false);
        set_active(cuerpo, true);
        set_active(arma, true);
        if (a) a->play("quitarmira");
        swmira = false;
    }
}

void SoldierBase::caminar() {
    const float dt = world().time().fixed_delta();
    cuentacamina += dt;
    if (anim::ClipPlayer* w = animcamina.get()) {
        if (cuentacamina < SoldierTunables::sway_half) {
            w->play("c_derecha");
        } else {
            w->play("c_izquierda");
            if (cuentacamina > SoldierTunables::sway_full) cuentacamina = 0;
        }
    } else if (cuentacamina > SoldierTunables::sway_full) {
        cuentacamina = 0;
    }
    const glm::vec3 pos = transform().position();
    if (glm::distance(lastStep, pos) >= stepLength && world().time().time() > stepTime) {
        swpasos = !swpasos;
        int n = int(m_pazos.size()) < 7 ? int(m_pazos.size()) : 7;
        int index = world().presentation_random().range(0, 7);
        if (index < n && m_pazos[index]) {
            stepInterval = m_pazos[index]->length() + 0.1f;
            if (audio::AudioSource* s = sonido.get()) {
                s->set_clip(m_pazos[index]);
                s->play();
            }
        }
        lastStep = pos;
        stepTime = world().time().time() + stepInterval;
    }
}

void SoldierBase::Fuego() { fire(true); }

void SoldierBase::fire(bool own) {
    ++shots_;
    core::Object* aim = (swmira && own) ? punto_mira.get() : Puntodisparo.get();
    if (!aim) aim = &object();
    auto* phys = physics::PhysicsWorld::of(world());
    if (phys) {
        phys->sync_transforms();
        const auto mask = physics::all_layers_except(SoldierTunables::ray_ignored_layer);
        const glm::vec3 muzzle = aim->transform().position();
        // The muzzle pokes out of the body: against a thin wall it already lies in or beyond it,
        // so the stretch from the eye to the muzzle is checked first.
        std::optional<physics::RayHit> hit;
        if (cameraPivot) {
            const glm::vec3 eye = cameraPivot->transform().position();
            const float reach = glm::distance(eye, muzzle);
            if (reach > 1e-4f)
                for (auto& h : phys->raycast_all(eye, (muzzle - eye) / reach, reach, mask))
                    if (h.object && !is_own(*h.object)) {
                        hit = h;
                        break;
                    }
        }
        if (!hit) hit = phys->raycast(muzzle, aim->transform().forward(), distanciray, mask);
        if (hit && hit->object) {
            core::Object* obj = hit->object;
            if (is_spider(obj->name())) {
                enemi = obj;
                if (sangredisparo) {
                    sangredisparo->transform().set_position(hit->point);
                    sangredisparo->set_active(true);
                    burst(sangredisparo, 24);
                }
                swsangre = true;
                if (own && enemi) {
                    num_dispa += 1;
                    give_count(*enemi, num_dispa);
                    if (match::DirectorBase* d = director()) d->marca_impacto(num_dispa > 2);
                    if (num_dispa > 2) {
                        if (match::DirectorBase* d = director()) d->Puntuacion(puntos);
                        tmp_curaarana = 0;
                        num_dispa = 0;
                    }
                }
            } else if (hit->distance > distancia && shows_sparks(*obj)) {
                if (explosion) {
                    explosion->transform().set_position(hit->point);
                    explosion->set_active(true);
                    burst(explosion, 16);
                }
                swsangre = true;
                if (own && obj->compare_tag("Candado1")) padlock_shot(1);
                if (own && obj->compare_tag("Candado2")) padlock_shot(2);
            }
        }
    }
    if (!swmira) {
        if (mcanon) mcanon->set_enabled(true);
        swchispa = true;
    }
    if (own) {
        if (audio::AudioSource* s = sonidoD.get()) {
            s->set_clip(soundDisparo);
            s->set_volume(1);
            s->play();
        }
        if (anim::ClipPlayer* a = anim2.get()) a->play("dispararlocal");
    } else if (anim::ClipPlayer* a = anim2.get()) {
        a->play("disparar");
    }
}

void SoldierBase::arana_aviso() {
    // The spiders ask for this on every step within warning range; the test lets the clip play
    // through instead of restarting.
    if (audio::AudioSource* s = sonidoAvi.get(); s && !s->is_playing()) s->play();
}

static void attack_sound(const core::Ref<audio::AudioSource>& src,
                         const std::vector<std::shared_ptr<audio::AudioClip>>& clips, core::Random& rnd) {
    audio::AudioSource* s = src.get();
    if (!s || s->is_playing()) return;
    int r = rnd.range(0, 13);
    // A slot past the end of the list or without a clip leaves the source's current clip in place,
    // and that one plays.
    if (r < int(clips.size()) && clips[r]) s->set_clip(clips[r]);
    s->play();
}

void SoldierBase::arana_ataca1() { attack_sound(sonidoAra1, sonidoarana, world().presentation_random()); }
void SoldierBase::arana_ataca2() { attack_sound(sonidoAra2, sonidoarana, world().presentation_random()); }

// The spread is a square, not a circle: a marker at x 10, z 5 gives x from 8 to 12 and z from 3 to
// 7, at the marker's own height. Without a marker the point falls around the soldier.
glm::vec3 SoldierBase::draw_grenade_target() {
    glm::vec3 m = Target ? Target->transform().position() : transform().position();
    auto& rnd = world().random();
    const float s = SoldierTunables::grenade_spread;
    float x = rnd.range(m.x - s, m.x + s);
    float z = rnd.range(m.z - s, m.z + s);
    return glm::vec3(x, m.y, z);
}

core::Sequence SoldierBase::Lanza_Granada() {
    ++throws_;
    if (anim::ClipPlayer* a = anim2.get()) a->play("granadalocal");
    set_collider(Mygranada, false);
    bool released = false;
    while (anim2 && anim2->is_playing("granadalocal")) {
        if (!released && anim2->normalized_time("granadalocal") >= SoldierTunables::grenade_release) {
            released = true;
            ++releases_;
            // The grenade is put in the hand and on_release has its say on the landing point
            // before the flight starts, because the flight solves its arc from both.
            if (Mygranada && ManoGranada) Mygranada->transform().set_position(ManoGranada->transform().position());
            on_release();
            start_sequence(LanzandoGranada());
            sw1 = false;
        }
        co_await core::next_frame();
    }
    // Cut by a shot or the sight before it left the hand: nothing flies, so nothing is spent.
    if (!released) on_throw_cut();
}

// Solves the launch speed for a level throw, v = sqrt(d × gravity / sin 2θ). For d = 20 m at 24
// degrees and 9.8, v is about 16.2, Vx 14.8, Vy 6.6 and the flight 1.35 s.
core::Sequence SoldierBase::LanzandoGranada() {
    set_renderer(Mygranada, true);
    sw1 = false;
    core::Object* g = Mygranada.get();
    if (!g) co_return;
    const float theta = firingAngle * float(M_PI) / 180.0f;
    const float d = glm::distance(g->transform().position(), Target_granada);
    // Keeps the root and the divisions defined. Otherwise the flight time is 0, the loop is
    // skipped and the grenade goes off where it is.
    if (d > 0 && gravity > 0 && std::sin(2 * theta) > 0) {
        const float v = std::sqrt(d / (std::sin(2 * theta) / gravity));
        Vx = v * std::cos(theta);
        Vy = v * std::sin(theta);
        flightDuration = d / Vx;
    } else {
        Vx = Vy = 0;
        flightDuration = 0;
    }
    elapse_time = 0;
    while (elapse_time < flightDuration) {
        // Fetched again after each wait, since the object may have gone in between; the sequence
        // then ends with neither blast nor clean-up.
        g = Mygranada.get();
        if (!g) co_return;
        const float dt = world().time().delta();
        if (glm::distance(g->transform().position(), transform().position()) >
            SoldierTunables::grenade_arm_distance) {
            // Colliders stay off until the grenade is more than 1 m away, so it cannot strike its
            // own thrower on leaving the hand.
            set_collider(Mygranada, true);
            if (GrenadeBase* gb = grenade()) gb->Iniciar(true);
        }
        g->transform().look_at(Target_granada);
        g->transform().translate(glm::vec3(0, (Vy - gravity * elapse_time) * dt, Vx * dt));
        elapse_time += dt;
        // sw1 stays set, so the bonus is added on every further frame: with a bonus of 0.1 and 0.4
        // s left, the flight ends within four frames.
        if (sw1) elapse_time += strike_bonus();
        co_await core::next_frame();
    }
    blast();
    start_sequence(Quitar_granada());
}

void SoldierBase::blast() {
    ++blasts_;
    core::Object* g = Mygranada.get();
    if (!g) return;
    const glm::vec3 at = g->transform().position();
    if (Explo_granada) {
        Explo_granada->transform().set_position(at);
        Explo_granada->set_active(true);
        burst(Explo_granada, 60);
    }
    if (audio::AudioSource* s = sonidoD.get()) {
        s->set_clip(soundBomba);
        s->set_volume(1);
        s->play();
    }
    set_renderer(Mygranada, false);
    // Light, sound and hiding come before this test, so a replayed throw looks and sounds the same
    // but touches nobody.
    if (!blast_counts()) return;
    auto* phys = physics::PhysicsWorld::of(world());
    if (!phys) return;
    phys->sync_transforms();
    for (physics::Collider* c : phys->overlap_sphere(at, SoldierTunables::blast_radius)) {
        core::Object& o = c->object();
        if (o.name() == "Player") {
            if (match::DirectorBase* d = director()) d->heridasSi(SoldierTunables::blast_self_damage);
        } else if (is_spider(o.name())) {
            enemi = &o;
            if (enemi) {
                // Passing 3 kills at once and leaves the shot series in num_dispa as it was.
                give_count(o, 3);
                if (match::DirectorBase* d = director()) d->Puntuacion(puntos);
            }
        }
    }
}

core::Sequence SoldierBase::Quitar_granada() {
    // The wait leaves the explosion on view before it is switched off and the grenade is disarmed
    // for the next throw.
    co_await core::wait_seconds(SoldierTunables::cleanup_delay);
    set_collider(Mygranada, false);
    if (GrenadeBase* gb = grenade()) gb->Iniciar(false);
    set_active(Explo_granada, false);
    on_grenade_cleared();
    sw1 = false;
}

}  // namespace aranea::soldier
