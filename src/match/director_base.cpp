#include "match/director_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frame/estado_juego.h"
#include "match/actor_links.h"
#include "match/advert_hook.h"
#include "match/floor_labels.h"
#include "match/hud_marks.h"
#include "match/relampago.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace aranea::match {

// The sum is made in double because a float sum could itself round up: 0.49999997f + 0.5f gives
// 1.0f, while in double it stays below 1 and floors to 0. Halves go towards the larger number, so
// -2.5 becomes -2.
int round_half_up(float v) { return int(std::floor(double(v) + 0.5)); }

// Adds decimals until the text reads back as the same float: 57.5 gives "58", which does not
// match, then "57.5", which does. A value that six decimals can't reproduce keeps the six-decimal
// text.
std::string shortest_decimal(float v) {
    // Room for the longest float: a sign, 39 digits, the period, six decimals and the closing zero
    // make 48.
    char buf[48];
    for (int decimals = 0; decimals <= 6; ++decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, double(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

void set_text(const core::Ref<core::Object>& o, const std::string& text) {
    if (o)
        if (auto* t = o->get<ui::Text>()) t->text = text;
}

std::string get_text(const core::Ref<core::Object>& o) {
    if (o)
        if (auto* t = o->get<ui::Text>()) return t->text;
    return {};
}

void set_shown(const core::Ref<core::Object>& o, bool on) {
    if (o) o->set_active(on);
}

bool is_shown(const core::Ref<core::Object>& o) { return o && o->active_in_hierarchy(); }

void text_enabled(const core::Ref<core::Object>& o, bool on) {
    if (o)
        if (auto* t = o->get<ui::Text>()) t->set_enabled(on);
}

void set_color(const core::Ref<core::Object>& o, render::Color c) {
    if (o)
        if (auto* t = o->get<ui::Text>()) t->color = c;
}

void set_sprite(const core::Ref<core::Object>& o, const std::vector<render::SpritePtr>& list, int index) {
    if (!o || index < 0 || index >= int(list.size())) return;
    if (auto* i = o->get<ui::Image>()) i->sprite = list[index];
}

void sonito(int s) {
    if (frame::EstadoJuego::estadoJuego) frame::EstadoJuego::estadoJuego->sonito(s);
}

namespace {

// With unless_playing a clip under way runs on; heridasSi and dist_aviso use this, since they can
// be called again before the last flash or warning has ended.
void play_clip(const core::Ref<core::Object>& o, const char* clip, bool unless_playing) {
    if (!o) return;
    auto* a = o->get<anim::ClipPlayer>();
    if (!a) return;
    if (unless_playing && a->is_playing(clip)) return;
    a->play(clip);
}

void stop_clip(const core::Ref<core::Object>& o) {
    if (o)
        if (auto* a = o->get<anim::ClipPlayer>()) a->stop();
}

void marker_visible(const core::Ref<core::Object>& o, bool on) {
    if (o)
        if (auto* r = o->get<render::MeshRenderer>()) r->visible = on;
}

}  // namespace

// ---- opening -----------------------------------------------------------------------------------

void DirectorBase::opening() {
    // The language has to be stored before CambiaLengua reads it. That call is virtual, so a
    // director's own texts are set here too.
    lengua = core::Device::system_language();
    CambiaLengua();
    size_map_markers();
    // Taken before the match moves the trophy, so that it can be put back here later.
    if (trofeo) posinicialtrofeo = trofeo->transform().position();
    core::Device::keep_awake(true);
}

int DirectorBase::show_stored_flag() {
    auto& prefs = core::Preferences::current();
    if (!prefs.has_key("Banderas")) prefs.set_int("Banderas", 0);
    const int flag = prefs.get_int("Banderas", 0);
    set_sprite(banderin, banderines, flag);
    return flag;
}

void DirectorBase::clear_match_screen() {
    // Fixed text that has to agree with the num_granada set in reset_health.
    set_text(tex_granada, "6");
    set_text(n_nivel, "");
    set_text(Textcofre, "");
    set_text(TextBotiquin, "");
    set_text(textDistancia, "");
    set_shown(imgBotiquin, false);
    set_shown(imgAyuda, false);
    set_shown(nomapa, false);
    set_shown(AiCerca, false);
    set_shown(panelsangre, false);
    if (camaramap)
        if (auto* c = camaramap->get<render::Camera>()) c->set_enabled(false);
    set_shown(canvasmapa, false);
}

void DirectorBase::reset_health() {
    num_granada = 6;
    lavida = maxtime = DirectorTunables::full_health;
    if (sliderObject)
        if (auto* s = sliderObject->get<ui::Slider>()) {
            s->set_range(0, maxtime);
            s->set_value(lavida, false);
        }
    set_text(PorVida, "100");
    set_text(Text_Record, "0");
    set_sprite(b_pausa, pausa, 1);
    // Arms step_death again, which clears this flag when it reports a death.
    sweliminado = true;
}

// clicks runs 0, 1, 2: the first two calls raise it and return true, the third finds 2, shows the
// advert and starts again from 0. A refusal because of swcampo leaves the count alone.
bool DirectorBase::zone_choice_allowed(int& clicks) {
    if (!swcampo) return false;
    if (clicks >= 2) {
        AdvertHook::current().show_interstitial();
        clicks = 0;
        return false;
    }
    ++clicks;
    return true;
}

void DirectorBase::zone_locked(const std::string& reason) {
    set_text(TexNoActivo, reason);
    cambiar_panel("PanelNoActivo");
}

// ---- panels and language -----------------------------------------------------------------

void DirectorBase::CerrarPanel() {
    auto it = panels.find(PanelAbierto);
    if (it != panels.end()) set_shown(it->second, false);
    PanelAbierto.clear();
}

void DirectorBase::AbrirPanel() {
    auto it = panels.find(PanelAbierto);
    if (it != panels.end()) set_shown(it->second, true);
}

// Closing first keeps one panel open at a time. Pass a string other than PanelAbierto itself: the
// parameter is a reference, and CerrarPanel empties that member before the name is copied.
void DirectorBase::cambiar_panel(const std::string& name) {
    CerrarPanel();
    PanelAbierto = name;
    AbrirPanel();
}

// An unknown language falls back to the English entry, which has to stay in the table because at()
// throws without it.
std::string DirectorBase::map_message(const std::string& language) {
    static const std::map<std::string, std::string> messages = {
        {"English", "The map is out, you must find a way out."},
        {"Spanish", "El mapa esta fuera, debes buscar una salida."},
        {"French", "La carte est sortie, vous devez trouver une issue."},
        {"Italian", "La mappa è fuori, devi trovare una via d'uscita."},
        {"Portuguese", "O mapa está fora, você deve encontrar uma saída."},
        {"German", "Die Karte ist raus, du musst einen Ausweg finden."},
        {"Russian", "Карта вышла, вы должны найти выход."},
        {"Estonian", "Kaart on väljas, peate leidma väljapääsu."},
        {"Slovenian", "Zemljevid je odprt, morate najti pot."},
        {"Hungarian", "A térkép ki van állítva, meg kell találnia a kiutat."},
    };
    auto it = messages.find(language);
    return it != messages.end() ? it->second : messages.at("English");
}

void DirectorBase::CambiaLengua() {
    set_text(textonomapa, map_message("English"));
    set_text(textonomapa, map_message(lengua));
}

// ---- health, warning, medkit, score --------------------------------------------------------

void DirectorBase::show_health_rounded() {
    set_text(PorVida, std::to_string(round_half_up(lavida)));
    if (sliderObject)
        if (auto* s = sliderObject->get<ui::Slider>()) s->set_value(lavida, false);
}

void DirectorBase::show_health_decimal() {
    set_text(PorVida, shortest_decimal(lavida));
    if (sliderObject)
        if (auto* s = sliderObject->get<ui::Slider>()) s->set_value(lavida, false);
}

// Stores the wound and restarts the flash; ending the match is left to step_death. With lavida 10,
// a damage of 25 gives -15, which is raised to 0.
void DirectorBase::heridasSi(float damage) {
    lavida = lavida - damage;
    // Has to end at exactly 0, because step_death compares with ==.
    if (lavida <= 0) lavida = 0;
    show_health_rounded();
    tiemposangre = 0;
    set_shown(panelsangre, true);
    swsangre = true;
    play_clip(panelsangre, "panelsangre", true);
    core::EventLog::wound(lavida);
}

void DirectorBase::dist_aviso() {
    set_shown(AiCerca, true);
    swaviso = true;
    // Going back to 0 on each call keeps the warning up while calls keep coming within
    // warning_time.
    tmpaviso = 0;
    play_clip(AiCerca, "AiCerca", true);
}

void DirectorBase::marca_impacto(bool kill) {
    if (auto* m = marcas ? marcas->get<MarcasHud>() : nullptr) m->golpe(kill);
}

void DirectorBase::marca_mordisco(glm::vec3 spider) {
    if (!player) return;
    auto* m = marcas ? marcas->get<MarcasHud>() : nullptr;
    if (!m) return;
    // Toward where the player looks: the view camera looks along its own -z.
    glm::vec3 forward = player->transform().forward();
    if (render::Camera* cam = render::Camera::main(world())) forward = cam->object().transform().rotation() * glm::vec3(0, 0, -1);
    m->mordisco_desde(player->transform().position(), forward, spider);
}

// Clears the medkit's screen items at once and leaves two requests: swvida for step_healing to
// refill health, and swmedicina for step_medkit_move to find the medkit a new place.
void DirectorBase::nuevobotiquin() {
    set_text(textDistancia, "");
    set_shown(imgBotiquin, false);
    swvida = true;
    swmedicina = true;
}

void DirectorBase::Puntuacion(int puntos) {
    puntuacion += puntos;
    set_text(puntos_player1, std::to_string(puntuacion));
    core::EventLog::score(puntuacion);
}

// Without a soldier this is the origin, so callers that need a real distance should test player
// first.
glm::vec3 DirectorBase::soldier_position() const {
    return player ? player->transform().position() : glm::vec3(0.0f);
}

// ---- placement ------------------------------------------------------------------------------

void DirectorBase::leertablas(const std::string& text, const std::string& key) {
    // The match:: prefix is needed: inside the class the bare name finds this two-argument method
    // and not the free function.
    tabla = match::leertablas(text, key, "local level table");
}

// Moves the main skeleton object to a drawn position, then shows one of the esqueletos. The
// position list must not be empty, as the drawn slot indexes it directly.
void DirectorBase::poneresqueleto() {
    for (auto& e : esqueletos) set_shown(e, false);
    auto& rnd = world().random();
    int slot = rnd.range(0, int(tabla.pos_esqueleto.size()));
    if (esqueletoprincipal) esqueletoprincipal->transform().set_position(tabla.pos_esqueleto[slot]);
    // Draws 1 to 4, as the upper bound is left out. The list counts from 0, so a 3 shows
    // esqueletos[2].
    indesque = rnd.range(1, 5);
    if (indesque - 1 < int(esqueletos.size())) set_shown(esqueletos[indesque - 1], true);
}

void DirectorBase::ponermapa() {
    int slot = world().random().range(0, int(tabla.pos_mapa.size()));
    if (mapa) mapa->transform().set_position(tabla.pos_mapa[slot]);
}

void DirectorBase::ponerbotiquin() {
    medici = world().random().range(0, int(tabla.pos_botiquin.size()));
    // Remembered so that step_medkit_move can tell a new slot from the one already taken.
    mediciaux = medici;
    if (botiquin) botiquin->transform().set_position(tabla.pos_botiquin[medici]);
}

// ---- match buttons and keys ---------------------------------------------------------------------

void DirectorBase::disparo() {
    if (SoldierLink* s = soldier_of(player.get())) s->eldisparo();
}

void DirectorBase::Lasermostar() {
    if (SoldierLink* s = soldier_of(player.get())) s->Telescopi();
}

// Any time scale other than 1 counts as paused and goes back to 1. ayuda reads the same scale and
// won't open the map while it is 0.
void DirectorBase::pausar() {
    auto& t = world().time();
    if (t.scale() != 1) {
        t.set_scale(1);
        set_sprite(b_pausa, pausa, 1);
    } else {
        t.set_scale(0);
        set_sprite(b_pausa, pausa, 0);
    }
}

void DirectorBase::step_keys(bool with_pause) {
    auto* in = world().system<input::InputSystem>();
    if (!in) return;
    if (in->key_pressed("Space")) disparo();
    if (in->key_pressed("G")) Granada();
    if (in->key_pressed("F")) Lasermostar();
    if (in->key_pressed("M")) ayuda();
    if (with_pause && in->key_pressed("P")) pausar();
}

// ---- end steps ---------------------------------------------------------------------------------

void DirectorBase::end_sound(const std::shared_ptr<audio::AudioClip>& clip) {
    if (auto* a = object().get<audio::AudioSource>()) {
        a->set_clip(clip);
        a->play();
    }
    if (SoldierLink* s = soldier_of(player.get())) s->pararsoldado();
}

void DirectorBase::stop_match_world(WeatherBase* weather) {
    for (auto& a : aranas)
        if (SpiderLink* s = spider_of(a.get())) s->detenerarana();
    if (weather) weather->rayosoff();
    if (swselect) map_open(false);
}

// The count comes after the wait, so a sequence stopped during the delay adds nothing to inters_
// and shows no advert.
core::Sequence DirectorBase::PonerInter() {
    co_await core::wait_seconds(DirectorTunables::interstitial_delay);
    ++inters_;
    AdvertHook::current().show_interstitial();
}

// ---- frame steps ------------------------------------------------------------------------------

void DirectorBase::step_medkit_move() {
    if (!swmedicina) return;
    int slot = world().random().range(0, int(tabla.pos_botiquin.size()));
    if (slot == mediciaux) return;  // drawn again next frame
    medici = mediciaux = slot;
    swmedicina = false;
    if (botiquin) botiquin->transform().set_position(tabla.pos_botiquin[slot]);
}

void DirectorBase::step_healing() {
    if (!swvida) return;
    // One point per call whatever the frame time, so going from 40 to 100 takes 60 frames.
    lavida += 1;
    if (lavida >= DirectorTunables::full_health) {
        // A fractional health can overshoot, as 99.5 becomes 100.5, so it is cut back to full
        // before it is shown.
        lavida = DirectorTunables::full_health;
        swvida = false;
        show_health_rounded();
    } else {
        show_health_decimal();
    }
}

void DirectorBase::step_half_second() {
    tmp_botiquin += world().time().delta();
    if (tmp_botiquin <= DirectorTunables::distance_period) return;
    const glm::vec3 s = soldier_position();
    // swyamapa stays true until tienemapa, so this distance is written while the map is still to
    // be found.
    if (swyamapa && mapa) {
        std::string d = std::to_string(round_half_up(glm::distance(mapa->transform().position(), s)));
        set_text(textdistancia1, d);
        set_text(textdistancia2, d);
    }
    if (botiquin) {
        // At 7.6 m the icon shows with the text "8"; at exactly 8 m both are cleared.
        float d = glm::distance(botiquin->transform().position(), s);
        if (d < DirectorTunables::medkit_near) {
            set_shown(imgBotiquin, true);
            set_text(textDistancia, std::to_string(round_half_up(d)));
        } else {
            set_text(textDistancia, "");
            set_shown(imgBotiquin, false);
        }
    }
    tmp_botiquin = 0;
}

void DirectorBase::step_death() {
    if (lavida == 0 && sweliminado) {
        // Dropped before FinEliminado runs, so a health that stays at 0 reports one death until
        // reset_health arms it again.
        sweliminado = false;
        FinEliminado();
    }
}

void DirectorBase::step_warning_timeout() {
    if (!swaviso) return;
    tmpaviso += world().time().delta();
    if (tmpaviso > DirectorTunables::warning_time) {
        set_shown(AiCerca, false);
        stop_clip(AiCerca);
        swaviso = false;
        tmpaviso = 0;
    }
}

void DirectorBase::step_blood_timeout() {
    if (!swsangre) return;
    tiemposangre += world().time().delta();
    if (tiemposangre > DirectorTunables::blood_time) {
        tiemposangre = 0;
        set_shown(panelsangre, false);
        stop_clip(panelsangre);
        swsangre = false;
    }
}

// ---- map view and help -------------------------------------------------------------------------

void DirectorBase::map_open(bool on) {
    if (camaramap)
        if (auto* c = camaramap->get<render::Camera>()) c->set_enabled(on);
    set_shown(canvasmapa, on);
    set_shown(tapado_por_mapa, !on);
    swselect = on;
    swcamara = on;
}

void DirectorBase::tienemapa() {
    // Finding the map ends the search: the BNoMapa picture and the distance text go, swayuda makes
    // the map button toggle the view, and swyamapa stops the distance updates. The view then opens
    // straight away.
    if (BNoMapa)
        if (auto* i = BNoMapa->get<ui::Image>()) i->set_enabled(false);
    text_enabled(textdistancia1, false);
    swcamara = true;
    swayuda = true;
    swyamapa = false;
    map_open(true);
}

void DirectorBase::step_map_view() {
    if (!swselect) return;
    tmp_mapa += world().time().delta();
    // Adds up across openings: 12 s, a close and a reopening leave 8 s before the view shuts by
    // itself and the sum starts again from 0.
    if (tmp_mapa > DirectorTunables::map_budget) {
        map_open(false);
        tmp_mapa = 0;
    } else {
        Controlmapa();
    }
}

void DirectorBase::Controlmapa() {
    if (camaramap) {
        glm::vec3 c = camaramap->transform().position();
        glm::vec3 s = soldier_position();
        camaramap->transform().set_position({s.x, c.y, s.z});
    }
    tiempo_punto += world().time().delta();
    // The markers show for the first 2.0 s and stay hidden until 2.3 s have passed, when the blink
    // starts over.
    bool on = tiempo_punto < DirectorTunables::marker_on;
    marker_visible(PuntoMuni, on);
    marker_visible(PuntoTrofeo, on);
    if (tiempo_punto > DirectorTunables::marker_cycle) tiempo_punto = 0;
    buscar_piso();
}

// Floors are found by height in lev_pisos, with a tested count that depends on the zone. In zone
// 1, index 0 reads "Level 1" and index 3 "Level -1". Where no floor matches, floor_of gives -1 and
// the soldier's and trophy's labels keep their last text.
void DirectorBase::buscar_piso() {
    const int n = floors_tested(juego);
    int f = floor_of(soldier_position().y, tabla.lev_pisos, n);
    if (f >= 0) set_text(n_nivel, floor_label(juego, f));
    if (trofeo) {
        int t = floor_of(trofeo->transform().position().y, tabla.lev_pisos, n);
        if (t >= 0) set_text(Textcofre, floor_label(juego, t));
    }
    if (botiquin) {
        std::string m = medkit_label(juego, botiquin->transform().position().y, tabla.lev_pisos);
        if (!m.empty()) set_text(TextBotiquin, m);
    }
}

// With the map in hand the button opens or closes the view, and during a pause it can just close
// it. Before that it toggles one of two notices, chosen in zone 1 by where the soldier stands.
void DirectorBase::ayuda() {
    if (swayuda) {
        bool open = !swcamara && world().time().scale() != 0;
        map_open(open);
        return;
    }
    if (juego == 1 && soldier_side() == 2) {
        if (swanima2) {
            set_shown(nomapa, false);
            swanima2 = false;
        } else {
            set_shown(nomapa, true);
            start_notice();
            swanima2 = true;
        }
        return;
    }
    if (swanima1) {
        set_shown(imgAyuda, false);
        swanima1 = false;
    } else {
        set_shown(imgAyuda, true);
        start_notice();
        swanima1 = true;
    }
}

void DirectorBase::start_notice() {
    ++notices_;
    start_sequence(tiempoayudamapa());
}

core::Sequence DirectorBase::tiempoayudamapa() {
    co_await core::wait_seconds(DirectorTunables::notice_time);
    set_shown(nomapa, false);
    set_shown(imgAyuda, false);
    // Cleared along with the pictures; left set, the next press would hide a notice that is
    // already gone.
    swanima1 = false;
    swanima2 = false;
}

void DirectorBase::salirtextoayuda() {
    set_shown(nomapa, false);
    set_shown(imgAyuda, false);
    swanima1 = false;
    swanima2 = false;
}

// The distance text goes off on each inside check, while the notice itself waits on sw1. Clearing
// sw2 lets the next outside check show the notice of mapabuscar.
void DirectorBase::mapanoposible() {
    if (swayuda || juego == 2) return;
    text_enabled(textdistancia1, false);
    if (sw1) return;
    if (is_shown(imgAyuda)) set_shown(imgAyuda, false);
    set_shown(nomapa, true);
    start_notice();
    sw1 = true;
    sw2 = false;
}

void DirectorBase::mapabuscar() {
    if (swayuda || juego == 2) return;
    text_enabled(textdistancia1, true);
    if (sw2) return;
    if (is_shown(nomapa)) set_shown(nomapa, false);
    set_shown(imgAyuda, true);
    start_notice();
    sw2 = true;
}

void DirectorBase::step_help_check() {
    tmp_nomapa += world().time().delta();
    if (tmp_nomapa <= DirectorTunables::help_period) return;
    if (soldier_side() == 2) mapanoposible();
    if (soldier_side() == 1) mapabuscar();
    tmp_nomapa = 0;
}

void DirectorBase::size_map_markers() {
    if (!camaramap) return;
    auto* cam = camaramap->get<render::Camera>();
    if (!cam) return;
    // At least 1, so a width reported as 0 can't divide by zero below.
    const float W = float(std::max(1, core::Device::screen_width()));
    const float H = float(std::max(1, core::Device::screen_height()));
    // With orthographic_size 50 on a 1920 by 1080 screen, k is 2 * 50 * 1080 / 1920 = 56.25,
    // giving marker scales of 0.375 and 0.075.
    const float k = 2.0f * cam->orthographic_size * H / W;
    if (PuntoMuni) PuntoMuni->transform().set_local_scale(glm::vec3(k / 150.0f));
    if (PuntoTrofeo) PuntoTrofeo->transform().set_local_scale(glm::vec3(k / 750.0f));
}

}  // namespace aranea::match
