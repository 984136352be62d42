// The menu controller on the object "Menu": start-up, the named panels, the play buttons, the
// profile, the records screens, the online ranking, the icon panel, lightning and quitting.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/render/color.h"
#include "platform/render/texture.h"
#include "ranking/cache_rebuild.h"
#include "ranking/ranking_download.h"

namespace aranea::audio { class AudioClip; class AudioSource; }
namespace aranea::anim { class ClipPlayer; }
namespace aranea::ui {
class Text; class Image; class RawImage; class Button; class InputField; class GridLayout;
class VerticalLayout; class ScrollRect;
}

namespace aranea::frontend {

struct MenuTunables {
    static constexpr float start_delay = 0.5f;      // s from the opening to the consent check
    static constexpr float flash_length = 0.3f;     // s a lightning flash stays white
    static constexpr int flash_odds = 250;          // a flash starts when a draw in [0, odds) is 0
    static constexpr float notice_clear = 3.0f;     // s before nickname error lines are emptied
    static constexpr float reset_notice = 3.0f;     // s a record reset line stays
    static constexpr int low_screen_height = 720;   // px: at most this, the menu asks for 800 x 480
    static constexpr int numpartida = 3;            // screen entries per interstitial
    static constexpr int store_links = 8;           // other games on the icon panel
};

class Inicio : public core::ComponentOf<Inicio> {
public:
    using ObjectRef = core::Ref<core::Object>;
    using TextRef = core::Ref<ui::Text>;
    using ImageRef = core::Ref<ui::Image>;

    // ---- Main menu and panels -------------------------------------------------------------
    std::string PanelAbierto;              // the panel shown; empty when none
    ObjectRef Privacidad;                  // carries the consent gate
    ObjectRef PanelPricipal;               // has a clip player with "menu"
    ObjectRef PanelRevoca;
    ObjectRef PanelIconos;                 // has a clip player with "iconos" and "iconosalir"
    ObjectRef PanelNickPlayer;
    ObjectRef PanelnoInternet;
    ObjectRef modifinick, nuevonick, Panelavatar, Panelbanderas, PanelrecordL, Panelrecord,
        PanelnoNick, Panelranking;
    TextRef TextGame;                      // "On" while the icon panel is closed, "Off" while open
    TextRef Tex_nombre;
    ObjectRef Boton7;                      // the more-games button (an image)
    ImageRef mBoton7;
    static inline int partida = 1;         // screen entries since the last interstitial
    static constexpr int numpartida = MenuTunables::numpartida;
    std::vector<render::SpritePtr> ico_juegos;  // at least 8
    bool swiconos = false;
    core::Ref<anim::ClipPlayer> myiconos;
    std::string nickname;
    TextRef texto2, texto02, texto03;
    std::string lengua;
    std::string UrlPolitica;
    ObjectRef luces;                       // the background layer that flashes (a raw image)
    core::Ref<ui::RawImage> luces1;
    std::vector<std::shared_ptr<audio::AudioClip>> torme;  // at least 4 thunder sounds
    core::Ref<audio::AudioSource> tormen;
    int randomizer = 0;
    render::Color antColor{1, 1, 1, 0};
    render::Color newColor{1, 1, 1, 1};
    bool swtormenta = false;
    float tmp_tormenta = 0;
    std::array<std::string, MenuTunables::store_links> store_urls;  // from the configuration

    // ---- Player profile -------------------------------------------------------------------
    core::Ref<ui::InputField> NickName1, NickName2;
    std::string myNickName;
    ObjectRef ListaBanderas, ListaAvatar;
    ImageRef Flag, mAvatar;
    core::Ref<ui::Button> botonsavenuevo, botonsavemodifi;
    TextRef TexNiknuevo, TexNikmodifi, TexNikmodifi1, Texerrormodifi, Texerrornuevo;
    TextRef TexEnternuevo, TexEntermodifi;
    int controlsave = 0;                   // 0 no answer, 1 accepted, 2 taken, 3 not performed
    int indexbandera = 0;
    bool swchangeNick = false;
    int enterModifi = 0;                   // 1 registration, 2 change
    int indexavat = 0;
    ObjectRef item;                        // flag cell template
    core::Ref<ui::GridLayout> grid;
    core::Ref<ui::ScrollRect> scrollRect;
    ImageRef ponerbandera;
    ObjectRef itemav;                      // avatar cell template
    core::Ref<ui::GridLayout> gridav;
    core::Ref<ui::ScrollRect> scrollRectav;
    ImageRef poneravatar;

    // ---- Records screens ------------------------------------------------------------------
    ObjectRef Panelreset;
    TextRef TexBorrando, borrar;
    ImageRef IconBorrar;
    TextRef Puntuacion1, Puntuacion2, Puntuacion3, Puntuacion4, Puntuacion5;
    std::vector<render::SpritePtr> icoscena;   // zone icons, entry n-1 for zone n
    std::vector<render::SpritePtr> posRanking; // medals 0..3; entry 0 is also the neutral icon
    int numeroescena = 1;
    TextRef text_nivel1, text_nivel2, text_nivel3, text_scoresL, text_resetL;
    int estaZona = 1;
    int esteNivel = 1;

    // ---- Online ranking -------------------------------------------------------------------
    bool swactualizar = false;
    std::string E_jsonAux;
    // The connectivity check and the download run in the background; see actualizar.
    ranking::RankingDownload download_;
    // The cache rebuild of a download runs on a worker; the rows appear when it ended.
    ranking::CacheRebuild rebuild_;
    ImageRef cBoton1, cBoton2, cBoton3, cBoton4, cBoton5;
    std::vector<render::SpritePtr> campo_select;  // 0 not chosen, 1 chosen
    TextRef nombre1, nombre2, nombre3;
    ImageRef avatar1, avatar2, avatar3;
    ObjectRef itemRanking;                 // ranking row template
    // The row objects in view, at most ranking_pool of them, showing rows from the one at
    // the top of the view; the list scrolls over rankingCount rows.
    std::vector<ObjectRef> itemsRanking;
    size_t rankingCount = 0;
    static constexpr size_t ranking_pool = 10;  // rows a view holds, one part-shown at each end
    core::Ref<ui::VerticalLayout> gridRanking;
    core::Ref<ui::ScrollRect> scrollRectRanking;
    TextRef Text_mesage;
    std::string E_datajson;

    Inicio();
    // The opening: caches, device language, connectivity check, menu music, panels hidden,
    // flag and avatar cells built, the consent step scheduled half a second later.
    void awake() override;
    // Lightning, then the ranking rebuild flag, the back key and a finished nickname request.
    void update() override;

    // ---- Main menu and panels (buttons call these) ----------------------------------------
    void AbrirPanel();       // shows the panel named by PanelAbierto (a name outside the set: none)
    void CerrarPanel();      // hides it and empties PanelAbierto
    void Comenzando();       // asks the consent gate on Privacidad
    void comenzar();         // profile defaults, ranking download, then main panel or registration
    void Principal();        // random game icon, nickname shown, main panel with its clip
    void empezarMulti();     // "Juego", or the notice for a player named "Player"
    void empezarLocal();     // "Local"
    void entrarsinnombre();  // the notice that multiplayer needs a registered name
    void Salirsinnombre();   // leaves that notice for the main panel
    void entrariconos();     // opens the icon panel, or closes it after its closing clip
    // Opens the store page of other game n (1..8) from its configured address.
    void AbrirTienda(int n);
    void Salir();            // quits through the device's exit hook
    void politicaMyVer();    // opens the privacy policy address
    void entrarrevoca();     // the consent revocation panel
    void salirrevoca();      // leaves it for the main panel
    void revocaconcent();    // hides the banner, stores no consent, asks the consent gate again
    void CambiaLengua();     // nickname notices in lengua (English when not listed)
    void SalirnoInternet();  // leaves the no-internet notice for the main panel
    // The entry counter of the records and ranking screens (every third asks for an interstitial).
    void contarEntrada();

    // ---- Player profile -------------------------------------------------------------------
    void nuevoNickname();    // registration panel with an empty field, or the no-internet notice
    void Savenuevo();        // sends the typed name, or turns the label red and reopens
    void Salirnuevo();       // the notice that the ranking needs a nickname
    void CancelarnoNick();   // back from that notice to the registration
    void SalirNoNick();      // plays as "Player"
    void ModifiNickname();   // change panel; registration for "Player"; notice when offline
    void Savemodifi();       // sends stored and typed name, or turns the label red and reopens
    void Salirmodifi();      // greys the label and returns to the main panel
    void savename();         // stores the accepted name, downloads the ranking, main panel
    void entraravatares();   // the avatar grid
    void Saliravatares();    // main panel showing the stored avatar
    void Avatarseleccionada(int id_avatar);  // shows and stores the avatar, leaves the grid
    void Sinavatar();        // the same with avatar 0
    void entrarbanderas();   // the flag grid
    void Salirbanderas();    // main panel
    void Banderaseleccionada(int id_bandera);  // shows and stores the flag, main panel
    void Sinbandera();       // the same with flag 0
    void GenerateItemsA();   // the 64 avatar cells, in index order
    void GenerateItemsB();   // the 204 flag cells, in index order
    // Valid for a request: not empty, not "Player", not "player" (exact comparisons).
    static bool nombre_valido(const std::string& name);

    // ---- Records screens ------------------------------------------------------------------
    void CargaRecord();      // counts the entry, fills the zone scores, opens their panel
    void CargarDatos();      // the best score of zones 1..5 from their files
    void ponercero1() { ponercero(1); }
    void ponercero2() { ponercero(2); }
    void ponercero3() { ponercero(3); }
    void ponercero4() { ponercero(4); }
    void ponercero5() { ponercero(5); }
    void ponercero(int zone);  // asks whether to reset the zone (1..5)
    void confirma();         // resets the zone asked about; the notice clears after 3 s
    void cancela();          // closes the question, file untouched
    void SalirRecord();      // main panel
    void CargaRecordL();     // counts the entry, opens the single-player records on zone 1
    void CargarDatosL(int s);  // shows single-player zone s (1 or 2) with its three levels
    void CargaZona1() { CargarDatosL(1); }
    void CatgaZona2() { CargarDatosL(2); }
    void ponerceroL1() { ponerceroL(1); }
    void ponerceroL2() { ponerceroL(2); }
    void ponercerL3() { ponerceroL(3); }
    void ponerceroL(int level);  // resets that level of the zone shown, no question
    void SalirRecordL();     // main panel

    // ---- Online ranking -------------------------------------------------------------------
    // Blocking download (bounded by "ranking_timeout_ms"); sets the rebuild flag unless the body
    // is exactly "false" or the transfer failed. Offline: the no-internet notice, nothing sent.
    void actualizar();
    // One frame of the background download: offline opens "PanelnoInternet", a document sets
    // the rebuild flag, the loading dots show meanwhile.
    void poll_download();
    bool download_busy() const { return download_.busy(); }
    // The row objects for a cache just rebuilt with stored rows.
    void show_rebuilt(size_t stored);
    // Recreates the cache table, then inserts the downloaded entries and makes one row object
    // each, stopping at the first entry or statement that fails (on this thread, at once).
    void Actualizar_tabla();
    // The same in the background, as the menu's frames run it: started from the rebuild flag,
    // its rows shown by poll_rebuild in the frame after it ended.
    void start_rebuild();
    void poll_rebuild();
    bool rebuild_busy() const { return rebuild_.running(); }
    void EntrarRanking();    // the ranking panel on zone 1; downloads instead while no rows exist
    void SalirRanking();     // main panel
    // Opens the ranking's web page at this player's row of the zone shown, in the device's
    // browser. Its button shows only for a service others reach (ranking_url not on loopback).
    void VerEnLaWeb();
    ObjectRef BotonWebRanking;
    int zona_mostrada = 0;   // tab 0..4 last shown
    void generalC0() { generalC(0); }
    void generalC1() { generalC(1); }
    void generalC2() { generalC(2); }
    void generalC3() { generalC(3); }
    void generalC4() { generalC(4); }
    void generalC(int tab);  // marks tab 0..4 chosen and shows its zone
    // Rows of zone tab id (0..4) by score then trophies, the first three on the podium, medals
    // by trophies; "No score to show" when nobody scored there.
    void camposeleccionado(int id);
    // Binds the row objects to the rows under the view after a scroll; cheap when none moved.
    void place_ranking_rows(bool force = false);

    // Sequences in flight (tests wait on them).
    int nickname_requests_in_flight() const { return requests_in_flight_; }

private:
    struct RankingLine {
        std::string name;
        int ind = 0;
        render::SpritePtr icon, medal;
    };
    std::vector<RankingLine> rankingLines_;  // the chosen zone's rows, in order
    ObjectRef rankingTop_, rankingBottom_;   // stand-ins for the rows above and below the view
    size_t rankingFirst_ = 0;
    ObjectRef* panel_field(const std::string& name);
    void tormenta();
    void resultado_nick();
    render::SpritePtr avatar_sprite(int index) const;
    render::SpritePtr flag_sprite(int index) const;
    render::SpritePtr medal_sprite(int medal) const;
    core::Sequence cerrar_iconos();
    core::Sequence alta(std::string name);
    core::Sequence modifi(std::string name, std::string namenew);
    core::Sequence nick_request(std::string url, int kind);
    core::Sequence aviso_error();
    core::Sequence del_record();
    core::Sequence del_recordL();
    int requests_in_flight_ = 0;
};

}  // namespace aranea::frontend
