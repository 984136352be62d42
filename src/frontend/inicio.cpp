// Inicio: opening, panel switching, the main panel, play buttons, icon panel, lightning,
// notices in the device language, consent revocation and quitting.
#include "frontend/inicio.h"

#include "frame/cierre_atras.h"

#include <utility>

#include "frame/check_internet.h"
#include "frame/estado_juego.h"
#include "frame/loading.h"
#include "frontend/advert_calls.h"
#include "frontend/consent_gate.h"
#include "frontend/lista_avatar.h"
#include "frontend/lista_bandera.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace aranea::frontend {
namespace {

// An unset reference is skipped, so a scene may leave out texts it does not show.
void set_text(const Inicio::TextRef& t, std::string s) {
    if (t) t->text = std::move(s);
}

void show(const Inicio::ObjectRef& o, bool on) {
    if (o) o->set_active(on);
}

struct Notices { const char* language; const char* texto2; const char* texto02; };

// The nickname notices; the first row is the default.
constexpr Notices kNotices[] = {
    {"English",
     "To participate in the general ranking, a unique NickName is required for each player.",
     "To participate in the general ranking, a unique NickName is required for each player. Change your nickname Player."},
    {"Spanish",
     "Para participar en el ranking general, es necesario un NickName único para cada jugador.",
     "Para participar en el ranking general, es necesario un NickName único para cada jugador. Cambia tu nickname Player."},
    {"French",
     "Pour participer au classement général, un NickName unique est requis pour chaque joueur.",
     "Pour participer au classement général, un NickName unique est requis pour chaque joueur. Changez votre NickName Player."},
    {"Italian",
     "Per partecipare alla classifica generale, è richiesto un NickName unico per ogni giocatore.",
     "Per partecipare alla classifica generale, è richiesto un NickName unico per ogni giocatore. Cambia il tuo nickname Player."},
    {"Portuguese",
     "Para participar do ranking geral, é necessário um NickName exclusivo para cada jogador.",
     "Para participar do ranking geral, é necessário um NickName exclusivo para cada jogador. Mude seu NickName Player."},
    {"German",
     "Um an der allgemeinen Rangliste teilnehmen zu können, ist für jeden Spieler ein eindeutiger Spitzname erforderlich.",
     "Um an der allgemeinen Rangliste teilnehmen zu können, ist für jeden Spieler ein eindeutiger Spitzname erforderlich. Ändern Sie Ihren Spitznamen Player."},
    {"Russian",
     "Для участия в общем рейтинге каждому игроку требуется уникальный никнейм.",
     "Для участия в общем рейтинге каждому игроку требуется уникальный никнейм. Измените свой ник Player."},
    {"Slovenian",
     "Za sodelovanje v splošni razvrstitvi je za vsakega igralca potreben edinstven NickName.",
     "Za sodelovanje v splošni razvrstitvi je za vsakega igralca potreben edinstven NickName. Spremenite svoj vzdevek Player."},
    {"Hungarian",
     "Az általános rangsorban való részvételhez minden játékosnak egyedi NickName szükséges.",
     "Az általános rangsorban való részvételhez minden játékosnak egyedi NickName szükséges. Változtassa meg a becenevét Player."},
};

}  // namespace

Inicio::Inicio() = default;

// Returns the address of the member itself, so callers act on the reference the scene filled in.
// An unknown or empty name gives null, which AbrirPanel and CerrarPanel take as nothing to do.
Inicio::ObjectRef* Inicio::panel_field(const std::string& name) {
    // In the order panels are compared when opening and closing.
    std::pair<const char*, ObjectRef*> panels[] = {
        {"modifinick", &modifinick},       {"nuevonick", &nuevonick},
        {"Panelavatar", &Panelavatar},     {"Panelbanderas", &Panelbanderas},
        {"PanelrecordL", &PanelrecordL},   {"Panelrecord", &Panelrecord},
        {"PanelPricipal", &PanelPricipal}, {"PanelnoNick", &PanelnoNick},
        {"Panelranking", &Panelranking},   {"PanelRevoca", &PanelRevoca},
        {"PanelnoInternet", &PanelnoInternet}, {"PanelNickPlayer", &PanelNickPlayer},
    };
    for (auto& [n, field] : panels)
        if (name == n) return field;
    return nullptr;
}

void Inicio::awake() {
    if (core::Device::screen_height() <= MenuTunables::low_screen_height) core::Device::request_resolution(800, 480);

    itemsRanking.clear();
    if (PanelIconos) myiconos = PanelIconos->get<anim::ClipPlayer>();
    tormen = object().get<audio::AudioSource>();
    if (Boton7) mBoton7 = Boton7->get<ui::Image>();
    set_text(TextGame, "On");

    lengua = core::Device::system_language();
    // Needs lengua from the line above; the notices are chosen here and not looked up again when a
    // panel opens.
    CambiaLengua();

    controlsave = 0;
    swiconos = swtormenta = swchangeNick = swactualizar = false;
    tmp_tormenta = 0;
    enterModifi = 0;
    numeroescena = 0;
    myNickName.clear();
    E_jsonAux.clear();
    E_datajson.clear();
    for (TextRef* t : {&TexBorrando, &borrar, &Texerrormodifi, &Texerrornuevo, &text_resetL}) set_text(*t, "");

    if (luces) {
        luces1 = luces->get<ui::RawImage>();
        // Keeps the layer's resting colour, which tormenta puts back after each flash.
        if (luces1) antColor = luces1->color;
    }

    UrlPolitica = core::Config::current().get("privacy_url");
    // Keys store_url_1 to store_url_8 fill entries 0 to 7; AbrirTienda makes the same shift with n
    // - 1.
    for (int i = 0; i < MenuTunables::store_links; ++i)
        store_urls[size_t(i)] = core::Config::current().get("store_url_" + std::to_string(i + 1));

    // In the background: a slow network must not freeze the menu (actualizar waits for it).
    if (auto* ci = frame::CheckInternet::HayInternet) {
        // Without an HTTP client no check can be started, so Sinternet is called instead.
        if (auto* client = world().system<http::Client>()) ci->start_check(*client);
        else ci->Sinternet();
    }
    if (auto* ej = frame::EstadoJuego::estadoJuego) ej->sonito(6);

    for (ObjectRef* p : {&PanelIconos, &modifinick, &nuevonick, &Panelavatar, &Panelbanderas, &PanelrecordL,
                         &Panelrecord, &PanelnoNick, &Panelranking, &PanelRevoca, &PanelnoInternet, &PanelPricipal})
        show(*p, false);

    GenerateItemsB();
    GenerateItemsA();

    // The delay only schedules the first attempt; Comenzando puts itself off again while the
    // connectivity check is running.
    invoke(MenuTunables::start_delay, [this] { Comenzando(); });
}

void Inicio::AbrirPanel() {
    if (ObjectRef* p = panel_field(PanelAbierto)) show(*p, true);
}

void Inicio::CerrarPanel() {
    if (ObjectRef* p = panel_field(PanelAbierto)) show(*p, false);
    // The name is emptied even when it matched no panel, so a second call in a row does nothing.
    PanelAbierto.clear();
}

void Inicio::Comenzando() {
    // The consent step and the adverts read the connectivity answer: while it is still out the
    // menu goes on drawing and the step waits for it, so the order of the steps is kept.
    if (auto* ci = frame::CheckInternet::HayInternet; ci && ci->checking()) {
        // Tries again after a fifth of the start delay, 0.5 / 5 = 0.1 s, until checking() turns
        // false.
        invoke(MenuTunables::start_delay / 5, [this] { Comenzando(); });
        return;
    }
    ConsentGate* gate = Privacidad ? Privacidad->get<ConsentGate>() : nullptr;
    if (!gate) {
        // A scene without a consent step goes on as if consent were known.
        core::log_warning("menu", "no consent gate on Privacidad; going on");
        comenzar();
        return;
    }
    gate->ConprobarPrivacy();
}

// Reached from the consent gate, or straight from Comenzando when there is none. It can run again
// after a revocation, so it reads the profile afresh and closes the open panel first.
void Inicio::comenzar() {
    auto& prefs = core::Preferences::current();
    // The default is written only when the key is absent, so a stored choice survives later
    // starts.
    if (!prefs.has_key("Avatar")) prefs.set_int("Avatar", 0);
    indexavat = prefs.get_int("Avatar");
    if (mAvatar) mAvatar->sprite = avatar_sprite(indexavat);
    if (!prefs.has_key("Banderas")) prefs.set_int("Banderas", 0);
    indexbandera = prefs.get_int("Banderas");
    if (Flag) Flag->sprite = flag_sprite(indexbandera);

    actualizar();

    nickname = prefs.get_string("NickName");
    // Must come before PanelAbierto gets a new name: CerrarPanel finds the panel by that name, and
    // one whose name was overwritten would stay on screen.
    CerrarPanel();
    if (!nickname.empty()) {
        // A stored nickname leads to the main panel; an empty one falls through to registration.
        Principal();
        return;
    }
    PanelAbierto = "nuevonick";
    AbrirPanel();
    nuevoNickname();
}

// Does not close the panel before it, so callers run CerrarPanel first; otherwise the old panel
// stays visible under a name no longer held.
void Inicio::Principal() {
    int icon = world().random().range(0, 8);
    // The modulo keeps the draw inside a shorter list: with 5 sprites, a draw of 6 picks entry 1.
    // An empty list leaves the button's image as it is.
    if (mBoton7 && !ico_juegos.empty()) mBoton7->sprite = ico_juegos[size_t(icon) % ico_juegos.size()];
    set_text(Tex_nombre, nickname);
    PanelAbierto = "PanelPricipal";
    AbrirPanel();
    if (PanelPricipal)
        if (auto* player = PanelPricipal->get<anim::ClipPlayer>()) player->play("menu");
}

void Inicio::empezarMulti() {
    // "Player" is the name of someone playing without registration, so the multiplayer scene is
    // not loaded and the notice opens instead. The comparison is exact.
    if (nickname == "Player") {
        entrarsinnombre();
        return;
    }
    if (auto* l = frame::Loading::Instancia) l->CargarEscena("Juego");
}

void Inicio::empezarLocal() {
    if (auto* l = frame::Loading::Instancia) l->CargarEscena("Local");
}

void Inicio::entrarsinnombre() {
    // The name is filled in before the panel opens, so the notice appears complete.
    set_text(texto03, nickname);
    CerrarPanel();
    PanelAbierto = "PanelNickPlayer";
    AbrirPanel();
}

void Inicio::Salirsinnombre() {
    CerrarPanel();
    Principal();
}

void Inicio::SalirnoInternet() {
    CerrarPanel();
    Principal();
}

void Inicio::contarEntrada() {
    // With numpartida 3 and partida starting at 1, two entries raise it to 2 and 3, and the third
    // asks for the interstitial and sets it back to 1. The counter is static, so it carries on
    // when the menu scene is built again.
    if (partida < numpartida) {
        ++partida;
    } else {
        AdvertCalls::current().show_interstitial();
        partida = 1;
    }
}

void Inicio::entrariconos() {
    if (!swiconos) {
        show(PanelIconos, true);
        set_text(TextGame, "Off");
        if (myiconos) myiconos->play("iconos");
        swiconos = true;
    } else {
        set_text(TextGame, "On");
        // The flag and label change at once, while the panel stays visible until cerrar_iconos has
        // seen its closing clip end.
        swiconos = false;
        start_sequence(cerrar_iconos());
    }
}

// Runs over several frames. The loop tests myiconos again after each wait, because the player may
// be gone by then; with no player at all the panel is hidden at once.
core::Sequence Inicio::cerrar_iconos() {
    if (myiconos) {
        myiconos->play("iconosalir");
        while (myiconos && myiconos->is_playing("iconosalir")) co_await core::next_frame();
    }
    show(PanelIconos, false);
}

void Inicio::AbrirTienda(int n) {
    // Numbers outside 1 to 8 are dropped before n - 1 is used as an index, since 0 would wrap
    // round to a huge size_t.
    if (n < 1 || n > MenuTunables::store_links) return;
    const std::string& url = store_urls[size_t(n - 1)];
    // A missing address is only logged, so the button does nothing visible and the menu stays
    // open.
    if (url.empty()) {
        core::log_warning("menu", "no address configured for store_url_" + std::to_string(n));
        return;
    }
    core::Device::open_url(url);
}

void Inicio::Salir() { core::Device::quit(); }

void Inicio::politicaMyVer() {
    if (!UrlPolitica.empty()) core::Device::open_url(UrlPolitica);
}

void Inicio::entrarrevoca() {
    CerrarPanel();
    PanelAbierto = "PanelRevoca";
    AbrirPanel();
}

void Inicio::salirrevoca() {
    CerrarPanel();
    Principal();
}

void Inicio::revocaconcent() {
    AdvertCalls::current().hide_banner();
    // Stored before the gate is asked again, because a gate may read this key at once, as
    // ImmediateConsent does; the other order would let it act on the old choice.
    core::Preferences::current().set_int("Police", 0);
    CerrarPanel();
    // The gate is responsible for going on to comenzar, which opens the next panel; until then
    // none is open.
    if (ConsentGate* gate = Privacidad ? Privacidad->get<ConsentGate>() : nullptr) gate->ConprobarPrivacy();
}

void Inicio::CambiaLengua() {
    const Notices* chosen = &kNotices[0];
    // Names must match exactly. A language not in the table keeps the first row, so an unlisted
    // one shows the English notices.
    for (const Notices& n : kNotices)
        if (lengua == n.language) chosen = &n;
    set_text(texto2, chosen->texto2);
    set_text(texto02, chosen->texto02);
}

void Inicio::update() {
    tormenta();
    // A rebuild that ended shows its rows; a new body starts one in the background.
    poll_rebuild();
    if (swactualizar) {
        swactualizar = false;
        start_rebuild();
    }
    // After the rebuild: a download that ends now is rebuilt in the next frame.
    poll_download();
    place_ranking_rows();
    if (core::Device::back_pressed()) {
        // While typing, the back key only leaves the field; it must not end the game.
        auto* ui = world().system<ui::UiSystem>();
        if (ui && ui->focused_field()) ui->set_focus(nullptr);
        else if (!frame::CierreAtras::cerrar_arriba(world())) Salir();  // a shown panel closes first
    }
    resultado_nick();
}

// Each frame acts on the draw made in the frame before, then draws again. randomizer starts at 0,
// so the first frame can already flash; after that the chance is 1 in 250 per frame, about once in
// 4 seconds at 60 frames per second.
void Inicio::tormenta() {
    if (randomizer == 0) {
        int index = world().random().range(0, 4);
        // Thunder still sounding blocks a new flash, and without an audio source there is no
        // lightning at all.
        if (tormen && !tormen->is_playing()) {
            if (luces1) luces1->color = newColor;
            tmp_tormenta = 0;
            swtormenta = true;
            // With no clips loaded the flash still happens, only silently.
            if (!torme.empty()) {
                tormen->set_clip(torme[size_t(index) % torme.size()]);
                tormen->play();
            }
        }
    }
    randomizer = world().random().range(0, MenuTunables::flash_odds);
    if (swtormenta) {
        // The frame that starts a flash already adds its own time, so a single frame longer than
        // 0.3 s starts and ends it in one call.
        tmp_tormenta += world().time().delta();
        if (tmp_tormenta > MenuTunables::flash_length) {
            if (luces1) luces1->color = antColor;
            tmp_tormenta = 0;
            swtormenta = false;
        }
    }
}

render::SpritePtr Inicio::avatar_sprite(int index) const {
    // Gives null when the list object is unset or carries no ListaAvatar; comenzar then assigns
    // that null as the picture.
    if (!ListaAvatar) return nullptr;
    auto* list = ListaAvatar->get<frontend::ListaAvatar>();
    return list ? list->at(index) : nullptr;
}

render::SpritePtr Inicio::flag_sprite(int index) const {
    if (!ListaBanderas) return nullptr;
    auto* list = ListaBanderas->get<ListaBandera>();
    return list ? list->at(index) : nullptr;
}

render::SpritePtr Inicio::medal_sprite(int medal) const {
    // A medal outside the list falls back to entry 0, the neutral icon: with 4 icons, both -1 and
    // 4 give entry 0. The sign is tested first because a negative number cast to size_t becomes
    // huge. An empty list gives null.
    if (medal < 0 || size_t(medal) >= posRanking.size()) return posRanking.empty() ? nullptr : posRanking.front();
    return posRanking[size_t(medal)];
}

}  // namespace aranea::frontend
