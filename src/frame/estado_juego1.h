// The persistent single-player state: current zone and level, and the level record files.
#pragma once
#include "frame/records/level_records.h"
#include "platform/core/component.h"

namespace aranea::frame {

class EstadoJuego1 : public core::ComponentOf<EstadoJuego1>, public LevelRecords {
public:
    static inline EstadoJuego1* estadoJuego1 = nullptr;
    EstadoJuego1();

    void awake() override;
    void on_destroy() override;

    // Stores the zone (1 or 2) and level (1 to 3) of the match being started.
    void Recibenum_escenalocal(int zone, int level);
};

}  // namespace aranea::frame
