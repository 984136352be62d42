#include "soldier/car_controler_single.h"

#include <cmath>

#include "match/nueva_arana.h"
#include "platform/anim/clip_player.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/render/camera.h"
#include "spiders/ai_spider1.h"
#include "world/director_link.h"

namespace aranea::soldier {

std::string capsule_name(const std::string& t) {
    if (t == "Jugador1") return "juga1";
    if (t == "Jugador2") return "juga2";
    if (t == "Jugador3") return "juga3";
    return {};
}

void CarControlerSingle::awake() {
    SoldierBase::awake();
    // Buffered calls for this view may arrive in the very poll that made the copy.
    if (sesion && vista) {
        // The session is given this object's address, and the writer below captures it too, so
        // on_destroy has to clear both.
        sesion->vista(vista, this);
        if (propio) sesion->escritor(vista, [this](net::StreamWriter& w) { escribir(w); });
    }
}

void CarControlerSingle::start() {
    SoldierBase::start();
    if (!nuevaarana && NuevaArana) nuevaarana = NuevaArana->get<match::Nueva_Arana>();
    if (propio) {
        A_dentrofuera(1);
    } else {
        // Another player's copy: its body shows, its camera and lamp stay off here.
        if (camara)
            for (auto* c : camara->get_all<render::Camera>()) c->set_enabled(false);
        if (laluz) laluz->set_active(false);
        if (Cabeza) Cabeza->set_active(true);
    }
    // Until a first record arrives the target is the starting pose, and with both packet times at
    // 0 remote_step leaves the copy where it stands.
    trueLoc = transform().position();
    trueRot = transform().rotation();
}

// Replaces the pointer and the writer handed over in awake with null, since a later call through
// either would reach a destroyed object.
void CarControlerSingle::on_destroy() {
    if (sesion && vista) {
        sesion->vista(vista, nullptr);
        if (propio) sesion->escritor(vista, nullptr);
    }
}

match::DirectorBase* CarControlerSingle::director() const { return nuevaarana; }

void CarControlerSingle::Granada() {
    Target_granada = draw_grenade_target();
    lanzar = 1;
}

// Clearing comenzar makes owner_step return at once, while fixed_update still counts a running
// reaction down.
void CarControlerSingle::pararsoldado() {
    if (nuevaarana) nuevaarana->heridasNo();
    comenzar = false;
}

void CarControlerSingle::heridasSi(float damage) {
    swReaccion = true;
    // A new bite restarts the count, so the reaction ends reaction_time after the last bite, not
    // the first.
    tiempopanelsangre = 0;
    if (nuevaarana) nuevaarana->heridasSi(damage);
}

// The local value is set first, so it holds even without a session; copies that are not the
// owner's never send.
void CarControlerSingle::A_dentrofuera(int d) {
    e_donde = d;
    if (propio && sesion && vista)
        (void)sesion->llamar_objeto(vista, "RPC_jugador_d", net::Target::AllBuffered, {std::int32_t(e_donde)});
}

void CarControlerSingle::al_llamar(const multiplayer::Llamada& c) {
    if (c.method == "RPC_jugador_d") {
        int e = multiplayer::arg_int(c.args, 0, 1);
        // A value other than 1 or 2 from a peer leaves the area as it was.
        if (e == 1 || e == 2) e_donde = e;
    }
}

void CarControlerSingle::padlock_shot(int which) {
    if (!nuevaarana) return;
    if (which == 1) nuevaarana->Candado1_rotopri();
    else nuevaarana->Candado2_rotopri();
}

void CarControlerSingle::give_count(core::Object& spider, int count) {
    if (auto* s = spider.get<spiders::AiSpider1>()) s->tiros_recibidos(count);
}

bool CarControlerSingle::shows_sparks(const core::Object& o) const {
    const std::string& n = o.name();
    return n != "juga1" && n != "juga2" && n != "juga3" && n != "Jugador1" && n != "Jugador2" && n != "Jugador3";
}

void CarControlerSingle::escribir(net::StreamWriter& w) {
    const glm::quat q = transform().rotation();
    float roll = glm::degrees(glm::roll(q));
    if (roll < 0) roll += 360;
    w.write(transform().position());
    w.write(q);
    w.write(roll - lastRot);
    lastRot = roll;
    w.write(horizontalRot);
    w.write(horizontal);
    w.write(vertical);
    w.write(disparo);
    w.write(granada);
    w.write(swReaccion);
    w.write(Target_granada);
    w.write(rotation);
}

void CarControlerSingle::leer(net::StreamReader& r, double send_time) {
    const glm::vec3 loc = r.read_vec3();
    const glm::quat rot = r.read_quat();
    const float ang = r.read_float();
    const float hr = r.read_float();
    const float h = r.read_float();
    const float v = r.read_float();
    const int shot = r.read_int();
    const int thrown = r.read_int();
    const bool reaction = r.read_bool();
    const glm::vec3 target = r.read_vec3();
    // The pitch came last into the record: one without it looks level.
    const float pitch = r.at_end() ? 0.0f : r.read_float();
    // A malformed record from a peer moves nothing; a fallen copy lies where it fell.
    if (r.failed() || !std::isfinite(loc.x) || !std::isfinite(loc.y) || !std::isfinite(loc.z) || caido_) return;
    truePitch = std::isfinite(pitch) ? std::clamp(pitch, -SoldierTunables::pitch_limit, SoldierTunables::pitch_limit) : 0.0f;
    trueLoc = loc;
    trueRot = glm::normalize(rot);
    trueAngularSpeed = std::isfinite(ang) ? ang : 0.0f;
    transform().set_position(trueLoc);
    transform().set_rotation(trueRot);
    lastPacketTime = currentPacketTime;
    currentPacketTime = send_time;
    currentTime = 0;
    horizontalRot = hr;
    horizontal = h;
    vertical = v;
    // Two presses between records replay as one, as a record rate's worth of shots always did.
    if (shot != disparos_vistos) disparorecibido = 1;
    if (thrown != granadas_vistas) granadarecibida = 1;
    disparos_vistos = shot;
    granadas_vistas = thrown;
    swReaccion = reaction;
    Target_granada1 = target;
    if (swReaccion) tiempopanelsangre = 0;
}

void CarControlerSingle::fixed_update() {
    const float dt = world().time().fixed_delta();
    if (caido_) {
        fallen_step(dt);
        return;
    }
    if (propio) owner_step(dt);
    else remote_step(dt);
    if (swReaccion) {
        tiempopanelsangre += dt;
        if (tiempopanelsangre > reaction_time) swReaccion = false;
    }
}

void CarControlerSingle::owner_step(float dt) {
    if (!comenzar) return;
    glm::vec2 look(0.0f), stick(0.0f);
    if (auto* in = world().system<input::InputSystem>()) {
        look = in->axis("Touchpad");
        stick = in->axis("Joystick");
    }
    const float dz = SoldierTunables::look_dead_zone;
    horizontalRot = (look.x > -dz && look.x < dz) ? 0.0f : look.x;
    PlayerRotation(look.x, look.y);
    read_stick(stick.x, stick.y);
    move_step(dt);
    series_expiry(dt);
    if (disparo1 == 1) {
        Fuego();
        disparo1 = 0;
    }
    if (lanzar == 1 && horizontal == 0 && vertical == 0 && !swmira) {
        ++granada;
        start_sequence(Lanza_Granada());
    }
    lanzar = 0;
    animation_step();
    effect_timers(dt);
}

void CarControlerSingle::remote_step(float dt) {
    currentTime += dt;
    const double interval = currentPacketTime - lastPacketTime;
    double f = interval > 0 ? currentTime / interval : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    const glm::vec3 p = transform().position();
    transform().set_position(glm::vec3(glm::dvec3(p) + (glm::dvec3(trueLoc) - glm::dvec3(p)) * f));
    const float k = std::clamp(trueAngularSpeed * dt, 0.0f, 1.0f);
    transform().set_rotation(glm::normalize(glm::lerp(transform().rotation(), trueRot, k)));
    rotation += (truePitch - rotation) * (1.0f - std::exp(-pitch_follow * dt));
    pose_pitch();
    anim::ClipPlayer* body = cuerpo_visto ? cuerpo_visto->get<anim::ClipPlayer>() : nullptr;
    if (granadarecibida == 1) {
        granadarecibida = 0;
        ++replayed_throws_;
        Target_granada = Target_granada1;
        start_sequence(Lanza_Granada());
        swgranomine = true;
        if (body) body->play("granada");
    } else if (swgranomine && !(body && body->is_playing("granada"))) {
        swgranomine = false;
    }
    if (!swgranomine) body_clips();
    if (disparorecibido == 1) {
        disparorecibido = 0;
        ++replayed_shots_;
        fire(false);
        if (body) body->play("disparar");
    }
    effect_timers(dt);
}

void CarControlerSingle::body_clips() {
    anim::ClipPlayer* b = cuerpo_visto ? cuerpo_visto->get<anim::ClipPlayer>() : nullptr;
    if (!b) return;
    const bool still = horizontal == 0 && vertical == 0 && horizontalRot == 0;
    const bool reacting = b->is_playing("reaccion1") || b->is_playing("reaccion2");
    if (swReaccion && still && !reacting) {
        b->play(world().presentation_random().range(0, 3) == 1 ? "reaccion1" : "reaccion2");
        return;
    }
    if (still) {
        b->stop("andar");
        b->stop("andaratras");
        if (!reacting && !b->is_playing("disparar") && !b->is_playing("Idle")) b->play("Idle");
        return;
    }
    const char* walk = vertical < 0 ? "andaratras" : "andar";
    if (!b->is_playing(walk)) b->play(walk);
    b->set_speed(walk, 1.5f);
}

void CarControlerSingle::caer(bool ya) {
    if (propio || caido_) return;
    caido_ = true;
    lying_ = 0;
    // Out of the spiders' and the master's side check's look-ups by its mark; renamed, its
    // name is free for the player's next copy and no longer a free soldier's.
    aranea::world::mark_fallen(object());
    object().set_name(object().name() + " caido");
    // Shots, spiders' sight and doors pass through a body on the ground.
    if (Capsula) Capsula->set_active(false);
    horizontal = vertical = horizontalRot = 0;
    swReaccion = false;
    if (anim::ClipPlayer* b = cuerpo_visto ? cuerpo_visto->get<anim::ClipPlayer>() : nullptr) {
        b->stop();
        b->play("caer");
        if (ya) {
            b->set_normalized_time("caer", 1);
            b->sample();
        }
    }
}

void CarControlerSingle::fallen_step(float dt) {
    lying_ += dt;
    effect_timers(dt);
    if (lying_ > lie_time) object().set_active(false);
}

}  // namespace aranea::soldier
