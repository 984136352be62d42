// What the world objects (pickups, goal, inside/outside volumes) tell the match director of the
// scene. Both directors implement it, so the same world objects serve both match scenes.
#pragma once

namespace aranea::core { class Object; }

namespace aranea::world {

class DirectorLink {
public:
    virtual ~DirectorLink() = default;
    // The medkit was taken: healing starts and the medkit moves to another slot.
    virtual void nuevobotiquin() = 0;
    // The map item was taken: the map view opens.
    virtual void tienemapa() = 0;
    // Adds points (>= 0) to this player's score.
    virtual void Puntuacion(int puntos) = 0;
    // The trophy was reached: the match is won.
    virtual void EndPartida() = 0;
    // The soldier entered an inside (2) or outside (1) volume.
    virtual void dentro_edificio(int den) = 0;
    // Multiplayer: the own soldier stepped onto (true) or off (false) the open ground; the storm
    // shows for it alone. Single-player learns it from dentro_edificio.
    virtual void sobre_terreno_abierto(bool fuera) { (void)fuera; }
};

// The DirectorLink on the object named "nueva_arana" (or on director), nullptr when absent.
DirectorLink* find_director(core::Object* director);

// Names of soldier bodies: "Player" is this device's own soldier; "Jugador1".."Jugador3" the
// copies of other players' soldiers.
bool is_own_soldier(const core::Object& body);
bool is_any_soldier(const core::Object& body);
// A fallen teammate's copy lies on for a while, out of the match: marked so, whatever its
// name, every look-up of soldiers in play passes it by.
void mark_fallen(core::Object& body);
bool is_fallen(const core::Object& body);
// A soldier body (own or a copy), active and not fallen.
bool soldier_in_play(const core::Object& body);

}  // namespace aranea::world
