/*
 * Supplies the multiplayer grenade's list of names that don't count as strikes, and finds its
 * soldier on arming.
 */
#include "soldier/granada.h"

#include "platform/core/object.h"
#include "soldier/soldier_base.h"

namespace aranea::soldier {

const std::vector<std::string>& granada::ignored_names() const {
    static const std::vector<std::string> names{
        "activos_dentro1", "activos_dentro2", "puerta1", "puerta2", "puerta3", "puerta4", "puerta5",
        "puerta_falsa", "puerta_entradas1", "puerta_entradas2", "puerta_entradas3", "puerta_entradas4",
        // The zones shared with single-player name their volumes this way.
        "activos_fuera", "activos_dentro"};
    return names;
}

// The soldier is fetched before the base arms the grenade; disarming keeps the pointer already
// held.
void granada::Iniciar(bool s) {
    if (s && myPlayer) mmyplayer = myPlayer->get<SoldierBase>();
    GrenadeBase::Iniciar(s);
}

}  // namespace aranea::soldier
