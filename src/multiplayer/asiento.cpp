#include "multiplayer/asiento.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>


namespace aranea::multiplayer {

bool Asiento::guardar(const std::filesystem::path& ruta) const {
    nlohmann::json j{{"room", sala}, {"token", ficha}, {"player", jugador}, {"zone", zona},
                     {"position", {posicion.x, posicion.y, posicion.z}}, {"health", salud},
                     {"score", puntos}, {"grenades", granadas}};
    const auto tmp = ruta.string() + ".new";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return false;
        ::chmod(tmp.c_str(), 0600);
        out << j.dump();
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, ruta, ec);
    return !ec;
}

std::optional<Asiento> Asiento::leer(const std::filesystem::path& ruta) {
    std::ifstream in(ruta);
    if (!in) return std::nullopt;
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    Asiento a;
    a.sala = j.value("room", "");
    a.ficha = j.value("token", "");
    a.jugador = j.value("player", "");
    a.zona = j.value("zone", 0);
    auto p = j.value("position", nlohmann::json::array());
    if (p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number())
        a.posicion = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    a.salud = j.value("health", 0.0f);
    a.puntos = j.value("score", 0);
    a.granadas = j.value("grenades", 0);
    if (a.sala.empty() || a.ficha.empty() || a.zona < 1 || a.zona > 5 || a.salud <= 0) return std::nullopt;
    return a;
}

}  // namespace aranea::multiplayer
