// Whom a device believes about the match: who may send what only the master sends, and
// whether a sender's soldier, as this device sees it, stands where its claim says it does.
#pragma once
#include <set>
#include <string>

#include <glm/vec3.hpp>

namespace aranea::multiplayer {

struct ReclamoTunables {
    static constexpr float trophy_reach = 1.5f;    // units: the chest's trigger and a soldier's half width
    static constexpr float padlock_range = 40.0f;  // units: a shot's reach
    // Units a soldier may have run between the record others last saw and its claim: a
    // stream record's age at 10 a second plus a slow link's delay, at a run.
    static constexpr float stream_slack = 5.0f;
    // Seconds a claim waits for the sender's soldier to show up where it claims, on a slow or
    // busy link, before it is refused.
    static constexpr double claim_wait = 2.0;
    // Seconds a device's own goal waits for the master's verdict (his wait plus a round trip
    // on a slow link) before the chest is there to be reached again.
    static constexpr double verdict_wait = claim_wait + 2.0;
};

class Reclamos {
public:
    // Joined a room whose master is `master`: nothing earlier is known.
    void reiniciar(int master);
    // The service named a new master.
    void master_visto(int actor);
    // True when `sender` may send the master-only message `what`: a master of this room seen
    // here, or one gone before this device joined whose buffered message is the first of its
    // kind to arrive (the history a late joiner replays). `presente`: the sender is in the room.
    bool de_master(int sender, bool presente, const std::string& what);
    // True when a soldier seen at `visto` may claim `objetivo` within `alcance` plus the slack.
    static bool al_alcance(const glm::vec3& visto, const glm::vec3& objetivo, float alcance);

private:
    std::set<int> masters_;
    std::set<std::string> aceptados_;
};

}  // namespace aranea::multiplayer
