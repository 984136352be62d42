#include "multiplayer/lista_salas.h"

#include <algorithm>

#include "platform/core/random.h"

namespace aranea::multiplayer {

// For zones 1 to 5 the result is always six characters long, as in "Zone3_"; the comparisons over
// six characters elsewhere depend on it.
std::string prefijo_zona(int zone) {
    if (zone < 1 || zone > kZonas) return {};
    return "Zone" + std::to_string(zone) + "_";
}

int zona_de_sala(const std::string& name) {
    if (name.size() < 6) return 0;
    for (int z = 1; z <= kZonas; ++z)
        if (name.compare(0, 6, prefijo_zona(z)) == 0) return z;
    return 0;
}

void ListaSalas::actualizar(const std::vector<net::RoomInfo>& rooms) {
    for (const auto& r : rooms) {
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const EntradaSala& e) { return e.mname == r.name; });
        if (!r.visible || r.removed) {
            if (it != cache_.end()) cache_.erase(it);
        } else if (it != cache_.end()) {
            // Only the count changes, so a known room keeps its position in the list.
            it->juga = r.players;
        } else {
            cache_.push_back({r.name, r.players});
        }
    }
}

bool ListaSalas::buscarhabita(const std::string& name) const {
    return std::any_of(cache_.begin(), cache_.end(), [&](const EntradaSala& e) { return e.mname == name; });
}

std::array<bool, kZonas> ListaSalas::zonas_abiertas() const {
    std::array<bool, kZonas> lit{};
    for (const auto& e : cache_)
        if (e.juga <= 2)
            if (int z = zona_de_sala(e.mname)) lit[z - 1] = true;
    return lit;
}

std::string ListaSalas::nombre_nuevo(const std::string& zona, core::Random& random) const {
    // Counts every listed name that starts with the prefix, even one whose ending is no number in
    // range. The count can therefore be too high but not too low for the numbers in use, and below
    // 4000 at least one is free.
    int taken = 0;
    for (const auto& e : cache_)
        if (e.mname.size() > zona.size() && e.mname.compare(0, zona.size(), zona) == 0) ++taken;
    // Drawing again and again only ends while a free number is left.
    if (taken < 4000) {
        for (int tries = 0; tries < 100000; ++tries) {
            std::string name = zona + std::to_string(random.range(1000, 5000));
            if (!buscarhabita(name)) return name;
        }
    }
    // Reached when the count is 4000 or more, or the draws kept hitting used names. Going through
    // the numbers in order settles it: the lowest free one, or none.
    for (int n = 1000; n < 5000; ++n) {
        std::string name = zona + std::to_string(n);
        if (!buscarhabita(name)) return name;
    }
    return {};
}

std::vector<EntradaSala> ListaSalas::entradas(const std::string& zona, core::Random& random) const {
    std::vector<EntradaSala> out;
    std::string nuevo = nombre_nuevo(zona, random);
    // The count of 0 marks this entry as the offer of a new room; with no free name left the offer
    // is dropped.
    if (!nuevo.empty()) out.push_back({nuevo, 0});
    for (const auto& e : cache_)
        if (e.mname.size() >= 6 && e.mname.compare(0, 6, zona) == 0) out.push_back(e);
    return out;
}

AspectoEntrada aspecto_entrada(int juga) {
    const std::string of = "/" + std::to_string(kMaxJugadores);
    if (juga <= 0) return {AspectoEntrada::Cyan, AspectoEntrada::White, "Play", "0" + of, true};
    if (juga < kMaxJugadores) return {AspectoEntrada::Green, AspectoEntrada::White, "Join", std::to_string(juga) + of, true};
    return {AspectoEntrada::Red, AspectoEntrada::Red, "Full", std::to_string(kMaxJugadores) + of, false};
}

std::string nombre_entrada(const std::string& room_name, int juga) {
    if (juga <= 0) return "New Game";
    return "Room " + (zona_de_sala(room_name) ? room_name.substr(6) : room_name);
}

}  // namespace aranea::multiplayer
