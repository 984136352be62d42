// What the match components ask of the room they play in (the session implements it over the
// room service client; the scene's messages go through its scene view).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/net/room_types.h"

namespace aranea::multiplayer {

// A received scene message.
struct Llamada {
    std::string method;
    std::vector<net::Arg> args;
    int sender = 0;  // actor number of the sending device
};
using Manejador = std::function<void(const Llamada&)>;

// Arguments read defensively: a missing or mistyped argument reads as the fallback, so a
// malformed message from a peer never reaches the game as garbage.
int arg_int(const std::vector<net::Arg>& args, std::size_t i, int fallback = 0);
std::string arg_string(const std::vector<net::Arg>& args, std::size_t i);
int arg_player(const std::vector<net::Arg>& args, std::size_t i);  // actor, 0 when absent

class Sala {
public:
    virtual ~Sala() = default;
    virtual bool conectado() const = 0;
    virtual bool en_lobby() const = 0;
    virtual bool en_sala() const = 0;
    virtual bool es_master() const = 0;
    virtual int actor_local() const = 0;   // 0 outside a room
    virtual int actor_master() const = 0;  // 0 outside a room
    // Players of the room in the service's order (empty outside a room).
    virtual std::vector<net::Player> jugadores() const = 0;
    virtual int ping_ms() const = 0;
    // A scene message (method names are unique across the scene's components).
    virtual core::Status llamar(const std::string& method, net::Target target, std::vector<net::Arg> args,
                                int target_actor = 0) = 0;
    // Asks the service to make actor the master client.
    virtual core::Status pedir_master(int actor) = 0;
    // Runs handler for every scene message of that name (a later registration replaces it).
    virtual void registrar(const std::string& method, Manejador handler) = 0;
};

}  // namespace aranea::multiplayer
