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
    // Replayed from the room's history on joining: judged by those in the room when it was
    // sent, and where its sender stood then is not known here.
    bool historial = false;
};
using Manejador = std::function<void(const Llamada&)>;

// Arguments read defensively: a missing or mistyped argument reads as the fallback, so a
// malformed message from a peer never reaches the game as garbage.
int arg_int(const std::vector<net::Arg>& args, std::size_t i, int fallback = 0);
std::string arg_string(const std::vector<net::Arg>& args, std::size_t i);
int arg_player(const std::vector<net::Arg>& args, std::size_t i);  // actor, 0 when absent

// What the director hears of the session.
class OyenteRed {
public:
    virtual ~OyenteRed() = default;
    virtual void al_conectar() {}
    virtual void al_desconectar(net::DisconnectCause) {}
    virtual void al_entrar_lobby() {}
    virtual void al_salir_lobby() {}
    virtual void al_lista_salas(const std::vector<net::RoomInfo>&) {}
    virtual void al_unirse_sala() {}
    virtual void al_fallar_union(net::JoinFailure) {}
    virtual void al_fallar_creacion() {}
    virtual void al_entrar_jugador(const net::Player&) {}
    virtual void al_salir_jugador(const net::Player&) {}
    virtual void al_cambiar_master(int) {}
    virtual void al_crear_objeto(const net::NetObject&) {}
    virtual void al_borrar_objeto(const net::NetObject&) {}
};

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
    // Adds (on) or removes a listener of the room's events; not owned.
    virtual void escuchar(OyenteRed* listener, bool on) { (void)listener; (void)on; }
    // True when `sender` may send `what`, which only the master sends.
    virtual bool de_master(int sender, const std::string& what) {
        (void)what;
        return sender != 0 && sender == actor_master();
    }
    // True when `actor` is a player of the room now.
    bool presente(int actor) const {
        for (const auto& p : jugadores())
            if (p.actor == actor) return true;
        return false;
    }
};

}  // namespace aranea::multiplayer
