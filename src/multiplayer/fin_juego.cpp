#include "multiplayer/fin_juego.h"

#include "multiplayer/nickname.h"

namespace aranea::multiplayer {
namespace {
FilaFin fila(const std::string& nick, int points, const std::string& winner) {
    return {true, nombre_visible(nick), points, bandera_de(nick), nick == winner};
}
}  // namespace

std::array<FilaFin, 3> filas_fin(const Jugadores& registry, const std::string& own, int own_score,
                                 const std::string& winner) {
    std::array<FilaFin, 3> rows{};
    // Points into the registry's own entries, so the registry must stay unchanged until the rows
    // are built. With entries B, A, C and own A, it ends on C, and the rows read A, C, B.
    const std::string* second = nullptr;
    for (const auto& [nick, points] : registry.entries()) {
        if (nick == own) rows[0] = fila(nick, own_score, winner);
        else second = &nick;
    }
    if (second) rows[1] = fila(*second, registry.points(*second), winner);
    for (const auto& [nick, points] : registry.entries())
        if (nick != own && second && nick != *second) rows[2] = fila(nick, points, winner);
    return rows;
}

std::string titular_fin(const std::string& own, const std::string& winner) {
    if (winner.empty()) return "Nobody reached the trophy";
    if (winner == own) return "You won";
    return nombre_visible(winner) + " won";
}

}  // namespace aranea::multiplayer
