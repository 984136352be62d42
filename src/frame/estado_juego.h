// The persistent multiplayer state: music, current zone, zone score files and their upload.
#pragma once
#include <memory>
#include <string>

#include "frame/records/zone_records.h"
#include "platform/core/component.h"

namespace aranea::audio { class AudioClip; }

namespace aranea::frame {

class EstadoJuego : public core::ComponentOf<EstadoJuego>, public ZoneRecords {
public:
    static inline EstadoJuego* estadoJuego = nullptr;
    EstadoJuego();

    std::shared_ptr<audio::AudioClip> fondo05;  // music of a running match
    std::shared_ptr<audio::AudioClip> fondo06;  // music of the menu and end screens
    std::string nickname;                       // of the last upload
    int indexavat = 0;                          // of the last upload

    void awake() override;
    void start() override;
    void on_destroy() override;

    // 5: match music; 6: menu music; both restart from the beginning. Other values: nothing.
    void sonito(int sound);
    void Recibenum_escena(int zone) { num_scena = zone; }

    // Applies a multiplayer result to the zone file and uploads a new best.
    void resultadojuego(int score, int trophies);
    // Reads the zone's file and uploads its values (the pending retry).
    void actualizarRanking(int zone);
    // One score upload and its answer; the answer sets or clears "Pendiente".
    void Upload(const std::string& name, int puntos, int cofres, int avatar, int campo);

    int uploads_in_flight() const { return in_flight_; }

private:
    core::Sequence upload_sequence(std::string name, int puntos, int cofres, int avatar, int campo);
    int in_flight_ = 0;
};

}  // namespace aranea::frame
