#include "spiders/ai_spider2.h"

#include "frame/estado_juego1.h"
#include "match/nueva_arana1.h"
#include "platform/anim/clip_player.h"
#include "platform/core/event_log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "spiders/prey.h"

namespace aranea::spiders {

SpiderLevel spider_level(int nivel) {
    switch (nivel) {
        case 1: return {2.5f, 1.8f, 0.15f};
        case 2: return {3.5f, 1.9f, 0.12f};
        case 3: return {3.4f, 2.0f, 0.10f};
        default: return {};
    }
}

void AiSpider2::awake() {
    fetch_parts();
    mplayer = prey_of(player.get());
    mNuevaArana = NuevaArana ? NuevaArana->get<match::NuevaArana1>() : nullptr;
    tiempo = 0;
    tipoataque = tipoataque_ant = tipoataque1 = 0;
    nivel = 0;
    tmp_cambiar = 0;
    sw_siposi = swjugadorvisible = swempezar = false;
    tiempofinarana = tiempotipo = 0;
    tiros = 0;
    timer2 = 0;
    swnuevaArana = swfinarana = false;
    set_colour(world().random().range(0, SpiderTunables::colours));
}

void AiSpider2::start() {
    // Runs after awake, when the hierarchy may be changed; awake only fetches the parts.
    detach_parts();
    // The prey may have been built after this spider.
    if (!mplayer) mplayer = prey_of(player.get());
    if (!mNuevaArana && NuevaArana) mNuevaArana = NuevaArana->get<match::NuevaArana1>();
}

void AiSpider2::inicia_arana() {
    if (auto* e1 = frame::EstadoJuego1::estadoJuego1) {
        juego = e1->num_scena;
        nivel = e1->num_nivel;
    }
    SpiderLevel lv = spider_level(nivel);
    // A level outside 1..3 keeps the speeds and bite period already set, instead of taking the
    // zeros of spider_level.
    if (nivel >= 1 && nivel <= 3) {
        speed1 = lv.speed1;
        speed2 = lv.speed2;
        tmp_herida = lv.tmp_herida;
    }
    posiciones(csvFile, juego == 1 ? "1" : "2");
    // The agent starts at the first spawn point the hunt picks (next step), not where the
    // spider waited off the floors before the match.
    if (nav::NavAgent* a = agent.get()) {
        // The agent must not turn the body, because face_toward does that in fixed_update. It
        // stays disabled until nueva_posicion puts the spider on a spawn point.
        a->update_rotation = false;
        a->set_enabled(false);
    }
    if (!mplayer) mplayer = prey_of(player.get());
    if (!mNuevaArana && NuevaArana) mNuevaArana = NuevaArana->get<match::NuevaArana1>();
    swempezar = true;
}

void AiSpider2::detenerarana() {
    swempezar = false;
    if (nav::NavAgent* a = agent.get()) a->set_enabled(false);
}

glm::vec3 AiSpider2::busca_posicion() { return busca_posicion_fuera_de(nullptr); }

// The first two spawn points belong to area 1 and the next two to area 2, so dondejugador 2 tries
// pos_arana[2], then pos_arana[3]. Callers must test sw_siposi before using the result, since (0,
// 0, 0) is also what a failed search returns.
glm::vec3 AiSpider2::busca_posicion_fuera_de(const glm::vec3* here) {
    sw_siposi = false;
    glm::vec3 result(0.0f);
    if (dondejugador != 1 && dondejugador != 2) return result;
    const int first = dondejugador == 1 ? 0 : 2;
    core::Object* soldier = player.get();
    // Another spider that blocks the line also makes the point count as seen; a wall or other
    // object in between leaves it unseen.
    static const std::vector<std::string_view> seen_names{
        "playe", "Player", "Spider1", "Spider2", "Spider3", "Spider4", "Spider5", "Spider6"};
    for (int k = first; k < first + 2; ++k) {
        const glm::vec3 cand = pos_arana[k];
        if (here && glm::distance(cand, *here) < SpiderTunables::bite_range) continue;
        // Cleared for each candidate: a point beyond sight_range, or a hunt without a soldier,
        // skips the line test and counts as unseen.
        swjugadorvisible = false;
        if (soldier && glm::distance(soldier->transform().position(), cand) < SpiderTunables::sight_range)
            swjugadorvisible = line_meets(cand, soldier, seen_names);
        if (!swjugadorvisible) {
            result = cand;
            sw_siposi = true;
            // Recording the area here ends the mismatch that area_following looks for.
            sidentrofuera = dondejugador == 1 ? 1 : 2;
            break;
        }
    }
    return result;
}

void AiSpider2::nueva_posicion(const glm::vec3& esta_posi) {
    nav::NavAgent* a = agent.get();
    // The agent is off while the transform jumps and comes on again at the new point, so it does
    // not work against the move. Death also disabled the collider, and that is restored by
    // fixed_update, not here.
    if (a) a->set_enabled(false);
    transform().set_position(esta_posi);
    if (a) a->set_enabled(true);
    set_colour(world().random().range(0, SpiderTunables::colours));
    set_body_shown(true);
    tiempo = 0;
    tipoataque1 = 0;
    tiempotipo = 0;
    tiros = 0;
    timer2 = 0;
    swfinarana = false;
    tiempofinarana = 0;
}

void AiSpider2::area_following() {
    if (mNuevaArana) dondejugador = mNuevaArana->donde_esta();
    // sidentrofuera starts at 0, so the first step with a known area places the spider. If both
    // points are in view nothing changes and the next step tries again.
    if ((dondejugador == 1 || dondejugador == 2) && dondejugador != sidentrofuera) {
        glm::vec3 p = busca_posicion();
        if (sw_siposi) {
            set_body_shown(false);
            nueva_posicion(p);
        }
    }
}

void AiSpider2::stall_check(float dt) {
    // Waiting behind a shut door or in a jam for good is no hunt: after a while without headway
    // the spider comes back, unseen, at another spawn point of the soldier's side.
    const glm::vec3 here = transform().position();
    // Headway is the straight distance from the last anchor, not the path walked: circling within
    // 0.3 m still counts as a stall. Moving farther than that, coming near the soldier or being
    // dead sets a new anchor and restarts the 4 s.
    if (swnuevaArana || distance <= stuck_range || !agent.get() || !agent->enabled() ||
        glm::distance(here, pos_quieto_) > stuck_move) {
        tmp_quieto_ = 0;
        pos_quieto_ = here;
        return;
    }
    tmp_quieto_ += dt;
    if (tmp_quieto_ <= stuck_time) return;
    // Cleared before the search, so a failed search waits another full stuck_time instead of
    // casting lines on each step.
    tmp_quieto_ = 0;
    glm::vec3 p = busca_posicion_fuera_de(&here);
    if (!sw_siposi) return;
    set_body_shown(false);
    nueva_posicion(p);
    pos_quieto_ = transform().position();
}

// A playing jump takes precedence over the distance bands, which run from far to contact.
void AiSpider2::set_agent_speed() {
    nav::NavAgent* a = agent.get();
    if (!a) return;
    anim::ClipPlayer* clips = animacion.get();
    const bool ataca = clips && clips->is_playing("ataca");
    const bool ataca1 = clips && clips->is_playing("ataca1");
    if (ataca && ataca1) a->set_speed(0);
    else if (clips && clips->is_playing("jump")) a->set_speed(SpiderTunables::jump_speed);
    else if (distance > SpiderTunables::far_range) a->set_speed(speed1);
    else if (distance > distancia1) a->set_speed(SpiderTunables::near_speed);
    else a->set_speed(SpiderTunables::contact_speed);
}

void AiSpider2::fixed_update() {
    if (!swempezar) return;
    const float dt = world().time().delta();
    if (physics::RigidBody* b = rb.get()) b->set_velocity(glm::vec3(0.0f));

    area_following();

    core::Object* soldier = player.get();
    const glm::vec3 target = soldier ? soldier->transform().position() : transform().position();
    tmp_cambiar += dt;
    if (tmp_cambiar > SpiderTunables::destination_period) {
        if (nav::NavAgent* a = agent.get(); a && soldier) a->set_destination(approach_point(target));
        tmp_cambiar = 0;
    }

    if (soldier) {
        nav::NavAgent* a = agent.get();
        glm::vec3 aim = (distance > SpiderTunables::far_range && a) ? a->steering_target() : target;
        face_toward(aim, dt);
    }

    if (swnuevaArana) {
        glm::vec3 p = busca_posicion();
        if (sw_siposi) {
            nueva_posicion(p);
            if (physics::Collider* c = CoArana.get()) c->set_enabled(true);
            if (nav::NavAgent* a = agent.get()) a->set_enabled(true);
            swnuevaArana = false;
        }
    }

    stall_check(dt);
    set_agent_speed();
    death_check(dt);

    if (soldier)
        distance = reach_distance(target, transform().position(),
                                  SpiderTunables::prey_pivot_height * soldier->transform().lossy_scale().y);

    if (distance < SpiderTunables::warn_range && mNuevaArana) mNuevaArana->dist_aviso();
    if (distance > SpiderTunables::warn_sound_min && distance < SpiderTunables::warn_range && mplayer)
        mplayer->arana_aviso();
    if (!approach(dt)) return;

    contact_attack(dt, mplayer);
    timer2 += dt;
    if (timer2 > tmp_herida) {
        if (mNuevaArana) mNuevaArana->marca_mordisco(transform().position());
        if (mNuevaArana) mNuevaArana->heridasSi(SpiderTunables::bite);
        timer2 = 0;
    }
}

}  // namespace aranea::spiders
