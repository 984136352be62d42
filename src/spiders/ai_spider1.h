// The multiplayer spider, on every copy: the master client's copy steers it toward the nearest
// soldier of its area and brings it back after a death; the other copies follow its stream.
// Every copy measures its nearest soldier and bites only this device's own soldier.
#pragma once
#include <string>

#include "match/actor_links.h"
#include "multiplayer/sesion_red.h"
#include "spiders/spider_base.h"

namespace aranea::match { class Nueva_Arana; }

namespace aranea::spiders {

class AiSpider1 : public core::ComponentOf<AiSpider1, SpiderBase>,
                  public match::SpiderLink, public multiplayer::VistaRed {
public:
    static constexpr float bite_period = 0.1f;       // s between bites of the own soldier
    static constexpr float far_speed = 2.5f;         // m/s beyond the far range
    static constexpr float target_min = 12;          // s, least time between target choices
    static constexpr float target_max = 20;          // s, most time between target choices

    // Settings (set by the director when it makes the copy).
    core::Ref<core::Object> NuevaArana;
    match::Nueva_Arana* mNuevaArana = nullptr;
    multiplayer::SesionRed* sesion = nullptr;
    net::ViewId vista = 0;
    int indice = 1;  // 1..6

    // State.
    core::Ref<core::Object> jugador_seguir;  // the soldier the owner chases
    int e_donde = 1;
    float tmp_objetivo = 0, t_cambiar = target_min;
    bool swnavmesh = false;
    glm::vec3 trueLoc{0.0f};
    glm::quat trueRot{1, 0, 0, 0};
    double lastPacketTime = 0, currentPacketTime = 0, currentTime = 0;

    // SpiderLink.
    void inicia_arana() override;
    void detenerarana() override;

    // A hit count from this device's soldier: applied here and sent to every device, buffered.
    void tiros_recibidos(int count);
    void A_dentrofuera(int d);
    int El_donde() const { return e_donde; }
    // Relocation by the master's side tick.
    void mover_dentro() { mover(2); }
    void mover_fuera() { mover(1); }
    // A spawn point of area donde that no soldier sees (the last unseen wins); sets sw_siposi.
    glm::vec3 busca_posicion(int donde);
    void nueva_posicion(const glm::vec3& p);
    bool es_propia() const;

    void al_llamar(const multiplayer::Llamada& c) override;
    void al_leer(net::StreamReader& r, double send_time) override;
    void escribir(net::StreamWriter& w);

    void awake() override;
    void start() override;
    void fixed_update() override;
    void on_destroy() override;

private:
    void mover(int area);
    void owner_steer(float dt);
    void follow_stream(float dt);
    core::Object* nearest_soldier(float* dist) const;
    void choose_target();
    // A soldier of the spider's side, one it sees first, drawn at random among equals.
    core::Object* jugadorCerca();
};

}  // namespace aranea::spiders
