// The scene's session with the room service: owns the client, polls it once a frame and hands
// every event to the scene. Scene messages travel on one scene view of the room; soldiers and
// spiders have views of their own.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "multiplayer/reclamos.h"
#include "multiplayer/sala.h"
#include "platform/core/component.h"
#include "platform/net/net_client.h"

namespace aranea::multiplayer {

// A networked object of the scene (soldier or spider copy): its calls and stream records.
class VistaRed {
public:
    virtual ~VistaRed() = default;
    virtual void al_llamar(const Llamada&) {}
    virtual void al_leer(net::StreamReader&, double send_time) { (void)send_time; }
};

class SesionRed : public core::ComponentOf<SesionRed>, public Sala {
public:
    // The scene view every scene message travels on (views below 1000 need no object).
    static constexpr net::ViewId kVistaEscena = 1;

    SesionRed();
    SesionRed(const SesionRed&);
    ~SesionRed() override;

    std::vector<OyenteRed*> oyentes;  // not owned; removed by their owners

    // Connects to address as nickname; failures come as al_desconectar.
    core::Status conectar(const std::string& address, const std::string& nickname);
    void desconectar();
    core::Status unirse_lobby();
    core::Status unirse_o_crear(const std::string& room);
    core::Status salir_sala();
    // Back to the held seat of `room` after a drop; JoinedRoom (resumed) or JoinFailed follows.
    core::Status reanudar(const std::string& room, const std::string& token);
    // The seat's resume token (kept after a drop, cleared by leaving); never shown or logged.
    const std::string& ficha() const { return client_->resume_token(); }
    // The last room joined was a return to a held seat.
    bool reanudada() const { return reanudada_; }
    // Who won the ended match the last refused return was to ("" none, or not told).
    const std::string& ganador_cerrada() const { return ganador_cerrada_; }
    net::NetClient& cliente() { return *client_; }

    // Networked objects.
    core::Result<net::ViewId> crear(const std::string& template_name, const glm::vec3& pos,
                                    const glm::quat& rot, net::Ownership ownership);
    void vista(net::ViewId view, VistaRed* v);   // nullptr forgets it
    void escritor(net::ViewId view, net::StreamWriteFn fn);
    core::Status llamar_objeto(net::ViewId view, const std::string& method, net::Target target,
                               std::vector<net::Arg> args, int target_actor = 0);

    // Sala.
    bool conectado() const override;
    bool en_lobby() const override;
    bool en_sala() const override;
    bool es_master() const override;
    int actor_local() const override;
    int actor_master() const override;
    std::vector<net::Player> jugadores() const override;
    int ping_ms() const override;
    core::Status llamar(const std::string& method, net::Target target, std::vector<net::Arg> args,
                        int target_actor = 0) override;
    core::Status pedir_master(int actor) override;
    // A message to all that this device applies only once the room accepted it: its handler
    // runs on the shard's echo, al_rechazar on its refusal. A dropped link brings neither, so
    // the caller bounds its wait.
    core::Status llamar_confirmado(const std::string& method, net::Target target, std::vector<net::Arg> args,
                                   std::function<void()> al_rechazar);
    void registrar(const std::string& method, Manejador handler) override;
    void escuchar(OyenteRed* listener, bool on) override;
    bool de_master(int sender, const std::string& what) override;

    // Polls the client and delivers what arrived (update does this once a frame).
    void sondear();
    void update() override;
    void on_destroy() override;

    // Bytes of stream records and calls written so far (benchmarks).
    std::size_t bytes_enviados() const { return sent_bytes_; }

private:
    void entregar(const net::Event& e);
    void local(const std::string& method, const std::vector<net::Arg>& args);
    std::unique_ptr<net::NetClient> client_;
    std::map<std::string, Manejador> handlers_;
    std::map<net::ViewId, VistaRed*> views_;
    std::size_t sent_bytes_ = 0;
    Reclamos reclamos_;
    std::deque<std::pair<std::string, std::function<void()>>> confirmando_;  // sent, the shard's word awaited
    bool historial_ = false;  // the calls now arriving are the room's replayed history
    bool reanudada_ = false;
    std::string ganador_cerrada_;
    // Stream writers by view, put back when a held seat is taken again (a drop clears them).
    std::map<net::ViewId, net::StreamWriteFn> escritores_;
    void instalar_escritor(net::ViewId view, net::StreamWriteFn fn);
};

}  // namespace aranea::multiplayer
