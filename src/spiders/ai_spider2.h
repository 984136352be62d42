// The single-player spider: follows its one soldier inside and out, chases, lunges, strikes
// and bites by difficulty, dies into legs and a blood pool and comes back unseen.
#pragma once
#include <string>

#include "match/actor_links.h"
#include "spiders/spider_base.h"

namespace aranea::match { class NuevaArana1; }

namespace aranea::spiders {

// Difficulty values by level 1..3 (easy, medium, expert); any other level gives zeros.
struct SpiderLevel {
    float speed1 = 0;     // m/s agent speed when far
    float speed2 = 0;     // m/s mid-range speed (superseded in the same step)
    float tmp_herida = 0; // s between bites
};
SpiderLevel spider_level(int nivel);

class AiSpider2 : public core::ComponentOf<AiSpider2, SpiderBase>, public match::SpiderLink {
public:
    // Settings (scene).
    core::Ref<core::Object> player;      // the soldier ("Player")
    core::Ref<core::Object> NuevaArana;  // the director's object

    // Fetched at creation.
    Prey* mplayer = nullptr;
    match::NuevaArana1* mNuevaArana = nullptr;

    // State.
    int nivel = 0;
    float speed1 = 0, speed2 = 0, tmp_herida = 0;
    int sidentrofuera = 0;       // own area: 1 outside, 2 inside, 0 before the first placement
    int dondejugador = 0;        // the soldier's area as last read

    static constexpr float stuck_time = 4.0f;    // s without headway before it comes back elsewhere
    static constexpr float stuck_move = 0.3f;    // m that count as headway
    static constexpr float stuck_range = 3.0f;   // m, nearer the soldier waiting is no stall (crowding)

    // SpiderLink: starts with zone and level of the single-player state; stops for good.
    void inicia_arana() override;
    void detenerarana() override;

    // A spawn point of the soldier's area (dondejugador) that the soldier cannot see; the first
    // such wins. Sets sw_siposi (false: none, result (0, 0, 0)) and, when found, sidentrofuera.
    glm::vec3 busca_posicion();
    // Moves there (agent re-placed), draws a new colour, shows the body, clears the timers.
    void nueva_posicion(const glm::vec3& esta_posi);
    // Seconds without headway toward the soldier so far (a shut door, a jam).
    float stalled() const { return tmp_quieto_; }

    void awake() override;
    void start() override;
    void fixed_update() override;

private:
    void area_following();
    void set_agent_speed();
    void stall_check(float dt);
    // busca_posicion, skipping a candidate where the spider stands (here, when given).
    glm::vec3 busca_posicion_fuera_de(const glm::vec3* here);
    float tmp_quieto_ = 0;
    glm::vec3 pos_quieto_{0.0f};
};

}  // namespace aranea::spiders
