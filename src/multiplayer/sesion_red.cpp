#include "multiplayer/sesion_red.h"

#include <algorithm>

#include "multiplayer/eventos_red.h"
#include "platform/core/config.h"
#include "platform/core/log.h"

namespace aranea::multiplayer {

SesionRed::SesionRed() : client_(std::make_unique<net::NetClient>()) {}
// A copy is a fresh session: a connection is never shared.
SesionRed::SesionRed(const SesionRed& o)
    : core::ComponentOf<SesionRed>(o), Sala(), client_(std::make_unique<net::NetClient>()) {}
SesionRed::~SesionRed() = default;

core::Status SesionRed::conectar(const std::string& address, const std::string& nickname) {
    net::ClientSettings s;
    s.address = address;
    s.nickname = nickname;
    const auto& cfg = core::Config::current();
    // The struct's own values are passed as the fallbacks, so a key absent from the config leaves
    // that setting as it was.
    s.connect_timeout_ms = cfg.get_int("net_connect_timeout_ms", s.connect_timeout_ms);
    s.peer_timeout_ms = cfg.get_int("net_peer_timeout_ms", s.peer_timeout_ms);
    s.send_rate_hz = cfg.get_double("net_send_rate_hz", s.send_rate_hz);
    return client_->connect(s);
}

void SesionRed::desconectar() { client_->disconnect(); }
core::Status SesionRed::unirse_lobby() { return client_->join_lobby(); }

core::Status SesionRed::unirse_o_crear(const std::string& room) {
    net::RoomOptions o;
    o.visible = true;
    o.max_players = 3;
    o.drop_on_leave = true;
    return client_->join_or_create(room, o);
}

core::Status SesionRed::salir_sala() { return client_->leave_room(); }

bool SesionRed::conectado() const { return client_->is_connected(); }
bool SesionRed::en_lobby() const { return client_->in_lobby(); }
bool SesionRed::en_sala() const { return client_->in_room(); }
bool SesionRed::es_master() const { return client_->in_room() && client_->is_master(); }
int SesionRed::actor_local() const { return client_->local_actor(); }
int SesionRed::actor_master() const { return client_->master_actor(); }
std::vector<net::Player> SesionRed::jugadores() const {
    return client_->in_room() ? client_->players() : std::vector<net::Player>{};
}
int SesionRed::ping_ms() const { return client_->ping_ms(); }
core::Status SesionRed::pedir_master(int actor) { return client_->request_master(actor); }

void SesionRed::escuchar(OyenteRed* listener, bool on) {
    // Removing first keeps one entry per listener, so registering twice does not deliver an event
    // twice; it only moves the listener to the end. With on false this is the whole job, and null
    // is never stored.
    std::erase(oyentes, listener);
    if (on && listener) oyentes.push_back(listener);
}

bool SesionRed::de_master(int sender, const std::string& what) {
    return reclamos_.de_master(sender, presente(sender), what);
}

void SesionRed::registrar(const std::string& method, Manejador handler) {
    handlers_[method] = std::move(handler);
}

core::Result<net::ViewId> SesionRed::crear(const std::string& template_name, const glm::vec3& pos,
                                           const glm::quat& rot, net::Ownership ownership) {
    return client_->instantiate(template_name, pos, rot, ownership);
}

void SesionRed::vista(net::ViewId view, VistaRed* v) {
    // The pointer is kept as is, so the object must be withdrawn with nullptr before it dies; an
    // ObjectDestroyed event also drops the entry.
    if (v) views_[view] = v;
    else views_.erase(view);
}

void SesionRed::escritor(net::ViewId view, net::StreamWriteFn fn) {
    if (!fn) {
        escritores_.erase(view);
        client_->clear_stream_writer(view);
        return;
    }
    escritores_[view] = fn;
    instalar_escritor(view, std::move(fn));
}

void SesionRed::instalar_escritor(net::ViewId view, net::StreamWriteFn fn) {
    client_->set_stream_writer(view, [this, fn = std::move(fn)](net::StreamWriter& w) {
        fn(w);
        sent_bytes_ += w.bytes().size();
    });
}

core::Status SesionRed::reanudar(const std::string& room, const std::string& token) {
    return client_->resume(room, token);
}

namespace {
// Estimates the payload of a call for the byte counter: a string counts its length plus 2,
// anything else its size in memory, so "hola" adds 6.
std::size_t arg_bytes(const std::vector<net::Arg>& args) {
    std::size_t n = 0;
    for (const auto& a : args)
        n += std::visit([](const auto& v) -> std::size_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) return v.size() + 2;
            else return sizeof(T);
        }, a);
    return n;
}
bool reaches_self(net::Target t) { return t == net::Target::All || t == net::Target::AllBuffered; }
}  // namespace

core::Status SesionRed::llamar_objeto(net::ViewId view, const std::string& method, net::Target target,
                                      std::vector<net::Arg> args, int target_actor) {
    // The sender's own object hears the call here, because entregar skips calls that come back
    // from the local actor. args is only read at this point; it is moved away in the last
    // statement.
    if (reaches_self(target))
        if (auto it = views_.find(view); it != views_.end())
            it->second->al_llamar({method, args, actor_local()});
    sent_bytes_ += method.size() + arg_bytes(args);
    return client_->call(view, method, target, std::move(args), target_actor);
}

void SesionRed::local(const std::string& method, const std::vector<net::Arg>& args) {
    if (auto it = handlers_.find(method); it != handlers_.end()) it->second({method, args, actor_local()});
}

core::Status SesionRed::llamar(const std::string& method, net::Target target, std::vector<net::Arg> args,
                               int target_actor) {
    // The sender of a message to all handles it at once, before the service sees it.
    if (reaches_self(target)) local(method, args);
    // Checked after the local run: outside a room a message to all still reaches this client's
    // handler, yet the caller gets a failure and no bytes are counted.
    if (!client_->in_room()) return core::Status::fail("not in a room");
    sent_bytes_ += method.size() + arg_bytes(args);
    return client_->call(kVistaEscena, method, target, std::move(args), target_actor);
}

core::Status SesionRed::llamar_confirmado(const std::string& method, net::Target target, std::vector<net::Arg> args,
                                         std::function<void()> al_rechazar) {
    if (!client_->in_room()) return core::Status::fail("not in a room");
    sent_bytes_ += method.size() + arg_bytes(args);
    core::Status s = client_->call_confirmed(kVistaEscena, method, target, std::move(args));
    if (s) confirmando_.emplace_back(method, std::move(al_rechazar));
    return s;
}

void SesionRed::update() { sondear(); }

void SesionRed::sondear() {
    // The history follows the join in one burst; the first poll that brings no call ends it.
    const auto events = client_->poll();
    bool calls = false, joined = false;
    for (const net::Event& e : events) {
        if (e.kind == net::EventKind::JoinedRoom) historial_ = joined = true;
        calls |= e.kind == net::EventKind::CallReceived;
        entregar(e);
    }
    if (historial_ && !joined && !calls) historial_ = false;
}

void SesionRed::entregar(const net::Event& e) {
    using K = net::EventKind;
    auto each = [&](auto fn) {
        // A listener may remove itself while hearing an event.
        auto copy = oyentes;
        for (OyenteRed* o : copy)
            if (std::find(oyentes.begin(), oyentes.end(), o) != oyentes.end()) fn(*o);
    };
    switch (e.kind) {
        case K::Connected:
            eventos::net("connected");
            each([](OyenteRed& o) { o.al_conectar(); });
            break;
        case K::Disconnected:
            // What waited for the shard's word is lost with the link (a seat taken again on the
            // same link still hears it); the caller bounds its wait.
            confirmando_.clear();
            eventos::net("disconnected");
            each([&](OyenteRed& o) { o.al_desconectar(e.cause); });
            break;
        case K::JoinedLobby:
            eventos::net("lobby");
            each([](OyenteRed& o) { o.al_entrar_lobby(); });
            break;
        case K::LeftLobby: each([](OyenteRed& o) { o.al_salir_lobby(); }); break;
        case K::RoomListUpdate: each([&](OyenteRed& o) { o.al_lista_salas(e.rooms); }); break;
        case K::JoinedRoom: {
            eventos::room(client_->room_name(), int(client_->players().size()), client_->is_master(), e.resumed);
            reclamos_.reiniciar(client_->master_actor());
            reanudada_ = e.resumed;
            if (e.resumed) {
                for (const auto& [view, fn] : escritores_)
                    if (client_->object(view)) instalar_escritor(view, fn);
            } else {
                escritores_.clear();
            }
            // Objects already in the room come with the join, not as events of their own.
            for (const auto& obj : client_->objects()) each([&](OyenteRed& o) { o.al_crear_objeto(obj); });
            each([](OyenteRed& o) { o.al_unirse_sala(); });
            break;
        }
        case K::JoinFailed:
            ganador_cerrada_ = e.winner;
            each([&](OyenteRed& o) { o.al_fallar_union(e.failure); });
            break;
        case K::CreateFailed: each([](OyenteRed& o) { o.al_fallar_creacion(); }); break;
        case K::LeftRoom: confirmando_.clear(); break;
        case K::PlayerEntered: each([&](OyenteRed& o) { o.al_entrar_jugador(e.player); }); break;
        case K::PlayerLeft: each([&](OyenteRed& o) { o.al_salir_jugador(e.player); }); break;
        case K::MasterSwitched:
            reclamos_.master_visto(e.actor);
            each([&](OyenteRed& o) { o.al_cambiar_master(e.actor); }); break;
        case K::ObjectInstantiated:
            each([&](OyenteRed& o) { o.al_crear_objeto(e.object); });
            break;
        case K::ObjectDestroyed:
            views_.erase(e.object.view);
            escritores_.erase(e.object.view);
            each([&](OyenteRed& o) { o.al_borrar_objeto(e.object); });
            break;
        case K::CallReceived: {
            if (e.sender != 0 && e.sender == client_->local_actor()) {
                // The own call to all was handled when sent, unless it waited for the shard.
                auto it = std::find_if(confirmando_.begin(), confirmando_.end(),
                                       [&](const auto& w) { return w.first == e.method; });
                if (it == confirmando_.end() || e.view != kVistaEscena) break;
                confirmando_.erase(it);
            }
            Llamada c{e.method, e.args, e.sender, historial_};
            if (e.view == kVistaEscena) {
                if (auto it = handlers_.find(e.method); it != handlers_.end()) it->second(c);
            } else if (auto it = views_.find(e.view); it != views_.end()) {
                it->second->al_llamar(c);
            }
            break;
        }
        case K::StreamReceived:
            if (auto it = views_.find(e.view); it != views_.end()) {
                net::StreamReader r(e.record);
                it->second->al_leer(r, e.send_time);
            }
            break;
        case K::Refused: {
            core::log_warning("room service", "refused: " + e.reason);
            auto it = std::find_if(confirmando_.begin(), confirmando_.end(),
                                   [&](const auto& w) { return !e.method.empty() && w.first == e.method; });
            if (it == confirmando_.end()) break;
            auto al_rechazar = std::move(it->second);
            confirmando_.erase(it);
            if (al_rechazar) al_rechazar();
            break;
        }
    }
}

void SesionRed::on_destroy() {
    // Leaving the scene leaves the room quietly; listeners are gone by now.
    oyentes.clear();
    // Emptied before disconnecting, so no later event can reach a listener or view of the scene
    // being torn down.
    views_.clear();
    client_->disconnect();
}

}  // namespace aranea::multiplayer
