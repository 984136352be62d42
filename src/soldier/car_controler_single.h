// The multiplayer soldier, on every copy of every player's soldier: the owner's copy reads the
// touch controls and sends its state each stream interval; every other copy plays that back,
// moving smoothly between records and replaying shots, throws and the bite reaction.
#pragma once
#include <cstdint>
#include <string>

#include "multiplayer/sesion_red.h"
#include "soldier/soldier_base.h"

namespace aranea::match { class Nueva_Arana; }

namespace aranea::soldier {

class CarControlerSingle : public core::ComponentOf<CarControlerSingle, SoldierBase>,
                           public multiplayer::VistaRed {
public:
    static constexpr float strike_extra = 1;    // s added to the flight once a strike is reported
    static constexpr float reaction_time = 2;   // s a bite reaction lasts
    static constexpr float lie_time = 5;        // s a fallen copy lies before it goes
    static constexpr float pitch_follow = 10;   // 1/s, how fast a copy's pitch closes on its records

    // Settings (set by the director when it makes the copy).
    core::Ref<core::Object> NuevaArana, Capsula, camara, laluz, Cabeza;
    core::Ref<core::Object> cuerpo_visto;  // the body other players see (copies only)
    match::Nueva_Arana* nuevaarana = nullptr;
    multiplayer::SesionRed* sesion = nullptr;
    net::ViewId vista = 0;
    bool propio = false;  // this device owns the copy

    // Requests and the stream record.
    // Shots and throws so far. Every record carries the counts, not a one-off flag, so a
    // record lost, or overtaken by the next one before the copy reads it, loses no shot.
    std::int32_t disparo = 0, granada = 0;
    int disparo1 = 0;      // 1: fire at the next physics step
    int lanzar = 0;        // 1: throw at the next physics step
    int disparorecibido = 0, granadarecibida = 0;
    std::int32_t disparos_vistos = 0, granadas_vistas = 0;  // the counts the copy last read
    bool swReaccion = false;
    float tiempopanelsangre = 0;
    float horizontalRot = 0;
    float lastRot = 0;
    glm::vec3 trueLoc{0.0f};
    glm::quat trueRot{1, 0, 0, 0};
    float trueAngularSpeed = 0;
    float truePitch = 0;  // degrees, as the owner last streamed it
    glm::vec3 Target_granada1{0.0f};
    double lastPacketTime = 0, currentPacketTime = 0, currentTime = 0;
    bool swgranomine = false;  // a replayed throw owns the body's clips
    int e_donde = 1;       // 1 outside, 2 inside
    int juego = 1;

    // SoldierLink.
    void eldisparo() override { ++disparo; disparo1 = 1; }
    // The landing point is fixed at the press.
    void Granada() override;
    void pararsoldado() override;
    // Bitten: the reaction (sent to the other copies), then the director's wound.
    void heridasSi(float damage);
    // Area of this soldier; the owner also tells every device, buffered.
    void A_dentrofuera(int d);
    int El_donde() const { return e_donde; }
    void caer(bool ya) override;
    bool caido() const { return caido_; }

    // The stream record (owner writes, others read).
    void escribir(net::StreamWriter& w);
    void leer(net::StreamReader& r, double send_time);

    // VistaRed.
    void al_llamar(const multiplayer::Llamada& c) override;
    void al_leer(net::StreamReader& r, double send_time) override { leer(r, send_time); }

    void awake() override;
    void start() override;
    void fixed_update() override;
    void on_destroy() override;

    // Shots and throws replayed from records (tests).
    int replayed_shots() const { return replayed_shots_; }
    int replayed_throws() const { return replayed_throws_; }

protected:
    match::DirectorBase* director() const override;
    void padlock_shot(int which) override;
    void give_count(core::Object& spider, int count) override;
    float strike_bonus() const override { return strike_extra; }
    bool blast_counts() const override { return propio; }
    bool shows_sparks(const core::Object& o) const override;

private:
    void owner_step(float dt);
    void remote_step(float dt);
    void body_clips();
    void fallen_step(float dt);
    int replayed_shots_ = 0, replayed_throws_ = 0;
    bool caido_ = false;
    float lying_ = 0;  // s since the fall
};

// Copy names by template: "Jugador1" -> capsule "juga1"; "" for other names.
std::string capsule_name(const std::string& template_name);

}  // namespace aranea::soldier
