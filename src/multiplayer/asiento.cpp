#include "multiplayer/asiento.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/core/files.h"


namespace aranea::multiplayer {

namespace {
constexpr std::size_t kMostBytes = 4096;  // a seat is a few hundred bytes; more is not a seat
}  // namespace

bool Asiento::guardar(const std::filesystem::path& ruta) const {
    nlohmann::json j{{"room", sala}, {"token", ficha}, {"player", jugador}, {"zone", zona},
                     {"position", {posicion.x, posicion.y, posicion.z}}, {"health", salud},
                     {"score", puntos}, {"grenades", granadas}};
    return core::write_file_atomic(ruta.string(), j.dump(), true).is_ok();
}

std::optional<Asiento> Asiento::leer(const std::filesystem::path& ruta) {
    // Whatever is there was written by a game, an editor or a failing disk: any key of the
    // wrong kind leaves the seat unread, never the game stopped.
    const auto bytes = core::read_prefix(ruta.string(), kMostBytes + 1);
    if (!bytes || bytes->size() > kMostBytes) return std::nullopt;
    auto j = nlohmann::json::parse(*bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto text = [&](const char* k) { auto it = j.find(k); return it != j.end() && it->is_string() ? it->get<std::string>() : std::string(); };
    auto number = [&](const char* k) { auto it = j.find(k); return it != j.end() && it->is_number() ? it->get<double>() : 0.0; };
    Asiento a;
    a.sala = text("room");
    a.ficha = text("token");
    a.jugador = text("player");
    const double zona = number("zone");
    auto p = j.find("position");
    if (p != j.end() && p->is_array() && p->size() == 3 && (*p)[0].is_number() && (*p)[1].is_number() &&
        (*p)[2].is_number())
        a.posicion = {(*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>()};
    a.salud = float(std::clamp(number("health"), -1.0, 1000.0));
    a.puntos = int(std::clamp(number("score"), 0.0, 1e9));
    a.granadas = int(std::clamp(number("grenades"), 0.0, 100.0));
    if (!(zona >= 1 && zona <= 5) || !std::isfinite(a.posicion.x + a.posicion.y + a.posicion.z)) return std::nullopt;
    a.zona = int(zona);
    if (a.sala.empty() || a.ficha.empty() || a.salud <= 0) return std::nullopt;
    return a;
}

}  // namespace aranea::multiplayer
