// A room as the match components see it, held in the test: players, master, and the messages
// and master requests the component under test sends.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "multiplayer/sala.h"

namespace aranea::multiplayer::testing {

// Stands in for the room without a network: a test sets the public fields, and the component under
// test reads them back through the Sala interface. Outgoing calls and master requests are recorded
// in order and always succeed. Nothing is delivered and the master does not change by itself, so
// the test must play the other side.
class SalaDePrueba : public Sala {
public:
    struct Enviado {
        std::string method;
        net::Target target;
        std::vector<net::Arg> args;
        int actor;
    };
    std::vector<net::Player> players;
    int me = 1, master = 1, ping = 30;
    bool connected = true, room = true;
    std::vector<Enviado> sent;
    std::vector<int> master_requests;
    // Handlers are stored by name, not called; registering a name again replaces the old one.
    std::map<std::string, Manejador> handlers;

    bool conectado() const override { return connected; }
    bool en_lobby() const override { return connected && !room; }
    bool en_sala() const override { return room; }
    bool es_master() const override { return room && me == master; }
    // Outside a room both actor numbers read 0, whatever the fields hold.
    int actor_local() const override { return room ? me : 0; }
    int actor_master() const override { return room ? master : 0; }
    std::vector<net::Player> jugadores() const override { return room ? players : std::vector<net::Player>{}; }
    int ping_ms() const override { return ping; }
    core::Status llamar(const std::string& m, net::Target t, std::vector<net::Arg> a, int actor) override {
        sent.push_back({m, t, std::move(a), actor});
        return core::Status::ok();
    }
    core::Status pedir_master(int actor) override {
        master_requests.push_back(actor);
        return core::Status::ok();
    }
    void registrar(const std::string& m, Manejador h) override { handlers[m] = std::move(h); }
    // Counts by method name alone, whatever the target.
    int count(const std::string& m) const {
        int n = 0;
        for (auto& s : sent) n += s.method == m;
        return n;
    }
};

}  // namespace aranea::multiplayer::testing
