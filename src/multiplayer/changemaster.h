// Moves the master-client role: to a device whose ping beats the master's clearly three checks in
// a row, and away from a master whose application pauses or loses focus.
#pragma once
#include <vector>

#include "multiplayer/player_ping.h"
#include "multiplayer/sala.h"
#include "platform/core/component.h"

namespace aranea::multiplayer {

class changemaster : public core::ComponentOf<changemaster>, public OyenteRed {
public:
    static constexpr int HIGH_PING_TURNOVER_REQUIREMENT = 3;
    static constexpr int MINIMUM_PING_DIFFERENCE = 50;        // ms
    static constexpr float PING_CHECK_INTERVAL = 5.0f;        // s of game time
    static constexpr float TAKEOVER_REQUEST_TIMEOUT = 3.0f;   // s of real time
    static constexpr float SEND_PING_INTERVAL = 5.0f;         // s of real time
    static constexpr float STALE_LIMIT = 10.0f;               // s of real time
    static constexpr int STALE_MASTER_PING = 999999999;

    Sala* sala = nullptr;  // the session of the scene; nothing happens without one
    bool fuera = false;    // this device's player is out of the match: it never asks for the role

    std::vector<PlayerPing> _playerPings;
    double _nextCheckChangeMaster = 0;
    int _consequtiveHighPingCount = 0;
    bool _pendingMasterChange = false;
    double _takeoverRequestTime = -1;
    double _nextSendPingTime = 0;

    void update() override;
    void on_application_pause(bool paused) override;
    void on_application_focus(bool focused) override;

    // The three frame checks with explicit clocks (game and real seconds).
    void CheckSendPing(double real_now);
    void CheckChangeMaster(double game_now, double real_now);
    void CheckTakeoverTimeout(double real_now);

    // Message handlers.
    void RPC_ReceivePing(int player, int ping, double real_now);
    void RPC_RequestMasterClient(int requestor);
    void RPC_MasterClientGranted();

    void SetNewMaster(int newMaster, bool resetHighPingCount);
    // Drops records whose player is no longer in the room.
    void RemoveNullPlayers();
    void LocallyHandOffMasterClient();
    // Networking events.
    void on_master_switched();
    void on_player_left(int actor);
    void al_cambiar_master(int) override { on_master_switched(); }
    void al_salir_jugador(const net::Player& p) override { on_player_left(p.actor); }
    void on_destroy() override;

    PlayerPing* record_of(int actor);
    // Registers the handlers of this component's messages with the session.
    void start() override;
};

}  // namespace aranea::multiplayer
