/*
 * Registers the shared instance that carries the current zone and level into the inherited record
 * methods. Recibenum_escenalocal has to run before resultadolocal or record, which pick their file
 * from those two numbers.
 */
#include "frame/estado_juego1.h"

#include "platform/core/files.h"
#include "platform/core/singleton.h"
#include "platform/core/world.h"

namespace aranea::frame {

EstadoJuego1::EstadoJuego1() : LevelRecords(core::DataDir::path()) {}

void EstadoJuego1::awake() {
    core::become_instance(estadoJuego1, *this);
}

void EstadoJuego1::on_destroy() {
    core::release_instance(estadoJuego1, *this);
}

void EstadoJuego1::Recibenum_escenalocal(int zone, int level) {
    num_scena = zone;
    num_nivel = level;
}

}  // namespace aranea::frame
