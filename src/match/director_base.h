// The match mechanics both directors share: the opening, panels, health and the blood flash,
// the medkit, the spider-near warning, the map view with its help notices and floor labels, the
// item placement from the level table, the match keys, pause, the score and the end steps.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "match/tables/level_table.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/render/color.h"
#include "world/director_link.h"

namespace aranea::render { class Sprite; }
namespace aranea::audio { class AudioClip; }

namespace aranea::match {

class WeatherBase;

struct DirectorTunables {
    static constexpr float full_health = 100;       // health at the start and after healing
    static constexpr float blood_time = 0.3f;       // s the blood flash stays after a wound
    static constexpr float warning_time = 1.0f;     // s the warning stays after the last call
    static constexpr float distance_period = 0.5f;  // s between distance updates
    static constexpr float medkit_near = 8.0f;      // m, the medkit icon shows closer than this
    static constexpr float map_budget = 20.0f;      // s of summed open time of the map view
    static constexpr float marker_on = 2.0f;        // s the map markers show
    static constexpr float marker_cycle = 2.3f;     // s of one marker blink
    static constexpr float notice_time = 4.0f;      // s a help notice stays
    static constexpr float help_period = 10.0f;     // s between help checks
    static constexpr float start_delay = 1.0f;      // s from placement to the running match
    static constexpr float end_stop_delay = 1.0f;   // s from the decisive event to stopping spiders
    static constexpr float end_screen_delay = 0.2f; // s from stopping the spiders to the end screen
    static constexpr float interstitial_delay = 1.2f;  // s from a lost match's end screen to its advert
};

// Rounds halves up ("57.5" -> 58), for the health figure and the distances.
int round_half_up(float v);
// Shortest decimal form with a period ("57.5", "100", "58.5").
std::string shortest_decimal(float v);

class DirectorBase : public core::Component, public world::DirectorLink {
public:
    // Panels by name ("MenuCampos", "canvasjuego", "canvasfin", "PanelNoActivo", "panelexit").
    std::map<std::string, core::Ref<core::Object>> panels;
    std::string PanelAbierto;

    // Scene references (UI objects carry ui::Text / ui::Image / ui::Slider).
    core::Ref<core::Object> canvasmapa, camaramap, mapa, PuntoMuni, PuntoTrofeo, BNoMapa;
    core::Ref<core::Object> sliderObject, PorVida, puntos_player1, rpuntos_player1, Text_Record;
    core::Ref<core::Object> n_nivel, TextBotiquin, Textcofre, textdistancia1, textdistancia2, textDistancia;
    core::Ref<core::Object> imgBotiquin, imgAyuda, nomapa, textonomapa, AiCerca, panelsangre;
    core::Ref<core::Object> player, trofeo, botiquin, esqueletoprincipal;
    std::vector<core::Ref<core::Object>> esqueletos;  // esqueleto1..esqueleto4
    std::vector<core::Ref<core::Object>> aranas;      // arana1..arana6
    std::string csvFile;                              // level table text
    core::Ref<core::Object> banderin, tex_granada, b_pausa, TexNoActivo;
    core::Ref<core::Object> tapado_por_mapa;  // hidden while the map view is open (it sits there)
    core::Ref<core::Object> titulo_fin;
    core::Ref<core::Object> marcas;  // the object holding the match screen's MarcasHud  // the end screen's headline: who won, or the defeat
    std::vector<std::shared_ptr<render::Sprite>> banderines;
    std::vector<std::shared_ptr<render::Sprite>> mboton;  // 0 unlocked, 1 locked
    std::vector<std::shared_ptr<render::Sprite>> pausa;   // 0 while paused, 1 while running
    std::shared_ptr<audio::AudioClip> gameOverperdido, gameOverganado;

    // State shared by both directors (defaults after the match start).
    std::string lengua;
    int juego = 1;
    bool comenzando = false;
    bool swcampo = true;  // a zone may still be chosen
    float lavida = DirectorTunables::full_health;
    float maxtime = DirectorTunables::full_health;
    bool sweliminado = true;
    bool swsangre = false;
    float tiemposangre = 0;
    bool swvida = false, swmedicina = false;
    int medici = 0, mediciaux = -1;
    float tmp_botiquin = 0;
    bool swaviso = false;
    float tmpaviso = 0;
    int num_granada = 6;
    int puntuacion = 0;
    int ind_cofre = 0, indesque = 1;
    glm::vec3 posinicialtrofeo{0.0f};
    LevelTable tabla;
    // Map view and help.
    bool swyamapa = true, swayuda = false, swcamara = false, swselect = false;
    float tmp_mapa = 0, tiempo_punto = 0;
    bool swanima1 = false, swanima2 = false, sw1 = false, sw2 = true;
    float tmp_nomapa = 0;

    // Panels: close the open one, open name.
    void CerrarPanel();
    void AbrirPanel();
    void cambiar_panel(const std::string& name);
    // Language-dependent texts.
    virtual void CambiaLengua();
    static std::string map_message(const std::string& language);

    // Health loss (damage >= 0) and blood flash.
    void heridasSi(float damage);
    // Spider-near warning for a second.
    void dist_aviso();
    // A shot of this device hit a spider (kill: the hit that kills): the mark at the crosshair.
    void marca_impacto(bool kill);
    // A spider at spider bites the own soldier: the red arc at the edge toward it.
    void marca_mordisco(glm::vec3 spider);
    // DirectorLink.
    void nuevobotiquin() override;
    void tienemapa() override;
    void Puntuacion(int puntos) override;

    // Map button; notices.
    virtual void ayuda();
    void salirtextoayuda();
    void mapanoposible();
    void mapabuscar();
    void Controlmapa();
    void buscar_piso();
    // Where the soldier is for the help notices: 1 outside, 2 inside, 0 unknown.
    virtual int soldier_side() const = 0;
    // What a bot needs of either director: a throw under way, the zone's padlocked doors, the
    // match decided and ending.
    virtual bool throwing() const { return false; }
    virtual std::vector<core::Object*> padlock_doors() const { return {}; }
    virtual bool ending() const { return false; }

    // Placement from the table lists.
    void leertablas(const std::string& text, const std::string& key);
    void poneresqueleto();
    void ponermapa();
    void ponerbotiquin();

    // Match buttons both directors have.
    void disparo();
    virtual void Granada() = 0;
    void Lasermostar();
    // Stops or resumes this device's own play (a room runs on in real time).
    void pausar();

    // Frame steps (each director runs them in its own order).
    // Desktop keys standing in for the match screen's buttons; "P" pauses when with_pause.
    void step_keys(bool with_pause);
    void step_medkit_move();
    void step_healing();
    void step_map_view();
    void step_half_second();
    void step_warning_timeout();
    void step_blood_timeout();
    void step_help_check();
    // The end by death, once, when health reaches 0.
    void step_death();
    virtual void FinEliminado() = 0;

    // Count of help-notice sequences started, and of interstitials after a lost match (tests).
    int notices_started() const { return notices_; }
    int interstitials_started() const { return inters_; }

protected:
    // Start-up of both: language and its texts, map markers, the trophy's home, screen kept on.
    void opening();
    // The stored flag (stored as 0 when there is none), shown on the menu's flag; returns it.
    int show_stored_flag();
    // The match screen as before a match: grenade count, floor and item texts empty, medkit
    // icon, notices, warning, blood flash and map view hidden.
    void clear_match_screen();
    // Full health, six grenades, record "0" and the pause button running.
    void reset_health();
    // A zone button: false while a match starts and on every third choice (the advert then
    // shows instead); clicks counts the choices since the last advert.
    bool zone_choice_allowed(int& clicks);
    // The locked-zone panel with its reason.
    void zone_locked(const std::string& reason);
    // The decided match: its sound, and the soldier stopped.
    void end_sound(const std::shared_ptr<audio::AudioClip>& clip);
    // The decided match a moment later: spiders stopped, the storm off, the map view closed.
    void stop_match_world(WeatherBase* weather);
    core::Sequence PonerInter();
    // Sizes the soldier's and the trophy's map markers to the map camera's view of this screen.
    void size_map_markers();
    core::Sequence tiempoayudamapa();
    void start_notice();
    void show_health_rounded();
    void show_health_decimal();
    void map_open(bool on);
    glm::vec3 soldier_position() const;
    int notices_ = 0, inters_ = 0;
};

// UI helpers for the directors: a missing object or component is ignored.
void set_text(const core::Ref<core::Object>& o, const std::string& text);
std::string get_text(const core::Ref<core::Object>& o);
void set_shown(const core::Ref<core::Object>& o, bool on);
bool is_shown(const core::Ref<core::Object>& o);
void text_enabled(const core::Ref<core::Object>& o, bool on);
void set_color(const core::Ref<core::Object>& o, render::Color c);
// The picture list[index] on an image; an index outside the list is ignored.
void set_sprite(const core::Ref<core::Object>& o, const std::vector<std::shared_ptr<render::Sprite>>& list, int index);
// Menu sound s of the game state, when there is one.
void sonito(int s);

}  // namespace aranea::match
