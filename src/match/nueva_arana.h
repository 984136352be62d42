// The multiplayer match director on "nueva_arana": the lobby (connection, zone menu, room list,
// join-or-create and its failure panels), the room's match (registry and scoreboard, spawn
// slots, spiders made once by the master, trophy slot and weather from the master, join and
// leave notices, side tick), the match messages, and the end for everybody with its screen.
#pragma once
#include <array>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "match/director_base.h"
#include "platform/core/random.h"
#include "multiplayer/archivo_asiento.h"
#include "multiplayer/item_z.h"
#include "multiplayer/jugadores.h"
#include "multiplayer/lista_salas.h"
#include "multiplayer/sesion_red.h"
#include "multiplayer/vigilancia.h"

namespace aranea::render { class Sprite; }
namespace aranea::net { class RoomsAddressLookup; }

namespace aranea::match {

class relampago1;

struct JuegoTunables {
    static constexpr float lobby_wait = 6.0f;       // s waited for the lobby after connecting
    static constexpr float before_place = 1.0f;     // s from joining to placing the soldier
    static constexpr float notice_time = 3.5f;      // s a join or leave notice stays
    static constexpr float side_period = 4.0f;      // s between side checks
    static constexpr float end_delay = 1.3f;        // s from the decisive event to the end screen
    static constexpr float goal_delay = 0.2f;       // s from touching the trophy to the goal message
    static constexpr float takeover_moved = 0.3f;   // units a spider goes before a take-over counts as done
    static constexpr float rejoin_first_wait = 0.5f;  // s before the first try to return to a lost seat
    static constexpr int rejoin_attempts = 6;          // tries, each wait twice the last (about 30 s in all)
    static constexpr int restart_attempts = 5;         // tries of a restarted game (about 15 s in all)
    static constexpr float ping_period = 1.0f;         // s between refreshes of the scoreboard's pings
};

class Nueva_Arana : public core::ComponentOf<Nueva_Arana, DirectorBase>, public multiplayer::OyenteRed,
                    public multiplayer::SalaElegida {
public:
    Nueva_Arana();
    Nueva_Arana(const Nueva_Arana&) = default;

    // Settings.
    std::array<core::Ref<core::Object>, 5> Campo{};       // zone roots 1..5 (missing zones stay empty)
    std::array<core::Ref<core::Object>, 5> cBoton{};      // zone button images
    std::array<core::Ref<core::Object>, 5> llave{};       // lock images (index 0 unused)
    std::array<core::Ref<core::Object>, 5> rotulo_zona{};  // the line under each zone's picture
    std::vector<std::shared_ptr<render::Sprite>> yboton;  // 0 no open room, 1 open room
    std::vector<std::shared_ptr<render::Sprite>> mcampo;  // zone pictures
    core::Ref<core::Object> Texto, Anima, Campo_select, llave_select, gridCampo, scrollRectCampo, itemCampo;
    core::Ref<core::Object> micamara, rain, newPlayer, tex_newplayer;
    std::array<core::Ref<core::Object>, 3> marca_player{}, mnombre_player{}, mpuntos_player{}, mbande_player{};
    std::array<core::Ref<core::Object>, 3> mping_player{};  // "42 ms" beside each scoreboard row
    std::array<core::Ref<core::Object>, 3> rnombre_player{}, rpuntos_player{}, rbande_player{}, bande{}, cofre{};
    core::Ref<core::Object> Relampago_;
    // The watch view: its camera (off until a player out of the match watches), the lost
    // screen's "Watch" button, the watched player's line and the "Next" button.
    core::Ref<core::Object> camara_mirar, boton_mirar, texto_mirar, boton_siguiente;
    std::array<core::Ref<core::Object>, 5> puerta1{}, puerta2{};  // padlocked doors by zone
    int pun2nivel = 5000;
    int intentos_volver = JuegoTunables::rejoin_attempts;  // tries after a lost link, and after "Rejoin"
    multiplayer::SesionRed* sesion = nullptr;
    // Builds the local object of a networked soldier or spider (the scene supplies it).
    std::function<core::Object*(const net::NetObject&, bool own)> fabricar;
    // The soldier and spider behaviours live above this layer; the scene wires these to them.
    std::function<int(const core::Object&)> area_reader;          // a soldier's or spider's area
    std::function<void(core::Object&, int)> area_writer;         // the own soldier changed area
    std::function<void(core::Object&, int)> spider_mover;        // send a spider to an area
    // The last ping (ms) a player of the room reported, or -1 when none came yet.
    std::function<int(int actor)> ping_de;

    // Lobby state.
    multiplayer::ListaSalas cachedRoomList;
    std::vector<core::Ref<core::Object>> itemsCampo;
    std::string NicknameJugar, zona, habitacion, m_nombreP;
    bool swexito = false, swtipodesconect = false;
    float tmp_exito = 0;
    static inline int num_click2 = 0;  // zone choices since the last interstitial, per run

    // Match state.
    multiplayer::Jugadores jugadores;
    std::string playerentrado = "has joined the game", playersalido = "has left the game";
    std::string xnombre;
    glm::vec3 pos_soldado{0.0f};
    std::array<int, 4> ju_dentrofuera{};
    std::array<int, 6> ar_dentrofuera{};
    float tmp_dentrofuera = 0;
    int sw = 0;  // 0 running, 1 lost, 2 won
    bool en_partida = false;  // the room was joined and the match set up
    std::vector<net::ViewId> vistas_arana;

    void start() override;
    void update() override;
    void on_destroy() override;
    void CambiaLengua() override;

    // Lobby.
    void OnClickConnectToMaster();
    void inicio();
    void Campo0(int zone);
    void juego_select(int zone, bool unlocked);
    void SalirNoActivo();
    void Menuzonas();
    void Buscar_habita();
    void activarbotones();
    // The line under each zone: a waiting room, a new room, or the points a locked zone needs.
    void rotular_zonas();
    void salirMenuzona();
    void jugarAqui(const std::string& habi) override;
    void conecta();
    void conectroom();
    void Salirerrorconect();
    // The seat could not be had back: "Rejoin" tries again from the start, "Menu" leaves.
    void Reintentar();

    // Match flow.
    void posInicial();
    void buscarJugadores();
    void visualizarMarcador(int d);
    // Each scoreboard row's ping as "42 ms" ("" until the player reported one).
    void mostrar_pings();
    // The text a scoreboard row shows for a ping in ms.
    static std::string texto_ping(int ms);
    void fuera_dentro();
    // Area of a soldier object (1 outside, 2 inside) as its copy holds it.
    int area_de(const core::Object& soldier) const;

    // Messages.
    void RPC_trofeo(int trofe);
    void RPC_puntos(const std::string& inombre, int puntos);
    void RPC_juegoterminado(const std::string& cnombre);
    void Candado1_roto();
    void Candado2_roto();
    void Candado1_rotopri();
    void Candado2_rotopri();

    // Running match.
    void Granada() override;
    void noSalir();
    void salirEsc();
    void salirfin();
    void heridasNo();
    // A bite of the own soldier: through its reaction when it listens, else the wound directly.
    void mordisco(float damage);
    std::function<void(float)> on_bite;
    void Puntuacion(int puntos) override;
    void dentro_edificio(int den) override;
    // The storm follows this device's own soldier: on over open ground, off under a roof.
    void sobre_terreno_abierto(bool fuera) override;
    int soldier_side() const override { return ju_dentrofuera[0]; }
    std::vector<core::Object*> padlock_doors() const override;
    bool ending() const override { return sw != 0; }
    void ayuda() override;

    // End.
    void EndPartida() override;
    void FinEliminado() override;
    void PartidaGanada();
    void setermino();
    void actualizarfin();

    // OyenteRed.
    void al_conectar() override;
    void al_desconectar(net::DisconnectCause cause) override;
    void al_entrar_lobby() override;
    void al_salir_lobby() override;
    void al_lista_salas(const std::vector<net::RoomInfo>& rooms) override;
    void al_unirse_sala() override;
    void al_fallar_union(net::JoinFailure) override;
    void al_fallar_creacion() override;
    void al_entrar_jugador(const net::Player& p) override;
    void al_salir_jugador(const net::Player& p) override;
    void al_cambiar_master(int actor) override;
    void al_crear_objeto(const net::NetObject& o) override;
    void al_borrar_objeto(const net::NetObject& o) override;

    // Watching a teammate after this player's soldier died, until the match ends.
    // "Watch" on the lost screen: the view goes to the first teammate still playing.
    void Mirar();
    // A tap on the view or "Next": the next teammate still playing.
    void SiguienteMirar();
    // Back to the lost screen (the back key does the same).
    void DejarMirar();
    bool mirando() const { return mirando_; }
    int mirado() const { return vigilancia_.mirado(); }
    // Teammates still playing whose soldier shows here, in room order.
    std::vector<int> vivos() const;
    // Out of the match by death while the room plays on, with someone to watch.
    bool puede_mirar() const;
    // A player of the room tells that his soldier died (his match goes on without him).
    void RPC_eliminado(int actor);

    // Counters for tests.
    int ended() const { return ended_; }
    int trophy_messages() const { return trofeos_; }
    int refused_claims() const { return rechazos_; }
    int refused_verdicts() const { return veredictos_rechazados_; }  // this device's, refused by the room
    bool volviendo() const { return volviendo_; }
    // The seat file this game holds (null when every one was taken).
    const multiplayer::ArchivoAsiento* archivo_asiento() const { return archivo_.get(); }
    const std::string& plantilla_elegida() const { return plantilla_; }

private:
    core::Sequence yaconectado();
    core::Sequence esperar_internet();  // until the background connectivity check answers
    // The room service's address without waiting: "rooms_url" when set, else the loopback
    // service's once its look-up off the game thread has ended; std::nullopt until then.
    std::optional<core::Result<std::string>> direccion_lista();
    core::Sequence conectar_al_saber();  // connects once the address is known
    std::shared_ptr<net::RoomsAddressLookup> busqueda_;  // the look-up under way, if any
    uint64_t conexion_seq_ = 0;  // the sequence waiting on it to connect
    core::Sequence Antes();
    core::Sequence Comenzando();
    core::Sequence New_playerGame();
    core::Sequence acabado();
    core::Sequence goal_message();
    void notice(const net::Player& p, const std::string& phrase);
    void back_key();
    void error_panel(const std::string& why = "The connection to the game was lost.");
    void registrar_mensajes();
    // The network nickname of a player of the room ("" when not in it).
    std::string nick_de(int actor) const;
    core::Object* soldier_copy(int k) const;
    // The soldier of a player of the room as this device shows it (null when none is shown).
    core::Object* soldado_de(int actor) const;
    double reloj_red() const;  // seconds on the room's clock as seen here; 0 without a session
    // True when actor's soldier, as seen here, is within reach of where (plus the stream slack).
    bool visto_cerca(int actor, const glm::vec3& where, float reach) const;
    core::Object* puerta_candado(int k) const;  // padlocked door 1 or 2 of the zone
    // A networked object is one this device builds: spiders from the master, one soldier a player.
    bool objeto_legitimo(const net::NetObject& o);
    void rechazar(const std::string& what, int actor);  // logged, counted and otherwise ignored
    // A claim by actor to be within reach of where(): accepted at once when this device sees his
    // soldier there, else once the stream brings it there, else refused after a short wait.
    struct Reclamo {
        int actor;
        std::string what;
        std::function<glm::vec3()> where;
        float reach;
        std::function<void()> accept;
        double until;       // game seconds
        double link_until;  // the link's seconds: a fast-stepped game must not outrun the network
    };
    std::vector<Reclamo> pendientes_;
    void reclamar(int actor, const std::string& what, std::function<glm::vec3()> where, float reach,
                  std::function<void()> accept);
    void revisar_reclamos();
    // Made master mid-match: where the spiders stood, until one moves (for the event log).
    struct Relevo {
        bool activo = false;
        double desde = 0;
        float paso_mayor = 0;
        std::array<glm::vec3, 6> inicio{}, antes{};
    };
    Relevo relevo_;
    void vigilar_relevo();
    // Returning to the held seat after a lost link: the seat's token (never shown) and tries.
    bool volviendo_ = false;
    int intentos_ = 0, limite_ = 0;
    std::string ficha_;
    void volver_mas_tarde();
    // The tries are over: the room's end screen when it ended, else the Rejoin/Menu panel.
    void sin_asiento(bool room_ended);
    float tmp_ping_ = 0;
    core::Sequence volver_tras(float wait);
    std::map<std::string, int> ausentes_;  // points of players gone from the room, by nickname
    std::optional<multiplayer::Asiento> guardado_;  // the seat found stored at the start
    std::shared_ptr<multiplayer::ArchivoAsiento> archivo_;  // this game's own seat file, held while it runs
    void olvidar_asiento();
    void guardar_asiento();  // the seat and the soldier's state, for a restart
    int ended_ = 0, trofeos_ = 0, rechazos_ = 0;
    bool salir_ = false;
    std::string plantilla_;
    std::map<net::ViewId, core::Ref<core::Object>> objetos_;
    uint64_t end_seq_ = 0;
    // Watch view.
    std::set<int> caidos_;  // actors whose soldier died in this room
    void abatir(core::Object& copy);  // a fallen player's copy falls (lies at once if heard before placing)
    bool caido_nick(const std::string& nick) const;  // the scoreboard's player died in this room
    std::array<std::optional<render::Color>, 3> tinta_nombre_{};  // the rows' own ink
    multiplayer::Vigilancia vigilancia_;
    bool mirando_ = false;
    bool caido_ = false;  // this player's soldier died while the room played on
    bool meta_pendiente_ = false;  // the chest reached while cut off from the room
    void meta_al_volver();         // back in the seat: the held goal sent, or the chest re-armed
    // The goal is the master's to judge: a member's reaching the chest is a claim to him, and
    // only his verdict, kept in the room's history, ends the match on every device.
    struct MetaReclamada {
        bool activa = false;
        int master = 0;          // the judge it went to
        double until = 0;        // game seconds
        double link_until = 0;   // the link's seconds
    };
    MetaReclamada meta_;             // this device's claim, waiting for the verdict
    bool veredicto_dado_ = false;    // as master: the verdict went out (one a room)
    // The verdict is shown here only once the room accepted it: a master who lost the role
    // in that instant is refused, and his device plays on. Not answered within the wait (a
    // lost link), he may judge again; a cut-off master learns the end from his seat's return.
    struct VeredictoEnviado {
        bool activo = false;
        double until = 0;        // game seconds
        double link_until = 0;   // the link's seconds
    };
    VeredictoEnviado veredicto_;
    int veredictos_rechazados_ = 0;
    void veredicto_rechazado();      // the room refused it: the claim goes on as any
    bool en_cofre() const;           // the own soldier stands at the chest
    void reclamar_meta();            // the claim to the master, or the verdict when this is he
    void esperar_veredicto();        // a new master asked again, or the chest re-armed after the wait
    void juzgar_meta(int actor);     // as master: a member's claim checked as any claim
    void dar_veredicto(const std::string& winner);
    void paso_mirar();
    // The camera back on the own eye and the spiders halted as the lost screen leaves them.
    void terminar_mirar();
    // Out by death: the view of the world goes on; the master's role goes to one still playing.
    bool fuera_de_juego() const { return caido_ && sw == 1 && xnombre.empty() && ended_ > 0; }
    void ceder_master();
    // New room names: drawn as list reports arrive, so apart from the game's generator.
    core::Random nombres_{1};
};

// The director of the scene, or nullptr.
Nueva_Arana* find_nueva_arana(core::World& world);

}  // namespace aranea::match
