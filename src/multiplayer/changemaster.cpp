#include "multiplayer/changemaster.h"

#include <algorithm>

#include "multiplayer/sala.h"
#include "platform/core/world.h"

namespace aranea::multiplayer {

void changemaster::update() {
    // Reports, their age and the takeover timeout run on real time; the spacing of master checks
    // runs on game time.
    const double real = world().time().real_time();
    CheckSendPing(real);
    CheckChangeMaster(world().time().time(), real);
    CheckTakeoverTimeout(real);
}

void changemaster::CheckSendPing(double real_now) {
    if (real_now < _nextSendPingTime) return;
    // Set before the room check, so outside a room this tries again once per interval and not on
    // each update.
    _nextSendPingTime = real_now + SEND_PING_INTERVAL;
    if (!sala || !sala->en_sala()) return;
    // The sender records its own report at once, as everyone else does on arrival.
    const int me = sala->actor_local();
    const int ping = sala->ping_ms();
    (void)sala->llamar("RPC_ReceivePing", net::Target::All, {net::PlayerRef{me}, std::int32_t(ping)});
}

// The pointer leads into the vector, so it must not be kept across an insertion or an erase.
PlayerPing* changemaster::record_of(int actor) {
    for (auto& r : _playerPings)
        if (r.Player == actor) return &r;
    return nullptr;
}

void changemaster::RPC_ReceivePing(int player, int ping, double real_now) {
    if (PlayerPing* r = record_of(player)) r->AddPing(ping, real_now);
    else _playerPings.emplace_back(player, ping);
}

void changemaster::RemoveNullPlayers() {
    if (!sala) return;
    const auto players = sala->jugadores();
    std::erase_if(_playerPings, [&](const PlayerPing& r) {
        return r.Player == 0 || std::none_of(players.begin(), players.end(),
                                             [&](const net::Player& p) { return p.actor == r.Player; });
    });
}

void changemaster::CheckChangeMaster(double game_now, double real_now) {
    if (!sala || fuera || !sala->conectado() || !sala->en_sala() || sala->es_master()) return;
    if (_takeoverRequestTime != -1 || game_now < _nextCheckChangeMaster) return;
    _nextCheckChangeMaster = game_now + PING_CHECK_INTERVAL;
    RemoveNullPlayers();
    const auto players = sala->jugadores();
    if (players.size() < 2) return;
    const int me = sala->actor_local();
    const int master = sala->actor_master();
    const PlayerPing* best = nullptr;
    long long best_ping = -1, master_ping = -1;
    const PlayerPing* master_rec = nullptr;
    for (const auto& p : players) {
        const PlayerPing* r = record_of(p.actor);
        if (!r) continue;
        if (p.actor == me && real_now - r->LastUpdatedTime >= STALE_LIMIT) return;
        const int avg = r->ReturnAveragePing();
        if (avg == -1) continue;
        if (!best || avg < best_ping) {
            best = r;
            best_ping = avg;
        }
        if (p.actor == master) {
            master_rec = r;
            master_ping = real_now - r->LastUpdatedTime >= STALE_LIMIT ? STALE_MASTER_PING : avg;
        }
    }
    if (!master_rec || !best) return;
    if (best->Player != me) return;
    if (master_ping - best_ping <= MINIMUM_PING_DIFFERENCE) {
        _consequtiveHighPingCount = 0;
        return;
    }
    ++_consequtiveHighPingCount;
    if (_consequtiveHighPingCount >= HIGH_PING_TURNOVER_REQUIREMENT) {
        _takeoverRequestTime = real_now;
        (void)sala->llamar("RPC_RequestMasterClient", net::Target::MasterClient, {net::PlayerRef{me}});
    }
}

void changemaster::CheckTakeoverTimeout(double real_now) {
    if (_takeoverRequestTime == -1 || !sala) return;
    if (real_now - _takeoverRequestTime > TAKEOVER_REQUEST_TIMEOUT) {
        // Cleared before acting, so the next update doesn't repeat the takeover.
        _takeoverRequestTime = -1;
        SetNewMaster(sala->actor_local(), true);
    }
}

void changemaster::RPC_RequestMasterClient(int requestor) {
    if (_pendingMasterChange || !sala || !sala->es_master()) return;
    // Holds off other requesters once one has been granted, until on_master_switched lowers the
    // flag.
    _pendingMasterChange = true;
    (void)sala->llamar("RPC_MasterClientGranted", net::Target::Player, {}, requestor);
}

void changemaster::RPC_MasterClientGranted() {
    if (sala) SetNewMaster(sala->actor_local(), true);
}

// Only asks sala for the change; the request stamp and the pending flag are left for
// on_master_switched.
void changemaster::SetNewMaster(int newMaster, bool resetHighPingCount) {
    if (resetHighPingCount) _consequtiveHighPingCount = 0;
    if (sala) (void)sala->pedir_master(newMaster);
}

void changemaster::on_master_switched() {
    _takeoverRequestTime = -1;
    _pendingMasterChange = false;
    _consequtiveHighPingCount = 0;
}

void changemaster::on_player_left(int actor) {
    std::erase_if(_playerPings, [&](const PlayerPing& r) { return r.Player == actor; });
}

void changemaster::LocallyHandOffMasterClient() {
    if (!sala || !sala->conectado() || !sala->en_sala() || !sala->es_master()) return;
    if (sala->jugadores().size() <= 1) return;
    const int me = sala->actor_local();
    const PlayerPing* candidate = nullptr;
    int candidate_avg = 0;
    for (const auto& r : _playerPings) {
        if (r.Player == me) continue;
        const int avg = r.ReturnAveragePing();
        if (!candidate || avg < candidate_avg) {
            candidate = &r;
            candidate_avg = avg;
        }
    }
    // With no record of another player nothing is asked, and the role stays here.
    if (candidate) SetNewMaster(candidate->Player, true);
}

void changemaster::on_application_pause(bool paused) {
    if (paused) LocallyHandOffMasterClient();
}

void changemaster::on_application_focus(bool focused) {
    if (!focused) LocallyHandOffMasterClient();
}

void changemaster::on_destroy() {
    if (sala) sala->escuchar(this, false);
}

void changemaster::start() {
    if (!sala) return;
    // Paired with the escuchar(this, false) call in on_destroy.
    sala->escuchar(this, true);
    // A device speaks for itself only: a report or request naming another player is dropped,
    // and only the master of the moment can grant the role.
    sala->registrar("RPC_ReceivePing", [this](const Llamada& c) {
        const int player = arg_player(c.args, 0);
        // The fallback of -1 fails the ping >= 0 test below, so it never enters an average.
        const int ping = arg_int(c.args, 1, -1);
        if (player != 0 && player == c.sender && ping >= 0)
            RPC_ReceivePing(player, ping, world().time().real_time());
    });
    sala->registrar("RPC_RequestMasterClient", [this](const Llamada& c) {
        const int r = arg_player(c.args, 0);
        if (r != 0 && r == c.sender) RPC_RequestMasterClient(r);
    });
    sala->registrar("RPC_MasterClientGranted", [this](const Llamada& c) {
        if (sala && c.sender == sala->actor_master()) RPC_MasterClientGranted();
    });
}

}  // namespace aranea::multiplayer
