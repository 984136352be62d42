#include "match/nueva_arana.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "frame/check_internet.h"
#include "platform/ui/ui_system.h"
#include "frame/estado_juego.h"
#include "frame/loading.h"
#include "match/actor_links.h"
#include "match/advert_hook.h"
#include "match/camara_mirar.h"
#include "match/relampago1.h"
#include "multiplayer/changemaster.h"
#include "multiplayer/eventos_red.h"
#include "frame/cierre_atras.h"
#include "multiplayer/fin_juego.h"
#include "multiplayer/item_z.h"
#include "multiplayer/nickname.h"
#include "multiplayer/puesto_salida.h"
#include "platform/anim/clip_player.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/net/rooms_address_lookup.h"
#include "platform/net/rooms_probe.h"
#include "platform/render/camera.h"
#include "platform/render/texture.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "multiplayer/reclamos.h"
#include "multiplayer/archivo_asiento.h"
#include "world/director_link.h"
#include "world/pickups.h"
#include "world/puerta_red.h"

namespace aranea::match {
namespace {

constexpr render::Color kGreen{0.2f, 0.9f, 0.3f, 1.0f};
constexpr render::Color kRed{0.95f, 0.2f, 0.2f, 1.0f};
constexpr render::Color kCaido{0.5f, 0.5f, 0.52f, 1.0f};  // a fallen player's name

// Having no CheckInternet instance counts as being offline.
bool siinternet() { return frame::CheckInternet::HayInternet && frame::CheckInternet::HayInternet->siinternet; }

struct Phrases {
    const char* entrado;
    const char* salido;
};

// An unknown language gets the English phrases. The fields point to string literals, so a returned
// copy stays valid.
Phrases phrases(const std::string& language) {
    static const std::map<std::string, Phrases> table = {
        {"English", {"has joined the game", "has left the game"}},
        {"Spanish", {"se ha unido al juego", "ha salido del juego"}},
        {"French", {"a rejoint le jeu", "a quitté la partie"}},
        {"Italian", {"si è unito al gioco", "ha lasciato il gioco"}},
        {"Portuguese", {"entrou no jogo", "deixou o jogo"}},
        {"German", {"hat sich dem Spiel angeschlossen", "hat das Spiel verlassen"}},
        {"Russian", {"присоединился к игре", "покинул игру"}},
        {"Estonian", {"on mänguga liitunud", "on mängust lahkunud"}},
        {"Slovenian", {"se je pridružil igri", "je zapustil igro"}},
        {"Hungarian", {"csatlakozott a játékhoz", "elhagyta a játékot"}},
    };
    auto it = table.find(language);
    return it != table.end() ? it->second : table.at("English");
}

}  // namespace

// Relies on the object's name in the world, so renaming the object makes this return null.
Nueva_Arana* find_nueva_arana(core::World& world) {
    core::Object* o = world.find("nueva_arana");
    return o ? o->get<Nueva_Arana>() : nullptr;
}

// Points needed in one zone to open the next; activarbotones, Campo0 and the locked-zone text read
// it.
Nueva_Arana::Nueva_Arana() { pun2nivel = 5000; }

// ---- opening -----------------------------------------------------------------------------------

void Nueva_Arana::CambiaLengua() {
    DirectorBase::CambiaLengua();
    Phrases p = phrases(lengua);
    playerentrado = p.entrado;
    playersalido = p.salido;
}

void Nueva_Arana::start() {
    opening();
    nombres_ = core::Random(uint64_t(world().random().range(1, 1 << 30)));
    if (!sesion) sesion = object().get<multiplayer::SesionRed>();
    if (sesion) sesion->oyentes.push_back(this);
    registrar_mensajes();

    m_nombreP = core::Preferences::current().get_string("NickName", "");
    if (m_nombreP.empty()) {
        salirfin();
        return;
    }
    const int flag = show_stored_flag();
    // A seat this game left when it stopped: tried once before the lobby. Games sharing the
    // data directory each hold a seat file of their own while they run, and share its profile:
    // a room seats one player a name, so a second game of the same name plays as "Name 2".
    const std::vector<std::string> taken = multiplayer::ArchivoAsiento::en_uso();
    NicknameJugar = multiplayer::nickname_jugar(m_nombreP, flag);
    for (int k = 2; k <= multiplayer::ArchivoAsientoTunables::files &&
                    std::find(taken.begin(), taken.end(), NicknameJugar) != taken.end();
         ++k)
        NicknameJugar = multiplayer::nickname_jugar(m_nombreP + " " + std::to_string(k), flag);
    archivo_ = multiplayer::ArchivoAsiento::tomar(NicknameJugar);
    if (!archivo_) core::log_warning("rooms", "no seat file free in the data directory: a restart cannot return to its match");
    guardado_ = archivo_ ? archivo_->leer() : std::nullopt;
    if (guardado_ && !guardado_->jugador.empty() && guardado_->jugador != NicknameJugar) guardado_.reset();
    inicio();
}

void Nueva_Arana::on_destroy() {
    if (sesion) std::erase(sesion->oyentes, this);
    archivo_.reset();  // the seat file goes free for the next game at once
    // The entry template outlives scenes unless it goes with its director.
    if (itemCampo) world().destroy(itemCampo.get());
}

void Nueva_Arana::registrar_mensajes() {
    if (!sesion) return;
    using multiplayer::Llamada;
    // The master alone places the trophy; a goal or a padlock stands only where this device
    // sees its sender's soldier; a score or a goal counts for the sender as the room names it.
    sesion->registrar("RPC_trofeo", [this](const Llamada& c) {
        if (sesion->de_master(c.sender, c.method)) RPC_trofeo(multiplayer::arg_int(c.args, 0, -1));
        else rechazar("trophy slot", c.sender);
    });
    sesion->registrar("RPC_puntos", [this](const Llamada& c) {
        const std::string who = nick_de(c.sender);
        if (!who.empty()) RPC_puntos(who, multiplayer::arg_int(c.args, 1));
    });
    // A goal is a claim to the master; his verdict alone ends the match, replayed or live
    // (this device's own verdict comes from dar_veredicto, as master).
    sesion->registrar("RPC_meta", [this](const Llamada& c) { juzgar_meta(c.sender); });
    sesion->registrar("RPC_juegoterminado", [this](const Llamada& c) {
        const std::string winner = multiplayer::arg_string(c.args, 0);
        // This device's own verdict comes back from the room once accepted.
        const bool own = c.sender == sesion->actor_local();
        const bool judge = own || sesion->de_master(c.sender, c.method);
        if (winner.empty() || !judge) return rechazar("goal verdict", c.sender);
        if (own) veredicto_.activo = false;
        RPC_juegoterminado(winner);
    });
    // A player speaks only of his own death.
    sesion->registrar("RPC_eliminado", [this](const Llamada& c) { RPC_eliminado(c.sender); });
    for (int k : {1, 2})
        sesion->registrar("RPC_candado" + std::to_string(k), [this, k](const Llamada& c) {
            auto romper = [this, k] {
                if (k == 1) Candado1_roto();
                else Candado2_roto();
            };
            if (c.historial) romper();
            else reclamar(c.sender, "padlock " + std::to_string(k), [this, k] {
                core::Object* door = puerta_candado(k);
                return door ? door->transform().position() : glm::vec3(1e9f);
            }, multiplayer::ReclamoTunables::padlock_range, romper);
        });
}

void Nueva_Arana::reclamar(int actor, const std::string& what, std::function<glm::vec3()> where, float reach,
                           std::function<void()> accept) {
    const double wait = multiplayer::ReclamoTunables::claim_wait;
    Reclamo r{actor, what, std::move(where), reach, std::move(accept), world().time().time() + wait,
              reloj_red() + wait};
    if (visto_cerca(actor, r.where(), reach)) r.accept();
    else pendientes_.push_back(std::move(r));
}

void Nueva_Arana::revisar_reclamos() {
    esperar_veredicto();
    if (pendientes_.empty()) return;
    // The sender's soldier, as streamed here, may still be on its way to where it claims to be.
    const double now = world().time().time();
    const double link_now = reloj_red();
    auto due = std::move(pendientes_);
    pendientes_.clear();
    for (auto& r : due) {
        if (visto_cerca(r.actor, r.where(), r.reach)) r.accept();
        else if (now >= r.until && link_now >= r.link_until) rechazar(r.what, r.actor);
        else pendientes_.push_back(std::move(r));
    }
}

double Nueva_Arana::reloj_red() const {
    return sesion ? sesion->cliente().server_time() : 0.0;
}

core::Object* Nueva_Arana::soldado_de(int actor) const {
    if (sesion && actor == sesion->actor_local()) return player.get();
    if (!sesion) return nullptr;
    for (const auto& o : sesion->cliente().objects()) {
        if (o.ownership != net::Ownership::Player || o.creator != actor) continue;
        auto it = objetos_.find(o.view);
        if (it != objetos_.end() && it->second) return it->second.get();
    }
    return nullptr;
}

bool Nueva_Arana::visto_cerca(int actor, const glm::vec3& where, float reach) const {
    const core::Object* s = soldado_de(actor);
    return s && multiplayer::Reclamos::al_alcance(s->transform().position(), where, reach);
}

core::Object* Nueva_Arana::puerta_candado(int k) const {
    if (juego < 1 || juego > 5) return nullptr;
    return (k == 1 ? puerta1 : puerta2)[juego - 1].get();
}

void Nueva_Arana::rechazar(const std::string& what, int actor) {
    ++rechazos_;
    core::log_warning("rooms", what + " claimed by actor " + std::to_string(actor) + " refused");
    multiplayer::eventos::refused(what, actor);
}

// An actor who isn't in the room's list gets an empty name, so a call from there that names a
// player fails the comparison in registrar_mensajes.
std::string Nueva_Arana::nick_de(int actor) const {
    if (!sesion) return {};
    if (actor == sesion->actor_local()) return NicknameJugar;
    for (const auto& p : sesion->jugadores())
        if (p.actor == actor) return p.nickname;
    return {};
}

// Brings the screen and match state back to the start, then connects. The panels are hidden one by
// one because CerrarPanel knows just the one named in PanelAbierto.
void Nueva_Arana::inicio() {
    sonito(6);
    clear_match_screen();
    set_shown(newPlayer, false);
    set_shown(tex_newplayer, false);
    for (auto& c : Campo) set_shown(c, false);
    for (auto& [name, panel] : panels) set_shown(panel, false);
    PanelAbierto.clear();

    comenzando = false;
    swcampo = true;
    reset_health();
    swyamapa = true;
    swayuda = swselect = false;
    // False here, unlike its default, so the first outside help check shows its notice.
    sw2 = false;
    sw = 0;
    ju_dentrofuera = {};
    ar_dentrofuera = {};

    activarbotones();
    Buscar_habita();
    cambiar_panel("PanelConectar");
    if (Anima)
        if (auto* a = Anima->get<anim::ClipPlayer>()) a->play("load");
    OnClickConnectToMaster();
}

// ---- lobby ---------------------------------------------------------------------------------------

void Nueva_Arana::OnClickConnectToMaster() {
    set_color(Texto, kRed);
    set_text(Texto, "Connecting With Multiplayer Game");
    // The connectivity check runs in the background: its answer decides, not its starting value.
    if (frame::CheckInternet::HayInternet && frame::CheckInternet::HayInternet->checking()) {
        start_sequence(esperar_internet());
        return;
    }
    if (!siinternet()) {
        cambiar_panel("CanvasNOinternet");
        return;
    }
    if (!sesion) {
        error_panel();
        return;
    }
    if (sesion->conectado()) {
        (void)sesion->unirse_lobby();
        start_sequence(yaconectado());
        return;
    }
    // A second tap while the address is still being found waits on the same look-up.
    if (conexion_seq_) stop_sequence(conexion_seq_);
    conexion_seq_ = start_sequence(conectar_al_saber());
}

std::optional<core::Result<std::string>> Nueva_Arana::direccion_lista() {
    const std::string configured = core::Config::current().get("rooms_url");
    if (!configured.empty()) {
        busqueda_.reset();
        return core::Result<std::string>(configured);
    }
    if (!busqueda_) busqueda_ = std::make_shared<net::RoomsAddressLookup>();
    auto r = busqueda_->result();
    if (r) busqueda_.reset();
    return r;
}

core::Sequence Nueva_Arana::conectar_al_saber() {
    std::optional<core::Result<std::string>> where;
    while (!(where = direccion_lista())) co_await core::next_frame();
    conexion_seq_ = 0;
    if (!sesion) co_return;
    if (!*where) {
        core::log_warning("rooms", "no room service: " + where->why());
        error_panel();
        co_return;
    }
    if (core::Status s = sesion->conectar(where->value(), NicknameJugar); !s) {
        core::log_warning("rooms", "connect: " + s.why());
        error_panel();
    }
}

void Nueva_Arana::al_conectar() {
    if (guardado_ && !volviendo_ && !en_partida) {
        volviendo_ = true;
        intentos_ = 0;
        limite_ = JuegoTunables::restart_attempts;  // a few tries: the lobby is there otherwise
        ficha_ = guardado_->ficha;
        habitacion = guardado_->sala;
        juego = guardado_->zona;
        zona = multiplayer::prefijo_zona(juego);
        cambiar_panel("PanelConectar");
        set_color(Texto, kRed);
        set_text(Texto, "Reconnecting...");
    }
    if (volviendo_) {
        if (core::Status s = sesion->reanudar(habitacion, ficha_); !s) volver_mas_tarde();
        return;
    }
    (void)sesion->unirse_lobby();
    start_sequence(yaconectado());
}

core::Sequence Nueva_Arana::esperar_internet() {
    while (frame::CheckInternet::HayInternet && frame::CheckInternet::HayInternet->checking())
        co_await core::next_frame();
    OnClickConnectToMaster();
}

// Waits for the lobby, then opens the zone menu. If lobby_wait runs out first, it disconnects and
// goes back to the "Menu" scene.
core::Sequence Nueva_Arana::yaconectado() {
    set_color(Texto, kGreen);
    set_text(Texto, "Connected To Multiplayer Game");
    swexito = true;
    // The room list needs the lobby itself, so that is what is waited for.
    while (!(sesion && sesion->en_lobby())) {
        // Unscaled time, so the wait runs out even when the time scale is 0.
        tmp_exito += world().time().unscaled_delta();
        if (tmp_exito > JuegoTunables::lobby_wait) {
            swexito = false;
            break;
        }
        co_await core::next_frame();
    }
    tmp_exito = 0;
    if (swexito) {
        cambiar_panel("MenuCampos");
        if (auto it = panels.find("MenuCampos"); it != panels.end() && it->second)
            if (auto* a = it->second->get<anim::ClipPlayer>()) a->play("Campos");
    } else {
        if (siinternet() && sesion) sesion->desconectar();
        salirfin();
    }
}

void Nueva_Arana::al_entrar_lobby() {}

void Nueva_Arana::al_salir_lobby() { cachedRoomList.vaciar(); }

// Refreshes both the entries of the chosen zone and the zone buttons, since either may be on
// screen when a new list comes in.
void Nueva_Arana::al_lista_salas(const std::vector<net::RoomInfo>& rooms) {
    cachedRoomList.actualizar(rooms);
    Menuzonas();
    Buscar_habita();
}

void Nueva_Arana::Buscar_habita() {
    const auto lit = cachedRoomList.zonas_abiertas();
    for (int z = 0; z < multiplayer::kZonas; ++z) set_sprite(cBoton[z], yboton, lit[z] ? 1 : 0);
    rotular_zonas();
}

void Nueva_Arana::activarbotones() {
    for (int n = 2; n <= 5; ++n) {
        bool open = frame::EstadoJuego::estadoJuego && frame::EstadoJuego::estadoJuego->cargarpuntos(n - 1) >= pun2nivel;
        set_sprite(llave[n - 1], mboton, open ? 0 : 1);
    }
    rotular_zonas();
}

void Nueva_Arana::rotular_zonas() {
    const auto lit = cachedRoomList.zonas_abiertas();
    auto* e = frame::EstadoJuego::estadoJuego;
    for (int z = 1; z <= multiplayer::kZonas; ++z) {
        const int before = z > 1 && e ? e->cargarpuntos(z - 1) : 0;
        const bool open = z == 1 || before >= pun2nivel;
        // A locked zone tells the points still needed in the zone before it.
        std::string line = lit[z - 1] ? "A room is waiting" : "New room";
        if (!open) line = std::to_string(pun2nivel - before) + " pts in zone " + std::to_string(z - 1);
        set_text(rotulo_zona[z - 1], line);
    }
}

void Nueva_Arana::Campo0(int zone) {
    // juego - 1 indexes the per-zone lists further on, so a zone outside 1 to 5 stops here.
    if (zone < 1 || zone > 5) return;
    juego = zone;
    zona = multiplayer::prefijo_zona(zone);
    if (frame::EstadoJuego::estadoJuego) frame::EstadoJuego::estadoJuego->Recibenum_escena(zone);
    bool open = zone == 1 ||
                (frame::EstadoJuego::estadoJuego && frame::EstadoJuego::estadoJuego->cargarpuntos(zone - 1) >= pun2nivel);
    juego_select(zone, open);
}

void Nueva_Arana::juego_select(int, bool unlocked) {
    // Refuses the click while a room is being joined, or when an advert takes its place.
    if (!zone_choice_allowed(num_click2)) return;
    if (unlocked) {
        cambiar_panel("PanelZonas");
        Menuzonas();
    } else {
        zone_locked("Have " + std::to_string(pun2nivel) + " points or more from the previous game zone.");
    }
}

void Nueva_Arana::SalirNoActivo() { cambiar_panel("MenuCampos"); }
void Nueva_Arana::salirMenuzona() { cambiar_panel("MenuCampos"); }

// Rebuilds the room entries from the cached list. The old ones are destroyed first, or each new
// list would add a further set below them.
void Nueva_Arana::Menuzonas() {
    for (auto& e : itemsCampo)
        if (e) world().destroy(e.get());
    itemsCampo.clear();
    // Empty until a zone is picked, while room lists can already be coming in.
    if (zona.empty()) return;
    set_sprite(llave_select, mboton, 0);
    set_sprite(Campo_select, mcampo, juego - 1);
    if (!itemCampo || !gridCampo) return;
    for (const auto& entry : cachedRoomList.entradas(zona, nombres_)) {
        core::Object* o = world().instantiate(*itemCampo, gridCampo.get());
        if (!o) continue;
        o->set_name("itemCampo");
        if (auto* z = o->get<multiplayer::ItemZ>()) {
            z->mname = entry.mname;
            z->juga = entry.juga;
            z->aplicar_aspecto();
        }
        itemsCampo.push_back(o);
    }
    if (scrollRectCampo)
        if (auto* s = scrollRectCampo->get<ui::ScrollRect>()) s->set_normalized_position({0, 1});
}

void Nueva_Arana::jugarAqui(const std::string& habi) {
    // en_partida keeps a further click from joining another room once one is entered.
    if (habi.empty() || en_partida) return;
    cambiar_panel("PanelConectar");
    if (Anima)
        if (auto* a = Anima->get<anim::ClipPlayer>()) a->play("load");
    set_color(Texto, kGreen);
    set_text(Texto, "Starting Game Zone ");
    habitacion = habi;
    conecta();
}

void Nueva_Arana::conecta() {
    // The lobby may have been lost since the menu was drawn, so it is tested again before joining.
    if (!sesion || !sesion->conectado() || !sesion->en_lobby()) {
        error_panel();
        return;
    }
    if (!habitacion.empty()) conectroom();
}

void Nueva_Arana::conectroom() {
    // Blocks the zone buttons through zone_choice_allowed while the join is under way;
    // al_fallar_union and al_fallar_creacion set it back.
    swcampo = false;
    if (core::Status s = sesion->unirse_o_crear(habitacion); !s) {
        core::log_warning("rooms", "join: " + s.why());
        error_panel();
    }
}

void Nueva_Arana::error_panel(const std::string& why) {
    CerrarPanel();
    cambiar_panel("CanvasNOconection");
    if (core::Object* t = world().find("texto_nocon")) set_text(core::Ref<core::Object>(t), why);
}

void Nueva_Arana::al_fallar_union(net::JoinFailure why) {
    if (volviendo_) {
        // Just after a crash the room may not have let the old link go yet: the seat is held
        // only once it has, so a refused seat is asked for again a few times.
        if (why == net::JoinFailure::SeatExpired && intentos_ < limite_) {
            volver_mas_tarde();
            return;
        }
        // The seat is gone or the room is over: nothing to return to.
        volviendo_ = false;
        core::log_warning("rooms", std::string("rejoin refused: ") +
                                       (why == net::JoinFailure::Ended ? "the room's match ended" : "the seat is no longer held"));
        multiplayer::eventos::net("rejoin failed");
        if (guardado_ && !en_partida) {
            olvidar_asiento();
            // Started again after the seat went: the lobby as on any start.
            guardado_.reset();
            habitacion.clear();
            (void)sesion->unirse_lobby();
            start_sequence(yaconectado());
            return;
        }
        sin_asiento(why == net::JoinFailure::Ended);
        return;
    }
    swcampo = true;
    error_panel(why == net::JoinFailure::NicknameTaken ? "A player in that room goes by your name."
                                                        : "The connection to the game was lost.");
}

void Nueva_Arana::al_fallar_creacion() {
    swcampo = true;
    error_panel();
}

void Nueva_Arana::al_desconectar(net::DisconnectCause) {
    if (swtipodesconect) return;
    // Out of the match with its result stored: the lost screen stays, only the view of the
    // room goes (the player leaves from the lost screen as ever).
    if (fuera_de_juego()) {
        if (mirando_) DejarMirar();
        return;
    }
    // A link lost mid-match: back to the held seat, behind the connecting panel.
    if (volviendo_) {
        volver_mas_tarde();
        return;
    }
    if (en_partida && sw == 0 && sesion && !sesion->ficha().empty()) {
        volviendo_ = true;
        intentos_ = 0;
        limite_ = intentos_volver;
        ficha_ = sesion->ficha();
        cambiar_panel("PanelConectar");
        set_color(Texto, kRed);
        set_text(Texto, "Reconnecting...");
        volver_mas_tarde();
        return;
    }
    error_panel();
}

void Nueva_Arana::volver_mas_tarde() {
    if (intentos_ >= limite_) {
        volviendo_ = false;
        multiplayer::eventos::net("rejoin failed");
        sin_asiento(false);
        return;
    }
    const float wait = JuegoTunables::rejoin_first_wait * float(1 << intentos_);
    ++intentos_;
    start_sequence(volver_tras(wait));
}

core::Sequence Nueva_Arana::volver_tras(float wait) {
    co_await core::wait_seconds(wait);
    if (!volviendo_ || !sesion) co_return;
    if (sesion->conectado()) {
        al_conectar();
        co_return;
    }
    std::optional<core::Result<std::string>> where;
    while (!(where = direccion_lista())) co_await core::next_frame();
    if (!volviendo_ || !sesion) co_return;
    if (!*where) {
        core::log_warning("rooms", "no room service: " + where->why());
        volver_mas_tarde();
        co_return;
    }
    if (core::Status s = sesion->conectar(where->value(), NicknameJugar); !s) volver_mas_tarde();
}

void Nueva_Arana::sin_asiento(bool room_ended) {
    if (room_ended && en_partida) {
        // The match ended meanwhile: shown as any end is.
        olvidar_asiento();
        if (end_seq_) stop_sequence(end_seq_);
        end_seq_ = 0;
        // Told who won, the end is the one the others saw (his own verdict too, lost with his link).
        if (sesion && !sesion->ganador_cerrada().empty()) {
            RPC_juegoterminado(sesion->ganador_cerrada());
            return;
        }
        sw = 1;
        stop_match_world(Relampago_ ? Relampago_->get<relampago1>() : nullptr);
        setermino();
        return;
    }
    if (!en_partida || ficha_.empty()) {
        olvidar_asiento();
        error_panel();
        return;
    }
    // The seat may still be held (a shard back up within its hold): the token stays for Rejoin.
    CerrarPanel();
    cambiar_panel("PanelVolver");
}

void Nueva_Arana::Reintentar() {
    if (!sesion || ficha_.empty() || sw != 0) return;
    volviendo_ = true;
    intentos_ = 0;
    limite_ = intentos_volver;
    CerrarPanel();
    cambiar_panel("PanelConectar");
    set_color(Texto, kRed);
    set_text(Texto, "Reconnecting...");
    volver_mas_tarde();
}

void Nueva_Arana::Salirerrorconect() {
    stop_all_sequences();
    volviendo_ = false;
    salirfin();
}

// ---- the room's match -------------------------------------------------------------------------

void Nueva_Arana::al_unirse_sala() {
    if (en_partida && sesion->reanudada()) {
        // Back in the held seat: the match here went on; only what changed meanwhile follows.
        volviendo_ = false;
        for (auto it = objetos_.begin(); it != objetos_.end();) {
            if (!sesion->cliente().object(it->first)) {
                if (it->second) world().destroy(it->second.get());
                it = objetos_.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& p : sesion->jugadores())
            if (p.actor != sesion->actor_local()) jugadores.add(p.nickname);
        visualizarMarcador(0);
        if (comenzando) {
            CerrarPanel();
            cambiar_panel("canvasjuego");
        }
        multiplayer::eventos::net("rejoined");
        meta_al_volver();
        return;
    }
    if (sesion->reanudada()) volviendo_ = false;  // a restarted game back in its seat
    en_partida = true;
    jugadores.clear();
    jugadores.add(NicknameJugar);
    for (const auto& p : sesion->jugadores())
        if (p.actor != sesion->actor_local()) jugadores.add(p.nickname);
    if (sesion->es_master() && !sesion->reanudada()) {
        ind_cofre = world().random().range(0, 8);
        (void)sesion->llamar("RPC_trofeo", net::Target::AllBuffered, {std::int32_t(ind_cofre)});
        if (Relampago_)
            if (auto* r = Relampago_->get<relampago1>()) r->iniciarTiempo();
    }
    start_sequence(Antes());
}

// The wait gives RPC_trofeo and the other soldiers time to arrive. posInicial reads ind_cofre
// once, and a call that came later would store the index without moving the trophy.
core::Sequence Nueva_Arana::Antes() {
    visualizarMarcador(0);
    co_await core::wait_seconds(JuegoTunables::before_place);
    posInicial();
}

core::Object* Nueva_Arana::soldier_copy(int k) const {
    return world().find("Jugador" + std::to_string(k));
}

// Fills just the empty references, so it can be called repeatedly as soldiers and spiders appear
// in the world.
void Nueva_Arana::buscarJugadores() {
    if (!player) player = world().find("Player");
    for (int i = 0; i < 6; ++i) {
        if (i >= int(aranas.size())) aranas.resize(6);
        if (!aranas[i]) aranas[i] = world().find("Spider" + std::to_string(i + 1));
    }
}

void Nueva_Arana::posInicial() {
    AdvertHook::current().hide_banner();
    buscarJugadores();
    set_shown(Campo[juego - 1], true);
    leertablas(csvFile, std::to_string(juego));
    if (trofeo && ind_cofre >= 0 && ind_cofre < int(tabla.pos_cofre.size()))
        trofeo->transform().set_position(tabla.pos_cofre[ind_cofre]);
    if (!tabla.pos_esqueleto.empty()) poneresqueleto();
    if (!tabla.pos_mapa.empty()) ponermapa();
    if (!tabla.pos_botiquin.empty()) ponerbotiquin();

    const bool master = sesion && sesion->es_master();
    const glm::quat rot = transform().rotation() * glm::angleAxis(glm::radians(-180.0f), glm::vec3(0, 1, 0));
    if (master) {
        static const float xs[6] = {-2, -4, -7, -10, -13, -17};
        for (int i = 1; i <= 6; ++i) {
            // A new master of an old room finds the spiders already there.
            bool exists = false;
            for (const auto& o : sesion->cliente().objects())
                if (o.template_name == multiplayer::plantilla_arana(i) && objetos_.count(o.view)) exists = true;
            if (!exists)
                (void)sesion->crear(multiplayer::plantilla_arana(i), {xs[i - 1], 0.88f, 149}, transform().rotation(),
                                    net::Ownership::Room);
        }
    }
    auto puesto = multiplayer::elegir_puesto(master, soldier_copy(2) != nullptr, soldier_copy(3) != nullptr);
    plantilla_ = puesto.plantilla;
    pos_soldado = multiplayer::punto_salida(juego, puesto.columna);
    core::EventLog::zone(juego, 0);
    if (player && guardado_ && sesion && sesion->reanudada()) {
        // Back after a restart: the room kept the soldier; it stands where it was last streamed
        // with what it had.
        player->transform().set_position(guardado_->posicion);
        lavida = guardado_->salud;
        show_health_rounded();
        puntuacion = guardado_->puntos;
        set_text(puntos_player1, std::to_string(puntuacion));
        num_granada = guardado_->granadas;
        set_text(tex_granada, std::to_string(num_granada));
        guardado_.reset();
    } else if (sesion) {
        auto made = sesion->crear(puesto.plantilla, pos_soldado, rot, net::Ownership::Player);
        if (!made) core::log_warning("rooms", "soldier: " + made.why());
    }
    start_sequence(Comenzando());
}

core::Sequence Nueva_Arana::Comenzando() {
    co_await core::wait_seconds(JuegoTunables::before_place);
    CerrarPanel();
    PanelAbierto.clear();
    cambiar_panel("canvasjuego");
    // From here on update runs the match steps and the back key asks before leaving.
    comenzando = true;
    ju_dentrofuera = {};
    ar_dentrofuera = {};
    ju_dentrofuera[0] = 1;
    text_enabled(textdistancia1, true);
}

bool Nueva_Arana::objeto_legitimo(const net::NetObject& o) {
    if (!sesion) return true;
    if (o.ownership == net::Ownership::Room) {
        // Spiders are the room's and made by its master only.
        bool spider = false;
        for (int i = 1; i <= 6; ++i) spider |= o.template_name == multiplayer::plantilla_arana(i);
        return spider && sesion->de_master(o.creator, "spawn " + o.template_name);
    }
    // A player brings one soldier of his own.
    if (o.template_name != "Jugador1" && o.template_name != "Jugador2" && o.template_name != "Jugador3") return false;
    return soldado_de(o.creator) == nullptr || o.creator == sesion->actor_local();
}

void Nueva_Arana::al_crear_objeto(const net::NetObject& o) {
    if (!fabricar) return;
    // A return to a held seat lists what this device still shows.
    if (auto it = objetos_.find(o.view); it != objetos_.end() && it->second) return;
    if (!objeto_legitimo(o)) {
        rechazar("object " + o.template_name, o.creator);
        return;
    }
    const bool own = sesion && o.creator == sesion->actor_local() && o.ownership == net::Ownership::Player;
    core::Object* made = fabricar(o, own);
    if (!made) return;
    objetos_[o.view] = made;
    if (!own && o.ownership == net::Ownership::Player && caidos_.count(o.creator)) abatir(*made);
    if (own) {
        player = made;
        ju_dentrofuera[0] = 1;
        if (micamara)
            if (auto* c = micamara->get<render::Camera>()) c->set_enabled(false);
        if (rain) rain->transform().set_position(made->transform().position());
    }
    buscarJugadores();
}

void Nueva_Arana::al_borrar_objeto(const net::NetObject& o) {
    auto it = objetos_.find(o.view);
    if (it == objetos_.end()) return;
    if (it->second) world().destroy(it->second.get());
    objetos_.erase(it);
}

void Nueva_Arana::al_entrar_jugador(const net::Player& p) {
    notice(p, playerentrado);
    jugadores.add(p.nickname);
    // Back in his held seat: his soldier returns where the room kept it, with his points.
    if (auto it = ausentes_.find(p.nickname); it != ausentes_.end()) {
        jugadores.set(p.nickname, it->second);
        ausentes_.erase(it);
    }
    if (sesion)
        for (const auto& o : sesion->cliente().objects())
            if (o.creator == p.actor && o.ownership == net::Ownership::Player) al_crear_objeto(o);
    visualizarMarcador(0);
    multiplayer::eventos::player("joined", multiplayer::nombre_visible(p.nickname));
}

void Nueva_Arana::al_salir_jugador(const net::Player& p) {
    notice(p, playersalido);
    // His seat may be held for him: his soldier leaves this screen now, his points are kept.
    ausentes_[p.nickname] = jugadores.points(p.nickname);
    if (sesion)
        for (const auto& o : sesion->cliente().objects())
            if (o.creator == p.actor && o.ownership == net::Ownership::Player)
                if (auto it = objetos_.find(o.view); it != objetos_.end()) {
                    if (it->second) world().destroy(it->second.get());
                    objetos_.erase(it);
                }
    jugadores.remove(p.nickname);
    visualizarMarcador(0);
    multiplayer::eventos::player("left", multiplayer::nombre_visible(p.nickname));
}

void Nueva_Arana::notice(const net::Player& p, const std::string& phrase) {
    set_shown(newPlayer, true);
    set_shown(tex_newplayer, true);
    set_text(tex_newplayer, multiplayer::nombre_visible(p.nickname) + " " + phrase);
    start_sequence(New_playerGame());
}

core::Sequence Nueva_Arana::New_playerGame() {
    co_await core::wait_seconds(JuegoTunables::notice_time);
    set_shown(newPlayer, false);
    set_shown(tex_newplayer, false);
}

void Nueva_Arana::al_cambiar_master(int actor) {
    // Out of the match, this device would hold the spiders still: the role goes on at once.
    if (sesion && actor == sesion->actor_local() && caido_ && xnombre.empty()) ceder_master();
    if (sesion && actor == sesion->actor_local() && en_partida && sw == 0) {
        relevo_ = Relevo{};
        relevo_.activo = true;
        relevo_.desde = world().time().time();
        for (int i = 0; i < 6 && i < int(aranas.size()); ++i)
            if (aranas[i]) relevo_.inicio[i] = relevo_.antes[i] = aranas[i]->transform().position();
    }
    std::string name;
    if (sesion)
        for (const auto& p : sesion->jugadores())
            if (p.actor == actor) name = multiplayer::nombre_visible(p.nickname);
    multiplayer::eventos::master(name);
}

void Nueva_Arana::visualizarMarcador(int d) {
    if (d == 0)
        for (auto& m : marca_player) set_shown(m, false);
    int k = 0;
    for (const auto& [nick, points] : jugadores.entries()) {
        if (k >= 3) break;
        set_text(mnombre_player[k], multiplayer::nombre_visible(nick));
        // A fallen player keeps his row and points, in a muted ink.
        if (mnombre_player[k])
            if (auto* t = mnombre_player[k]->get<ui::Text>()) {
                if (!tinta_nombre_[k]) tinta_nombre_[k] = t->color;
                t->color = caido_nick(nick) ? kCaido : *tinta_nombre_[k];
            }
        set_sprite(mbande_player[k], banderines, multiplayer::bandera_de(nick));
        set_text(mpuntos_player[k], std::to_string(points));
        if (d == 0) set_shown(marca_player[k], true);
        ++k;
    }
    mostrar_pings();
}

std::string Nueva_Arana::texto_ping(int ms) { return ms < 0 ? std::string() : std::to_string(ms) + " ms"; }

void Nueva_Arana::mostrar_pings() {
    int k = 0;
    for (const auto& entry : jugadores.entries()) {
        if (k >= 3) break;
        const std::string& nick = entry.first;
        int ms = -1;
        if (sesion && ping_de) {
            if (nick == NicknameJugar) {
                ms = ping_de(sesion->actor_local());
            } else {
                for (const auto& p : sesion->jugadores())
                    if (p.nickname == nick) ms = ping_de(p.actor);
            }
        }
        set_text(mping_player[k], texto_ping(ms));
        ++k;
    }
    for (; k < 3; ++k) set_text(mping_player[k], "");
}

void Nueva_Arana::RPC_trofeo(int trofe) {
    if (trofe < 0 || trofe > 7) return;
    ++trofeos_;
    ind_cofre = trofe;
}

// puntos is a total and not a gain: after 100 and then 150 the entry holds 150, so replayed calls
// end at the latest score.
void Nueva_Arana::RPC_puntos(const std::string& inombre, int puntos) {
    if (inombre.empty()) return;
    jugadores.set(inombre, puntos);
    visualizarMarcador(1);
}

void Nueva_Arana::Puntuacion(int puntos) {
    DirectorBase::Puntuacion(puntos);
    // With a session the board is updated when the call comes back to this device; without one,
    // RPC_puntos is run directly.
    if (sesion) (void)sesion->llamar("RPC_puntos", net::Target::AllBuffered, {NicknameJugar, std::int32_t(puntuacion)});
    else RPC_puntos(NicknameJugar, puntuacion);
}

int Nueva_Arana::area_de(const core::Object& soldier) const {
    return area_reader ? area_reader(soldier) : 1;
}

void Nueva_Arana::fuera_dentro() {
    if (!sesion || !sesion->es_master() || !player) return;
    bool inside = false, outside = false;
    for (const char* n : {"Player", "Jugador1", "Jugador2", "Jugador3"})
        if (core::Object* s = world().find(n); s && !aranea::world::is_fallen(*s)) {
            const int a = area_de(*s);
            if (a == 2) inside = true;
            else outside = true;
        }
    ju_dentrofuera[0] = area_de(*player);
    for (int i = 0; i < int(aranas.size()) && i < 6; ++i) {
        core::Object* s = aranas[i].get();
        if (!s || !spider_mover) continue;
        int want = 1;
        if (inside && outside) want = i < 3 ? 2 : 1;
        else if (inside) want = 2;
        spider_mover(*s, want);
    }
}

void Nueva_Arana::dentro_edificio(int den) {
    ju_dentrofuera[0] = den;
    if (area_writer && player) area_writer(*player, den);
}

void Nueva_Arana::sobre_terreno_abierto(bool fuera) {
    // Once the match is decided sw is no longer 0, and walking outside must not bring back the
    // lightning that stop_match_world turned off.
    if (!Relampago_ || sw != 0) return;
    if (auto* r = Relampago_->get<relampago1>()) {
        if (fuera) r->rayoson();
        else r->rayosoff();
    }
}

// ---- padlocks ----------------------------------------------------------------------------------

void Nueva_Arana::Candado1_roto() {
    // Zone 2 is left out for the first padlock; the second has no such exception.
    if (juego < 1 || juego > 5 || juego == 2 || !puerta1[juego - 1]) return;
    if (auto* d = puerta1[juego - 1]->get<world::Puerta1>()) d->CandadoRoto();
}

void Nueva_Arana::Candado2_roto() {
    if (juego < 1 || juego > 5 || !puerta2[juego - 1]) return;
    if (auto* d = puerta2[juego - 1]->get<world::Puerta2>()) d->CandadoRoto2();
}

std::vector<core::Object*> Nueva_Arana::padlock_doors() const {
    if (juego < 1 || juego > 5) return {};
    // Padlock 1 comes first, then padlock 2. Either pointer can be null when its reference is
    // empty, so callers have to test them.
    return {puerta1[juego - 1].get(), puerta2[juego - 1].get()};
}

// Breaks the padlock here at once and then tells the room. The call also comes back to this
// device, so CandadoRoto has to accept being called twice.
void Nueva_Arana::Candado1_rotopri() {
    Candado1_roto();
    if (sesion) (void)sesion->llamar("RPC_candado1", net::Target::AllBuffered, {std::int32_t(1)});
}

void Nueva_Arana::Candado2_rotopri() {
    Candado2_roto();
    if (sesion) (void)sesion->llamar("RPC_candado2", net::Target::AllBuffered, {std::int32_t(1)});
}

// ---- running match -------------------------------------------------------------------------------

void Nueva_Arana::back_key() {
    if (!core::Device::back_pressed()) return;
    // While typing a chat line, the back key only leaves the field.
    if (auto* ui = ui::UiSystem::of(world()); ui && ui->focused_field()) {
        ui->set_focus(nullptr);
        return;
    }
    // A panel over the match or the lobby (settings, chat, a notice, the room list) closes first.
    if (frame::CierreAtras::cerrar_arriba(world())) return;
    if (comenzando && sw == 0) {
        sonito(6);
        AdvertHook::current().show_banner();
        cambiar_panel("panelexit");
    } else {
        swtipodesconect = true;
        if (siinternet() && sesion) sesion->desconectar();
        salirfin();
    }
}

void Nueva_Arana::guardar_asiento() {
    if (!en_partida || !comenzando || sw != 0 || !player || !sesion || !sesion->en_sala() || sesion->ficha().empty()) return;
    multiplayer::Asiento a{habitacion, sesion->ficha(), NicknameJugar, juego, player->transform().position(), lavida,
                           puntuacion, num_granada};
    if (!archivo_ || !archivo_->guardar(a)) core::log_warning("rooms", "cannot keep the seat in the data directory");
}

void Nueva_Arana::olvidar_asiento() {
    if (archivo_) archivo_->olvidar();
}

void Nueva_Arana::vigilar_relevo() {
    if (!relevo_.activo) return;
    bool moved = false;
    for (int i = 0; i < 6 && i < int(aranas.size()); ++i) {
        if (!aranas[i]) continue;
        const glm::vec3 p = aranas[i]->transform().position();
        relevo_.paso_mayor = std::max(relevo_.paso_mayor, glm::distance(p, relevo_.antes[i]));
        relevo_.antes[i] = p;
        moved |= glm::distance(p, relevo_.inicio[i]) > JuegoTunables::takeover_moved;
    }
    if (!moved) return;
    relevo_.activo = false;
    multiplayer::eventos::takeover(world().time().time() - relevo_.desde, relevo_.paso_mayor);
}

void Nueva_Arana::update() {
    const float dt = world().time().delta();
    vigilar_relevo();
    revisar_reclamos();
    back_key();
    tmp_dentrofuera += dt;
    if (tmp_dentrofuera > JuegoTunables::side_period) {
        tmp_dentrofuera = 0;
        buscarJugadores();
        fuera_dentro();
        guardar_asiento();
        // Made master again while out (the living all gone a moment): one back takes it on.
        if (caido_ && xnombre.empty()) ceder_master();
    }
    paso_mirar();
    tmp_ping_ += world().time().unscaled_delta();
    if (tmp_ping_ > JuegoTunables::ping_period) {
        tmp_ping_ = 0;
        if (en_partida) mostrar_pings();
    }
    if (!comenzando) return;

    step_keys(false);
    step_map_view();
    if (player) step_half_second();
    step_death();
    step_warning_timeout();
    step_blood_timeout();
    step_healing();
    step_medkit_move();
    if (!swyamapa) return;
    step_help_check();
}

void Nueva_Arana::Granada() {
    if (num_granada <= 0) return;
    // The count goes down just when there is a soldier to throw, so a press without one costs no
    // grenade.
    if (SoldierLink* s = soldier_of(player.get())) {
        s->Granada();
        num_granada -= 1;
        set_text(tex_granada, std::to_string(num_granada));
    }
}

void Nueva_Arana::noSalir() {
    sonito(5);
    AdvertHook::current().hide_banner();
    cambiar_panel("canvasjuego");
}

void Nueva_Arana::salirEsc() { salirfin(); }

void Nueva_Arana::salirfin() {
    if (salir_) return;
    salir_ = true;
    swtipodesconect = true;
    stop_all_sequences();
    if (en_partida) olvidar_asiento();  // left for good
    if (sesion && siinternet()) {
        if (sesion->en_sala()) (void)sesion->salir_sala();
        if (sesion->conectado()) sesion->desconectar();
    }
    if (frame::Loading::Instancia) frame::Loading::Instancia->CargarEscena("Menu");
}

void Nueva_Arana::heridasNo() {
    tiemposangre = 0;
    set_shown(panelsangre, false);
    swsangre = false;
}

// on_bite, when set, takes the damage over completely and heridasSi is not called from here.
void Nueva_Arana::mordisco(float damage) {
    if (on_bite) on_bite(damage);
    else heridasSi(damage);
}

void Nueva_Arana::ayuda() {
    if (swayuda) {
        // The same toggle as in the base, read from swselect; map_open sets swselect and swcamara
        // alike.
        map_open(!swselect && world().time().scale() != 0);
        return;
    }
    DirectorBase::ayuda();
}

// ---- end ---------------------------------------------------------------------------------------------

void Nueva_Arana::EndPartida() {
    // Decided, out of the match, or the claim waits for its verdict.
    if (!xnombre.empty() || sw != 0 || meta_.activa) return;
    if (!sesion) {
        sw = 2;
        RPC_juegoterminado(NicknameJugar);
        return;
    }
    if (!sesion->en_sala()) {
        // Cut off from the room, a goal here is a win no one else hears of: it waits for the seat.
        meta_pendiente_ = true;
        return;
    }
    reclamar_meta();
}

bool Nueva_Arana::en_cofre() const {
    return player && trofeo &&
           multiplayer::Reclamos::al_alcance(player->transform().position(), trofeo->transform().position(),
                                             multiplayer::ReclamoTunables::trophy_reach);
}

void Nueva_Arana::reclamar_meta() {
    // The judge sees his own soldier at the chest: his goal is his verdict, and it waits for
    // the room's word like any claim (he may no longer be the judge there).
    const double wait = multiplayer::ReclamoTunables::verdict_wait;
    meta_ = {true, sesion->actor_master(), world().time().time() + wait, reloj_red() + wait};
    if (sesion->es_master()) return dar_veredicto(NicknameJugar);
    (void)sesion->llamar("RPC_meta", net::Target::MasterClient, {NicknameJugar});
}

void Nueva_Arana::esperar_veredicto() {
    if (!sesion) return;
    if (veredicto_.activo) {
        // Unanswered within the wait or lost with the link: this device may judge again.
        const bool late = world().time().time() >= veredicto_.until && reloj_red() >= veredicto_.link_until;
        if (late || !sesion->en_sala()) veredicto_.activo = veredicto_dado_ = false;
    }
    if (!meta_.activa) return;
    if (!sesion->en_sala()) {
        // The claim may be lost with the link: asked again from the seat, if still at the chest.
        meta_.activa = false;
        meta_pendiente_ = true;
        return;
    }
    const bool new_judge = sesion->actor_master() != meta_.master;
    const bool late = world().time().time() >= meta_.until && reloj_red() >= meta_.link_until;
    if (!new_judge && !late) return;
    meta_.activa = false;
    // A master gone with the claim, or a refusal (said by silence): asked again while the
    // soldier still stands there, else the chest waits to be reached again.
    if (en_cofre()) return reclamar_meta();
    if (trofeo)
        if (auto* f = trofeo->get<world::FinJuego1>()) f->rearmar();
}

void Nueva_Arana::juzgar_meta(int actor) {
    // Only the judge of the moment hears claims; one that reaches a former master is asked
    // again of the new one by its claimer.
    if (!sesion || !sesion->es_master() || veredicto_dado_ || !xnombre.empty()) return;
    const std::string who = nick_de(actor);
    if (who.empty()) return;
    for (const Reclamo& r : pendientes_)
        if (r.actor == actor && r.what == "goal") return;  // already being judged
    reclamar(actor, "goal", [this] { return trofeo ? trofeo->transform().position() : glm::vec3(1e9f); },
             multiplayer::ReclamoTunables::trophy_reach, [this, who] { dar_veredicto(who); });
}

void Nueva_Arana::dar_veredicto(const std::string& winner) {
    // The first claim confirmed wins; one judged meanwhile finds the match decided.
    if (veredicto_dado_ || !xnombre.empty() || !sesion->es_master()) return;
    const double wait = multiplayer::ReclamoTunables::verdict_wait;
    const core::Status sent = sesion->llamar_confirmado("RPC_juegoterminado", net::Target::AllBuffered,
                                                        {winner, std::int32_t(2)}, [this] { veredicto_rechazado(); });
    if (!sent) return;
    veredicto_dado_ = true;
    veredicto_ = {true, world().time().time() + wait, reloj_red() + wait};
}

void Nueva_Arana::veredicto_rechazado() {
    // Most often the role moved before the verdict reached the room: the claims it judged are
    // asked again of the new master (this device's own too, through its wait); nothing ended.
    veredicto_.activo = veredicto_dado_ = false;
    ++veredictos_rechazados_;
    core::log_warning("rooms", "own goal verdict refused by the room; the match plays on");
    multiplayer::eventos::refused("own goal verdict", sesion ? sesion->actor_local() : 0);
}

void Nueva_Arana::meta_al_volver() {
    if (!meta_pendiente_) return;
    meta_pendiente_ = false;
    if (sw != 0) return;
    // Still at the chest, the goal goes to the room now and is judged as any; moved off it, the
    // chest is there to be reached again.
    if (en_cofre()) {
        EndPartida();
        return;
    }
    if (trofeo)
        if (auto* f = trofeo->get<world::FinJuego1>()) f->rearmar();
}

void Nueva_Arana::RPC_juegoterminado(const std::string& cnombre) {
    if (cnombre.empty()) return;
    xnombre = cnombre;
    meta_.activa = meta_pendiente_ = false;
    if (trofeo) trofeo->transform().set_position(posinicialtrofeo);
    if (cnombre != NicknameJugar) FinEliminado();
    else PartidaGanada();
}

void Nueva_Arana::FinEliminado() {
    if (sw == 0 && xnombre.empty() && !caido_) {
        // Dead while the others play on: they learn it (a late joiner too), and neither the
        // master's role nor a claim to it stays with a device whose spiders will stand still.
        caido_ = true;
        if (sesion && sesion->en_sala()) (void)sesion->llamar("RPC_eliminado", net::Target::AllBuffered, {std::int32_t(1)});
        if (core::Object* o = world().find("changemaster"))
            if (auto* cm = o->get<multiplayer::changemaster>()) cm->fuera = true;
        ceder_master();
    }
    if (end_seq_) stop_sequence(end_seq_);
    end_seq_ = start_sequence(acabado());
    end_sound(gameOverperdido);
    sw = 1;
}

void Nueva_Arana::PartidaGanada() {
    if (end_seq_) stop_sequence(end_seq_);
    end_seq_ = start_sequence(acabado());
    end_sound(gameOverganado);
    sw = 2;
}

core::Sequence Nueva_Arana::acabado() {
    co_await core::wait_seconds(JuegoTunables::end_delay);
    // Cleared as soon as the wait is over, so a later end event doesn't try to stop a sequence
    // that has done its work.
    end_seq_ = 0;
    stop_match_world(Relampago_ ? Relampago_->get<relampago1>() : nullptr);
    setermino();
}

void Nueva_Arana::setermino() {
    // The match ended for everybody while watching: the end screen as it always comes.
    if (mirando_) terminar_mirar();
    ++ended_;
    olvidar_asiento();
    set_shown(panels["canvasjuego"], false);
    CerrarPanel();
    cambiar_panel("canvasfin");
    sonito(6);
    AdvertHook::current().show_banner();
    auto* e = frame::EstadoJuego::estadoJuego;
    if (sw == 1) {
        if (e) e->resultadojuego(puntuacion, 0);
        start_sequence(PonerInter());
    } else if (sw == 2) {
        if (e) e->resultadojuego(puntuacion, 1);
    }
    actualizarfin();
    multiplayer::eventos::end(sw == 2, puntuacion, multiplayer::nombre_visible(xnombre));
}

void Nueva_Arana::actualizarfin() {
    int c = 0;
    if (auto* e = frame::EstadoJuego::estadoJuego) {
        c = e->cargarpuntos(juego);
        set_text(Text_Record, std::to_string(c));
    }
    for (auto& b : bande) set_shown(b, false);
    for (auto& b : cofre) set_shown(b, false);
    for (int k = 1; k < 3; ++k) {
        set_text(rnombre_player[k], "");
        set_text(rpuntos_player[k], "");
    }
    const auto rows = multiplayer::filas_fin(jugadores, NicknameJugar, puntuacion, xnombre);
    for (int k = 0; k < 3; ++k) {
        if (!rows[k].usada) continue;
        set_sprite(rbande_player[k], banderines, rows[k].bandera);
        set_shown(bande[k], true);
        set_text(rnombre_player[k], rows[k].nombre);
        set_text(rpuntos_player[k], std::to_string(rows[k].puntos));
        if (rows[k].cofre) set_shown(cofre[k], true);
    }
    if (rows[0].usada && puntuacion >= c) set_text(Text_Record, std::to_string(puntuacion));
    set_text(titulo_fin, multiplayer::titular_fin(NicknameJugar, xnombre));
}

// ---- watching a teammate ------------------------------------------------------------------------

void Nueva_Arana::RPC_eliminado(int actor) {
    if (!sesion || actor == 0 || actor == sesion->actor_local()) return;
    caidos_.insert(actor);
    if (core::Object* s = soldado_de(actor)) abatir(*s);
    if (en_partida) visualizarMarcador(1);
}

void Nueva_Arana::abatir(core::Object& copy) {
    // Heard before this device was placed, the death is the room's past: the body already lies.
    if (SoldierLink* s = soldier_of(&copy)) s->caer(!comenzando);
}

bool Nueva_Arana::caido_nick(const std::string& nick) const {
    if (nick == NicknameJugar) return caido_;
    if (!sesion) return false;
    for (const auto& p : sesion->jugadores())
        if (p.nickname == nick) return caidos_.count(p.actor) > 0;
    return false;
}

std::vector<int> Nueva_Arana::vivos() const {
    std::vector<int> v;
    if (!sesion || !sesion->en_sala()) return v;
    for (const auto& p : sesion->jugadores())
        if (p.actor != sesion->actor_local() && !caidos_.count(p.actor) && soldado_de(p.actor)) v.push_back(p.actor);
    return v;
}

bool Nueva_Arana::puede_mirar() const { return fuera_de_juego() && !vivos().empty(); }

void Nueva_Arana::ceder_master() {
    if (!sesion || !sesion->en_sala() || !sesion->es_master()) return;
    const auto v = vivos();
    if (!v.empty()) (void)sesion->pedir_master(v.front());
}

void Nueva_Arana::Mirar() {
    if (mirando_ || !puede_mirar()) return;
    mirando_ = true;
    vigilancia_.empezar(vivos());
    cambiar_panel("PanelMirar");
    // The own soldier leaves the spiders' sight, so they go on as the room moves them.
    if (player) player->set_active(false);
    for (auto& a : aranas)
        if (SpiderLink* s = spider_of(a.get())) s->inicia_arana();
    if (camara_mirar) camara_mirar->set_active(true);
    paso_mirar();
}

void Nueva_Arana::SiguienteMirar() {
    if (!mirando_) return;
    vigilancia_.actualizar(vivos());
    vigilancia_.siguiente();
    paso_mirar();
}

void Nueva_Arana::DejarMirar() {
    if (!mirando_) return;
    terminar_mirar();
    cambiar_panel("canvasfin");
}

void Nueva_Arana::terminar_mirar() {
    mirando_ = false;
    vigilancia_.dejar();
    if (camara_mirar) {
        if (auto* c = camara_mirar->get<CamaraMirar>()) c->seguir(nullptr);
        camara_mirar->set_active(false);
    }
    for (auto& a : aranas)
        if (SpiderLink* s = spider_of(a.get())) s->detenerarana();
    if (player) player->set_active(true);
}

void Nueva_Arana::paso_mirar() {
    if (!mirando_) {
        if (boton_mirar) set_shown(boton_mirar, PanelAbierto == "canvasfin" && puede_mirar());
        return;
    }
    if (!fuera_de_juego()) {
        DejarMirar();
        return;
    }
    const auto v = vivos();
    const int actor = vigilancia_.actualizar(v);
    core::Object* s = actor ? soldado_de(actor) : nullptr;
    if (!s) {
        // Nobody left to watch.
        DejarMirar();
        return;
    }
    if (camara_mirar)
        if (auto* c = camara_mirar->get<CamaraMirar>(); c && c->objetivo() != s) c->seguir(s);
    const std::string nick = nick_de(actor);
    set_text(texto_mirar, "Watching " + multiplayer::nombre_visible(nick) + " - " + std::to_string(jugadores.points(nick)) +
                              " points");
    set_shown(boton_siguiente, v.size() > 1);
}

}  // namespace aranea::match
