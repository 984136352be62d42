#include "frame/estado_juego1.h"

#include "platform/core/files.h"
#include "platform/core/world.h"

namespace aranea::frame {

EstadoJuego1::EstadoJuego1() : LevelRecords(core::DataDir::path()) {}

void EstadoJuego1::awake() {
    if (!estadoJuego1) {
        estadoJuego1 = this;
        object().keep_across_loads();
    } else if (estadoJuego1 != this) {
        world().destroy(&object());
    }
}

void EstadoJuego1::on_destroy() {
    if (estadoJuego1 == this) estadoJuego1 = nullptr;
}

void EstadoJuego1::Recibenum_escenalocal(int zone, int level) {
    num_scena = zone;
    num_nivel = level;
}

}  // namespace aranea::frame
