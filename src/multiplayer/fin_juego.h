// The three rows of the multiplayer end screen: this player first, then the others.
#pragma once
#include <array>
#include <string>

#include "multiplayer/jugadores.h"

namespace aranea::multiplayer {

struct FilaFin {
    bool usada = false;
    std::string nombre;  // shown name (no flag digits)
    int puntos = 0;
    int bandera = 0;
    bool cofre = false;  // the trophy mark: this row's player reached the goal
};

// Row 1 is own (with own_score, not the registry's value), row 2 the other player added last,
// row 3 the remaining one; winner is the goal reacher's network nickname ("" none).
std::array<FilaFin, 3> filas_fin(const Jugadores& registry, const std::string& own, int own_score,
                                 const std::string& winner);
// The end screen's headline: "You won", "<shown name> won", or that nobody reached the trophy.
std::string titular_fin(const std::string& own, const std::string& winner);

}  // namespace aranea::multiplayer
