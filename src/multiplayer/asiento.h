// The seat this device holds in a room, kept in the data directory while its match runs, so a
// game started again within the seat's hold returns to it where it was.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

namespace aranea::multiplayer {

struct Asiento {
    std::string sala;     // room name
    std::string ficha;    // the seat's resume token: never shown or logged
    std::string jugador;  // network nickname of the player ("" in files of older games)
    int zona = 0;
    glm::vec3 posicion{0.0f};  // the soldier where it was last streamed
    float salud = 0;
    int puntos = 0, granadas = 0;

    // Writes the file at path whole or not at all (readable by this user only); false when it cannot.
    bool guardar(const std::filesystem::path& path) const;
    // The seat stored at path, if a whole one is there.
    static std::optional<Asiento> leer(const std::filesystem::path& path);
};

}  // namespace aranea::multiplayer
