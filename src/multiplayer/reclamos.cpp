#include "multiplayer/reclamos.h"

#include <glm/geometric.hpp>

namespace aranea::multiplayer {

void Reclamos::reiniciar(int master) {
    masters_.clear();
    aceptados_.clear();
    if (master != 0) masters_.insert(master);
}

void Reclamos::master_visto(int actor) {
    if (actor != 0) masters_.insert(actor);
}

bool Reclamos::de_master(int sender, bool presente, const std::string& what) {
    bool ok = sender != 0 && masters_.count(sender) > 0;
    if (!ok && sender != 0 && !presente) ok = aceptados_.count(what) == 0;
    if (ok) aceptados_.insert(what);
    return ok;
}

bool Reclamos::al_alcance(const glm::vec3& visto, const glm::vec3& objetivo, float alcance) {
    return glm::distance(visto, objetivo) <= alcance + ReclamoTunables::stream_slack;
}

}  // namespace aranea::multiplayer
