#include "app/autoplay_gate.h"

#include "frame/records/level_records.h"
#include "frame/records/zone_records.h"
#include "match/nueva_arana.h"
#include "match/nueva_arana1.h"

namespace aranea::app {

core::Status autoplay_zone_open(const std::string& scene, int zone, const std::string& data_dir) {
    if (zone == 0) return core::Status::ok();
    const std::string z = std::to_string(zone);
    if (scene == "Local") {
        if (zone < 1 || zone > 2) return core::Status::fail("autoplay_zone " + z + ": Local has zones 1 and 2");
        if (zone == 1) return core::Status::ok();
        const int need = match::NuevaArana1().pun2nivel;
        const int best = frame::LevelRecords(data_dir).puntuacioncampo1();
        if (best >= need) return core::Status::ok();
        return core::Status::fail("autoplay_zone 2 is locked: it opens with " + std::to_string(need) +
                                  " expert points in zone 1, the records hold " + std::to_string(best));
    }
    if (scene == "Juego") {
        if (zone < 1 || zone > 5) return core::Status::fail("autoplay_zone " + z + ": Juego has zones 1 to 5");
        if (zone == 1) return core::Status::ok();
        const int need = match::Nueva_Arana().pun2nivel;
        const int best = frame::ZoneRecords(data_dir).cargarpuntos(zone - 1);
        if (best >= need) return core::Status::ok();
        return core::Status::fail("autoplay_zone " + z + " is locked: it opens with " + std::to_string(need) +
                                  " points in zone " + std::to_string(zone - 1) + ", the records hold " +
                                  std::to_string(best));
    }
    return core::Status::ok();
}

}  // namespace aranea::app
