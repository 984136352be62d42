// The storm of a multiplayer match: the master draws the weather kind once and tells every
// device (buffered, so later joiners get it); the storm itself runs as in single-player.
#pragma once
#include "match/relampago.h"

namespace aranea::multiplayer { class Sala; }

namespace aranea::match {

class relampago1 : public core::ComponentOf<relampago1, Relampago> {
public:
    // Takes the scene settings (bolts, rain, thunder) of a storm built for the same scene.
    void ajustes_de(const WeatherBase& o);

    multiplayer::Sala* sala = nullptr;

    // Master: draws the kind and sends it to every device, itself included.
    void iniciarTiempo();
    // Applies a kind 0..7 (others are ignored): grey ambient, then the storm of that kind.
    void RPC_tiempo(int Qtiempo);
    void start() override;
};

}  // namespace aranea::match
