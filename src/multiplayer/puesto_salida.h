// Where a player's soldier comes into a room: its template and spawn point by zone and role.
#pragma once
#include <string>

#include <glm/glm.hpp>

namespace aranea::multiplayer {

// The chosen template ("Jugador1".."Jugador3") and the column of the spawn table
// (0 master "Jugador1", 1 "Jugador2", 2 "Jugador3", 3 a later "Jugador1").
struct PuestoSalida {
    std::string plantilla;
    int columna = 0;
};

// The master takes "Jugador1"; another device the first of "Jugador2", "Jugador3" it has not
// seen, else "Jugador1" in the last column.
PuestoSalida elegir_puesto(bool es_master, bool ve_jugador2, bool ve_jugador3);
// Spawn point of a zone 1..5 and column 0..3; zone 1's first point for anything else.
glm::vec3 punto_salida(int zone, int columna);
// Spider template names as the master creates them: "Spider1", "spider2".."spider6".
std::string plantilla_arana(int index);
// Soldier scale by zone: 0.8 in zones 3 to 5, else 1.
float escala_soldado(int zone);

}  // namespace aranea::multiplayer
