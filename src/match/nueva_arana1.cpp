#include "match/nueva_arana1.h"

#include <algorithm>

#include "frame/cierre_atras.h"
#include "frame/estado_juego1.h"
#include "frame/loading.h"
#include "frame/records/score_files.h"
#include "match/actor_links.h"
#include "match/advert_hook.h"
#include "match/relampago.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/render/texture.h"
#include "platform/ui/image.h"
#include "world/padlock_door.h"

namespace aranea::match {
namespace {

// The chosen level: light green on its button darkened, so it reads at 4.5:1 and more.
constexpr render::Color kGreen{0.45f, 0.95f, 0.5f, 1.0f};
constexpr render::Color kWhite{1, 1, 1, 1};
constexpr render::Color kChosenButton{0.42f, 0.42f, 0.42f, 1.0f};

void mark_level(const core::Ref<core::Object>& label, bool chosen) {
    set_color(label, chosen ? kGreen : kWhite);
    if (core::Object* b = label ? label->parent() : nullptr)
        if (auto* img = b->get<ui::Image>()) img->color = chosen ? kChosenButton : kWhite;
}

// An empty reference or an object without an Image is skipped, so optional scene pieces may be
// left unset.
void set_sprite(const core::Ref<core::Object>& o, const render::SpritePtr& s) {
    if (o)
        if (auto* i = o->get<ui::Image>()) i->sprite = s;
}

}  // namespace

NuevaArana1* find_nueva_arana1(core::World& world) {
    core::Object* o = world.find("nueva_arana");
    return o ? o->get<NuevaArana1>() : nullptr;
}

NuevaArana1::NuevaArana1() {
    pun2nivel = 1000;
}

void NuevaArana1::start() {
    opening();

    auto& prefs = core::Preferences::current();
    indexBandera = show_stored_flag();
    set_sprite(rbande_player1, banderines, indexBandera);
    set_sprite(bande_player1, banderines, indexBandera);
    set_sprite(avatar, avatares, prefs.has_key("Avatar") ? prefs.get_int("Avatar", 0) : 0);

    if (prefs.has_key("niveles")) {
        // A stored value out of range would start spiders that never move and file the score
        // under no level: the nearest level stands in.
        nivel = std::clamp(prefs.get_int("niveles", 1), 1, 3);
        color_levels();
    } else {
        nivel = 1;
        prefs.set_int("niveles", 1);
        color_levels();
    }
    inicio();
}

void NuevaArana1::CambiaLengua() { DirectorBase::CambiaLengua(); }

void NuevaArana1::inicio() {
    sonito(5);
    clear_match_screen();
    set_shown(BNoMapa, true);
    text_enabled(textdistancia1, true);
    set_text(TexNoActivo, " P U N T O S");

    // With both comenzando and comenzandoaux false, update does nothing beyond the back key until
    // a zone is chosen.
    comenzando = false;
    swcampo = true;
    comenzandoaux = false;
    swgranada = false;
    reset_health();
    mediciaux = -1;
    ind_cofre = 0;
    tmpcomenzando = tmp_botiquin = tmpaviso = tiemposangre = tiempo = tiempo1 = 0;
    tmp_mapa = tiempo_punto = tmp_nomapa = 0;
    swaviso = swsangre = swvida = swmedicina = false;
    swsalir = true;
    cambiar = enviar = false;
    sw = 0;
    swyamapa = true;
    swayuda = swcamara = swselect = false;
    swanima1 = swanima2 = sw1 = false;
    sw2 = true;
    jugadorDentrofuera = 0;

    set_shown(Campo1, false);
    set_shown(Campo2, false);
    // A panel name that is not in the map is skipped, so a scene may lack some of these.
    for (const char* p : {"canvasfin", "PanelNoActivo", "MenuCampos", "canvasjuego", "panelexit"})
        if (auto it = panels.find(p); it != panels.end()) set_shown(it->second, false);

    auto& prefs = core::Preferences::current();
    m_nombreP = prefs.get_string("NickName", "");
    if (m_nombreP.empty()) m_nombreP = "Player";
    set_text(nombre_player1, m_nombreP);
    set_text(rnombre_player1, m_nombreP);

    // Zone 2 starts out locked and is opened only by a high enough score. With pun2nivel at 1000,
    // a best of 850 leaves it shut and shows "850 / 1000 expert"; exactly 1000 opens it. Without
    // EstadoJuego1 the best counts as 0 and the lock stays.
    set_sprite(llave2, mboton, 1);
    sw_activo = false;
    auto* e1 = frame::EstadoJuego1::estadoJuego1;
    const int best = e1 ? e1->puntuacioncampo1() : 0;
    if (e1 && best >= pun2nivel) {
        set_sprite(llave2, mboton, 0);
        sw_activo = true;
    }
    // How far the player is from opening zone 2, while it is shut.
    set_text(progreso2, std::to_string(std::min(best, pun2nivel)) + " / " + std::to_string(pun2nivel) + " expert");
    set_shown(progreso2, !sw_activo);
    cambiar_panel("MenuCampos");
}

void NuevaArana1::color_levels() {
    mark_level(texteasy, nivel == 1);
    mark_level(textmedium, nivel == 2);
    mark_level(textexpert, nivel == 3);
}

void NuevaArana1::set_level(int level) {
    if (!swcampo) return;  // the level of a starting match is already handed over
    nivel = level;
    // Stored at once, so the next start finds this level even if no match is played.
    core::Preferences::current().set_int("niveles", level);
    color_levels();
}

// Once a zone is starting, another zone button must not re-target its records and padlocks.
void NuevaArana1::Campo01() {
    if (!swcampo) return;
    juego = 1;
    if (auto* e1 = frame::EstadoJuego1::estadoJuego1) e1->Recibenum_escenalocal(juego, nivel);
    juego_select(1, true);
}

// juego and the level are passed on before the lock is checked, so a refused press leaves juego at
// 2. That does no harm to a later choice, because each zone button sets juego again before
// posInicial reads it.
void NuevaArana1::Campo02() {
    if (!swcampo) return;
    juego = 2;
    if (auto* e1 = frame::EstadoJuego1::estadoJuego1) e1->Recibenum_escenalocal(juego, nivel);
    juego_select(2, sw_activo);
}

// swcampo falls only after a successful start. When the gate or the lock refuses, it stays true
// and the player can press another zone or change the level.
void NuevaArana1::juego_select(int, bool unlocked) {
    if (!zone_choice_allowed(num_click2)) return;
    if (unlocked) {
        posInicial();
        swcampo = false;
    } else {
        zone_locked("Have " + std::to_string(pun2nivel) + " points or more at Expert level from the previous game zone.");
    }
}

void NuevaArana1::SalirNoActivo() { cambiar_panel("MenuCampos"); }

void NuevaArana1::posInicial() {
    AdvertHook::current().hide_banner();
    set_shown(juego == 1 ? Campo1 : Campo2, true);
    // The table must be read before anything is placed: the chest position below comes out of
    // tabla.
    leertablas(csvFile, juego == 1 ? "1" : "2");
    // One of the chest positions 0 to 7 is drawn for each match, and the trophy is put there.
    ind_cofre = world().random().range(0, 8);
    if (trofeo) trofeo->transform().set_position(tabla.pos_cofre[ind_cofre]);
    poneresqueleto();
    ponermapa();
    ponerbotiquin();
    pos_soldado = juego == 1 ? glm::vec3(0, 1.21f, 140) : glm::vec3(112, 1.21f, 139);
    if (player) player->transform().set_position(pos_soldado);
    jugadorDentrofuera = 1;
    // Spiders are started after the soldier has been moved to the zone's starting point; entries
    // without a spider link are passed over.
    for (auto& a : aranas)
        if (SpiderLink* s = spider_of(a.get())) s->inicia_arana();
    // Hands over to update, which waits for start_delay before the match really runs.
    comenzandoaux = true;
    core::EventLog::zone(juego, nivel);
}

// ---- running match ---------------------------------------------------------------------------

void NuevaArana1::back_key() {
    if (!core::Device::back_pressed()) return;
    // A panel over the match (settings, a notice) closes first.
    if (frame::CierreAtras::cerrar_arriba(world())) return;
    if (!swsalir) return;
    if (sw != 0) {
        // Decided: the end screen's only way on is the menu; before it opens, wait for it.
        if (ended_ > 0) salirfin();
        return;
    }
    if (comenzando) {
        sonito(6);
        AdvertHook::current().show_banner();
        swsalir = false;
        cambiar_panel("panelexit");
    } else if (frame::Loading::Instancia) {
        frame::Loading::Instancia->CargarEscena("Menu");
    }
}

void NuevaArana1::update() {
    const float dt = world().time().delta();
    back_key();
    // The storm and the match steps wait for this countdown. comenzandoaux is cleared on the way
    // out so that the block runs once per start.
    if (comenzandoaux) {
        tmpcomenzando += dt;
        if (tmpcomenzando > DirectorTunables::start_delay) {
            cambiar_panel("canvasjuego");
            if (Relampago_)
                if (auto* r = Relampago_->get<Relampago>()) r->iniciarTiempo();
            comenzando = true;
            comenzandoaux = false;
            tmpcomenzando = 0;
            text_enabled(textdistancia1, true);
            set_shown(imgAyuda, true);
            start_notice();
        }
    }
    if (!comenzando) return;

    step_keys(true);
    step_medkit_move();
    step_healing();
    step_map_view();
    step_half_second();
    // Runs before step_death, so a match ended by a later step begins its end delay in the next
    // frame.
    end_steps();
    step_death();
    step_warning_timeout();
    step_blood_timeout();
    step_help_check();
}

// Only asks the soldier to throw. The count changes in Granadaoff, so a request the soldier does
// not carry out costs nothing here.
void NuevaArana1::Granada() {
    if (swgranada || num_granada <= 0) return;
    if (SoldierLink* s = soldier_of(player.get())) s->Granada();
}

// Takes one grenade and blocks the next throw until Granadaon. From 3 grenades this leaves 2;
// Granadaon then keeps 2, while Granadadevuelta goes back to 3.
void NuevaArana1::Granadaoff() {
    set_sprite(b_granada, granadaoff);
    num_granada -= 1;
    set_text(tex_granada, std::to_string(num_granada));
    swgranada = true;
}

void NuevaArana1::Granadaon() {
    set_sprite(b_granada, granadaon);
    swgranada = false;
}

void NuevaArana1::Granadadevuelta() {
    // The guard lets one throw be refunded once: Granadaon clears swgranada, so a second call adds
    // nothing.
    if (!swgranada) return;
    num_granada += 1;
    set_text(tex_granada, std::to_string(num_granada));
    Granadaon();
}

// The padlock doors react only in zone 1; in zone 2, or with no door set, the call is ignored.
void NuevaArana1::Candado1_roto() {
    if (juego != 1 || !puerta11) return;
    if (auto* d = puerta11->get<world::Puerta11>()) d->CandadoRoto();
}

void NuevaArana1::Candado2_roto() {
    if (juego != 1 || !puerta21) return;
    if (auto* d = puerta21->get<world::Puerta22>()) d->CandadoRoto2();
}

void NuevaArana1::on_application_focus(bool focused) {
    // Losing focus takes the same path as going to the background. Regaining it does nothing, and
    // a world whose time scale is not 1 is left as it is.
    if (!focused) on_application_pause(true);
}

void NuevaArana1::on_application_pause(bool paused) {
    // Only a match in play: the menus and the end screen have nothing to pause.
    if (paused && PanelAbierto == "canvasjuego" && world().time().scale() == 1) pausar();
}

void NuevaArana1::noSalir() {
    swsalir = true;
    if (ended_ > 0) {  // the end screen stays the screen of a finished match
        cambiar_panel("canvasfin");
        return;
    }
    sonito(5);
    AdvertHook::current().hide_banner();
    cambiar_panel("canvasjuego");
}

void NuevaArana1::salirEsc() {
    swsalir = true;
    salirfin();
}

void NuevaArana1::ayuda() { DirectorBase::ayuda(); }

// ---- end of match ------------------------------------------------------------------------------

void NuevaArana1::EndPartida() {
    // A nonzero sw makes ending() true and changes what the back key does, so it is set along with
    // the first end step.
    sw = 2;
    if (trofeo) trofeo->transform().set_position(posinicialtrofeo);
    PartidaGanada();
}

void NuevaArana1::PartidaGanada() {
    end_sound(gameOverganado);
    cambiar = true;
    sw = 2;
}

void NuevaArana1::FinEliminado() {
    ++deaths_;
    cambiar = true;
    end_sound(gameOverperdido);
    sw = 1;
}

// Two delays in a row: the first lets the end play on before the world stops, the second holds the
// stopped scene before the end screen. Both tests run in one call, so tiempo1 already receives the
// frame in which tiempo ran out.
void NuevaArana1::end_steps() {
    const float dt = world().time().delta();
    if (cambiar) {
        tiempo += dt;
        if (tiempo > DirectorTunables::end_stop_delay) {
            stop_match_world(Relampago_ ? Relampago_->get<Relampago>() : nullptr);
            cambiar = false;
            enviar = true;
        }
    }
    if (enviar) {
        tiempo1 += dt;
        if (tiempo1 > DirectorTunables::end_screen_delay) {
            setermino();
            enviar = false;
        }
    }
}

void NuevaArana1::setermino() {
    ++ended_;
    cambiar_panel("canvasfin");
    swsalir = true;  // an exit panel open at the end is gone; the back key leads on
    sonito(6);
    AdvertHook::current().show_banner();
    auto* e1 = frame::EstadoJuego1::estadoJuego1;
    set_text(Text_Record, std::to_string(e1 ? e1->record() : 0));
    set_shown(cofre1, false);
    set_shown(nuevo_record, false);
    if (sw == 1 || sw == 2) {
        if (e1) {
            const int before = e1->record();
            e1->resultadolocal(puntuacion);
            set_shown(nuevo_record, e1->record() > before);
            if (puntuacion >= e1->record()) set_text(Text_Record, std::to_string(puntuacion));
        } else {
            set_text(Text_Record, std::to_string(puntuacion));
        }
        if (sw == 1) {
            set_shown(cofre1, false);
            start_sequence(PonerInter());
        } else {
            set_shown(cofre1, true);
        }
    }
    set_text(titulo_fin, sw == 2 ? "You reached the trophy" : sw == 1 ? "Defeated" : "End of the match");
    set_text(rpuntos_player1, std::to_string(puntuacion));
    // The result is kept and written at the next chance; the player is told it is not on disk yet.
    set_text(Text_Guardado, frame::ScoreFiles::unsaved() > 0 ? "The record could not be saved yet" : "");
    core::EventLog::end(sw == 2, puntuacion);
}

void NuevaArana1::salirfin() {
    // Sequences such as PonerInter are stopped first so that none goes on while the menu loads.
    stop_all_sequences();
    if (frame::Loading::Instancia) frame::Loading::Instancia->CargarEscena("Menu");
}

}  // namespace aranea::match
