/*
 * Picks a soldier's template and spawn column from the role and the soldiers already seen, then
 * turns zone and column into a position. Spider template names and the soldier scale follow from
 * simple rules on their number.
 */
#include "multiplayer/puesto_salida.h"

namespace aranea::multiplayer {

// The order matters: a device that is not master and sees "Jugador2" but not "Jugador3" gets
// column 2.
PuestoSalida elegir_puesto(bool es_master, bool ve_jugador2, bool ve_jugador3) {
    if (es_master) return {"Jugador1", 0};
    if (!ve_jugador2) return {"Jugador2", 1};
    if (!ve_jugador3) return {"Jugador3", 2};
    return {"Jugador1", 3};
}

glm::vec3 punto_salida(int zone, int columna) {
    static const glm::vec3 table[5][4] = {
        {{36, 1.21f, 150}, {27, 1.21f, 150}, {17, 1.21f, 150}, {7, 1.21f, 150}},
        {{124, 1.21f, 144}, {119.5f, 1.21f, 144}, {99, 1.21f, 144}, {94, 1.21f, 145}},
        {{243, 1.48f, 148}, {238, 1.48f, 148}, {214, 1.48f, 148}, {209, 1.48f, 146}},
        {{239, 1.26f, 254}, {231, 1.26f, 254}, {208, 1.26f, 254}, {201, 1.26f, 254}},
        {{147.5f, 1.14f, 245}, {143.5f, 1.14f, 245}, {139.5f, 1.14f, 245}, {136.5f, 1.14f, 244}},
    };
    // Checked before indexing, as zones count from 1 and columns from 0: zone 3, column 1 reads
    // table[2][1].
    if (zone < 1 || zone > 5 || columna < 0 || columna > 3) return table[0][0];
    return table[zone - 1][columna];
}

std::string plantilla_arana(int index) {
    // Only the first name has a capital S, so the index cannot simply be appended to one common
    // prefix.
    return index == 1 ? "Spider1" : "spider" + std::to_string(index);
}

float escala_soldado(int zone) { return zone >= 3 && zone <= 5 ? 0.8f : 1.0f; }

}  // namespace aranea::multiplayer
