#include "spiders/ai_spider1.h"

#include <cmath>

#include "frame/estado_juego.h"
#include "match/nueva_arana.h"
#include "platform/anim/clip_player.h"
#include "platform/core/event_log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "spiders/prey.h"
#include "world/director_link.h"

namespace aranea::spiders {

namespace {
const char* const kSoldiers[] = {"Player", "Jugador1", "Jugador2", "Jugador3"};

// A soldier still in the match: a fallen copy is marked so, and later put away.
bool in_play(const core::Object& s) { return world::soldier_in_play(s); }

// A soldier by name, unless it lies fallen.
core::Object* standing(core::World& w, const char* name) {
    core::Object* s = w.find(name);
    return s && !world::is_fallen(*s) ? s : nullptr;
}
}

void AiSpider1::awake() {
    fetch_parts();
    tiros = 0;
    timer2 = 0;
    swempezar = false;
    set_colour(world().random().range(0, SpiderTunables::colours));
    // Buffered calls for this view may arrive in the very poll that made the copy.
    if (sesion && vista) {
        sesion->vista(vista, this);
        sesion->escritor(vista, [this](net::StreamWriter& w) { escribir(w); });
    }
}

void AiSpider1::start() {
    detach_parts();
    if (!mNuevaArana && NuevaArana) mNuevaArana = NuevaArana->get<match::Nueva_Arana>();
    if (frame::EstadoJuego::estadoJuego) juego = frame::EstadoJuego::estadoJuego->num_scena;
    // Zone data is loaded before the owner reads pos_arana below.
    if (mNuevaArana) posiciones(mNuevaArana->csvFile, std::to_string(juego));
    trueLoc = transform().position();
    trueRot = transform().rotation();
    t_cambiar = world().random().range(target_min, target_max);
    // Only the owner places the spider: it starts on side 1, at one of the first two points, which
    // belong to that side.
    if (es_propia()) {
        A_dentrofuera(1);
        const int k = world().random().range(0, 2);
        nueva_posicion(pos_arana[k]);
        choose_target();
    }
    swempezar = true;
}

// The session holds this pointer and a writer that captures it; left registered, both would
// outlive the spider.
void AiSpider1::on_destroy() {
    if (sesion && vista) {
        sesion->vista(vista, nullptr);
        sesion->escritor(vista, nullptr);
    }
}

// Asked afresh on each step, so a device that becomes master takes over steering. With no session
// the spider is always steered here.
bool AiSpider1::es_propia() const { return !sesion || sesion->es_master(); }

void AiSpider1::inicia_arana() { swempezar = true; }

void AiSpider1::detenerarana() {
    swempezar = false;
    if (nav::NavAgent* a = agent.get()) a->set_enabled(false);
    // Lets owner_steer switch the agent on again once inicia_arana resumes the spider.
    swnavmesh = false;
}

void AiSpider1::A_dentrofuera(int d) {
    e_donde = d;
    if (es_propia() && sesion && vista)
        (void)sesion->llamar_objeto(vista, "RPC_Arana_d", net::Target::AllBuffered, {std::int32_t(d)});
}

void AiSpider1::tiros_recibidos(int count) {
    tiros = count;
    if (sesion && vista)
        (void)sesion->llamar_objeto(vista, "RPC_tiros", net::Target::AllBuffered, {std::int32_t(count)});
}

void AiSpider1::al_llamar(const multiplayer::Llamada& c) {
    // A missing argument reads as -1, which lies outside the range of each call below, so such a
    // call changes nothing.
    const int v = multiplayer::arg_int(c.args, 0, -1);
    if (c.method == "RPC_tiros" && v >= 1 && v <= 3) tiros = v;
    else if (c.method == "RPC_color" && v >= 0 && v < SpiderTunables::colours) {
        set_colour(v);
        // A new colour means a new life: the body comes back on this copy.
        set_body_shown(true);
        if (physics::Collider* col = CoArana.get()) col->set_enabled(true);
        swnuevaArana = false;
    } else if (c.method == "RPC_Arana_d" && (v == 1 || v == 2)) e_donde = v;
}

void AiSpider1::escribir(net::StreamWriter& w) {
    w.write(transform().position());
    w.write(transform().rotation());
}

void AiSpider1::al_leer(net::StreamReader& r, double send_time) {
    const glm::vec3 p = r.read_vec3();
    const glm::quat q = r.read_quat();
    // A broken or non-finite position is dropped whole, before it can reach the transform or the
    // packet times.
    if (r.failed() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    // A jump of several metres is a relocation: no sliding across the zone.
    if (glm::distance(p, trueLoc) > 5) transform().set_position(p);
    trueLoc = p;
    trueRot = glm::normalize(q);
    // The gap between the last two send times becomes the span over which follow_stream slides,
    // and currentTime restarts with each packet.
    lastPacketTime = currentPacketTime;
    currentPacketTime = send_time;
    currentTime = 0;
}

glm::vec3 AiSpider1::busca_posicion(int donde) {
    sw_siposi = false;
    glm::vec3 result(0.0f);
    if (donde != 1 && donde != 2) return result;
    const int first = donde == 1 ? 0 : 2;
    static const std::vector<std::string_view> seen{"playe", "Player", "juga1", "juga2", "juga3",
                                                    "Jugador1", "Jugador2", "Jugador3", "Spider1",
                                                    "Spider2", "Spider3", "Spider4", "Spider5", "Spider6"};
    for (int k = first; k < first + 2; ++k) {
        const glm::vec3 cand = pos_arana[k];
        bool visto = false;
        for (const char* n : kSoldiers) {
            core::Object* s = standing(world(), n);
            if (s && glm::distance(s->transform().position(), cand) < SpiderTunables::sight_range &&
                line_meets(cand, s, seen))
                visto = true;
        }
        if (!visto) {
            result = cand;
            sw_siposi = true;
        }
    }
    return result;
}

// Starts a new life at p. The agent is off while the transform jumps, trueLoc moves along so the
// jump is not taken for an error to slide back from, and the counters return to 0. The colour call
// also serves as the sign of revival on the other devices.
void AiSpider1::nueva_posicion(const glm::vec3& p) {
    nav::NavAgent* a = agent.get();
    if (a) a->set_enabled(false);
    transform().set_position(p);
    trueLoc = p;
    if (a && es_propia()) a->set_enabled(true);
    const int colo = world().random().range(0, SpiderTunables::colours);
    set_colour(colo);
    set_body_shown(true);
    if (sesion && vista)
        (void)sesion->llamar_objeto(vista, "RPC_color", net::Target::AllBuffered, {std::int32_t(colo)});
    tiempo = 0;
    tipoataque1 = 0;
    tiempotipo = 0;
    tiros = 0;
    timer2 = 0;
}

void AiSpider1::mover(int area) {
    if (swnuevaArana) return;
    glm::vec3 p = busca_posicion(area);
    if (!sw_siposi) return;
    nueva_posicion(p);
    A_dentrofuera(area);
    // Puts the clock past its limit, so the next steering step chooses a soldier for the new side.
    tmp_objetivo = t_cambiar + 1;
}

core::Object* AiSpider1::nearest_soldier(float* dist) const {
    core::Object* best = nullptr;
    float bd = 1e9f;
    for (const char* n : kSoldiers) {
        core::Object* s = standing(world(), n);
        if (!s) continue;
        float d = glm::distance(s->transform().position(), transform().position());
        // This device's own soldier first: on a tie it is the nearest here.
        if (d < bd) {
            bd = d;
            best = s;
        }
    }
    if (dist) *dist = bd;
    return best;
}

core::Object* AiSpider1::jugadorCerca() {
    static const char* const capsules[] = {"playe", "juga1", "juga2", "juga3"};
    std::vector<core::Object*> s_visible, n_visible;
    for (int k = 0; k < 4; ++k) {
        core::Object* s = standing(world(), kSoldiers[k]);
        if (!s) continue;
        const int area = mNuevaArana ? mNuevaArana->area_de(*s) : 1;
        // Soldiers outside go with spiders outside; every other value counts as inside.
        const bool same = e_donde == 1 ? area == 1 : (e_donde == 2 && area != 1);
        if (!same) continue;
        const bool seen = line_meets(transform().position(), s, {capsules[k]});
        (seen ? s_visible : n_visible).push_back(s);
    }
    auto& list = s_visible.empty() ? n_visible : s_visible;
    if (list.empty()) return nullptr;
    return list[world().random().range(0, int(list.size()))];
}

void AiSpider1::choose_target() { jugador_seguir = jugadorCerca(); }

void AiSpider1::owner_steer(float dt) {
    nav::NavAgent* a = agent.get();
    if (!swnavmesh && a) {
        a->update_rotation = false;
        a->set_enabled(true);
        swnavmesh = true;
    }
    tmp_objetivo += dt;
    if (tmp_objetivo > t_cambiar) {
        choose_target();
        tmp_objetivo = 0;
    }
    // Without a soldier of its side to chase the spider waits; the choice is tried each step.
    core::Object* s = jugador_seguir.get();
    if (s && !in_play(*s)) {
        jugador_seguir = nullptr;
        s = nullptr;
    }
    if (!s) {
        tmp_objetivo = t_cambiar + 1;
        return;
    }
    tmp_cambiar += dt;
    if (tmp_cambiar > SpiderTunables::destination_period) {
        if (a && a->enabled()) a->set_destination(approach_point(s->transform().position()));
        tmp_cambiar = 0;
    }
    const float d = glm::distance(s->transform().position(), transform().position());
    face_toward((d > SpiderTunables::far_range && a) ? a->steering_target() : s->transform().position(), dt);
    if (a) {
        anim::ClipPlayer* clips = animacion.get();
        if (clips && clips->is_playing("jump")) a->set_speed(SpiderTunables::jump_speed);
        else if (d > SpiderTunables::far_range) a->set_speed(far_speed);
        else if (d > distancia1) a->set_speed(SpiderTunables::near_speed);
        else a->set_speed(SpiderTunables::contact_speed);
    }
    if (swnuevaArana) {
        glm::vec3 p = busca_posicion(e_donde);
        if (sw_siposi) {
            nueva_posicion(p);
            if (physics::Collider* c = CoArana.get()) c->set_enabled(true);
            if (a) a->set_enabled(true);
            swnuevaArana = false;
        }
    }
}

void AiSpider1::follow_stream(float dt) {
    if (nav::NavAgent* a = agent.get(); a && a->enabled()) a->set_enabled(false);
    swnavmesh = false;
    // Should this device take the spider over, its first owned step picks a prey and sets off.
    tmp_objetivo = t_cambiar + 1;
    tmp_cambiar = SpiderTunables::destination_period + 1;
    currentTime += dt;
    const double interval = currentPacketTime - lastPacketTime;
    const double f = std::clamp(interval > 0 ? currentTime / interval : 0.0, 0.0, 1.0);
    const glm::vec3 p = transform().position();
    transform().set_position(p + (trueLoc - p) * float(f));
    transform().set_rotation(glm::normalize(glm::lerp(transform().rotation(), trueRot, float(f))));
}

void AiSpider1::fixed_update() {
    if (!swempezar) return;
    const float dt = world().time().fixed_delta();
    if (physics::RigidBody* b = rb.get()) b->set_velocity(glm::vec3(0.0f));
    if (es_propia()) owner_steer(dt);
    else follow_stream(dt);
    death_check(dt);
    if (swnuevaArana) return;

    core::Object* near = nearest_soldier(&distance);
    if (!near) return;
    const bool own = near->name() == "Player";
    Prey* prey = own ? prey_of(near) : nullptr;
    if (own && distance < SpiderTunables::warn_range && mNuevaArana) mNuevaArana->dist_aviso();
    if (prey && distance > SpiderTunables::warn_sound_min && distance < SpiderTunables::warn_range)
        prey->arana_aviso();
    if (!approach(dt)) return;
    contact_attack(dt, prey);
    timer2 += dt;
    if (timer2 > bite_period && own) {
        if (mNuevaArana) mNuevaArana->marca_mordisco(transform().position());
        if (mNuevaArana) mNuevaArana->mordisco(SpiderTunables::bite);
        timer2 = 0;
    }
}

}  // namespace aranea::spiders
