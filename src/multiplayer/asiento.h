// The seat this device holds in a room, kept in the data directory while its match runs, so a
// game started again within the seat's hold returns to it where it was.
#pragma once
#include <optional>
#include <string>

#include <glm/vec3.hpp>

namespace aranea::multiplayer {

struct Asiento {
    std::string sala;   // room name
    std::string ficha;  // the seat's resume token: never shown or logged
    int zona = 0;
    glm::vec3 posicion{0.0f};  // the soldier where it was last streamed
    float salud = 0;
    int puntos = 0, granadas = 0;

    // Writes the file (readable by this user only); false when it cannot.
    bool guardar() const;
    // The stored seat, if a whole one is there.
    static std::optional<Asiento> leer();
    // The match is over or left for good: nothing to return to.
    static void olvidar();
};

}  // namespace aranea::multiplayer
