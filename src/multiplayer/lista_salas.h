// The lobby's room list as last reported, and what the zone menu and the room list show of it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/net/room_types.h"

namespace aranea::core { class Random; }

namespace aranea::multiplayer {

inline constexpr int kZonas = 5;
inline constexpr int kMaxJugadores = 3;

// "Zone1_".."Zone5_" for 1..5; "" otherwise.
std::string prefijo_zona(int zone);
// The zone 1..5 whose prefix the first six characters of name are; 0 for none.
int zona_de_sala(const std::string& name);

// One entry of the room list: a room name and its players (0: the entry offering a new room).
struct EntradaSala {
    std::string mname;
    int juga = 0;
};
// The room list reports players only; a room's state and time played have their own spot on the
// row ("Tex_Estado") for when it reports them.

class ListaSalas {
public:
    // Applies a report of changed rooms: removed or hidden rooms leave, the others replace.
    void actualizar(const std::vector<net::RoomInfo>& rooms);
    // The left-lobby event forgets every room.
    void vaciar() { cache_.clear(); }
    // Rooms as name -> players, in the order first reported.
    const std::vector<EntradaSala>& salas() const { return cache_; }
    bool buscarhabita(const std::string& name) const;
    // Zone buttons lit: a zone with a listed room of 2 players or fewer.
    std::array<bool, kZonas> zonas_abiertas() const;
    // A name of the zone prefix with a number in 1000..4999 that no listed room bears; "" when
    // all 4000 are taken.
    std::string nombre_nuevo(const std::string& zona, core::Random& random) const;
    // The room list of a zone: the new-room entry first, then the zone's rooms in list order.
    std::vector<EntradaSala> entradas(const std::string& zona, core::Random& random) const;
private:
    std::vector<EntradaSala> cache_;
};

// How an entry looks, by its player count: its players ("2/3") and its button.
struct AspectoEntrada {
    enum Color { Cyan, Green, Red, White };
    Color boton, num;
    std::string texto_boton, texto_num;
    bool se_puede_unir;
};
AspectoEntrada aspecto_entrada(int juga);
// The name a row shows: "New Game" for the new-room entry, else "Room " and the room's number.
std::string nombre_entrada(const std::string& room_name, int juga);

}  // namespace aranea::multiplayer
