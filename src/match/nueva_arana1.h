// The single-player match director on "nueva_arana": the zone and level menu, placement, the
// running match (health, medkit, grenades, warning, padlocks, pause, exit panel), the map view
// and the end of the match with its records.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "match/director_base.h"

namespace aranea::render { class Sprite; }

namespace aranea::match {

class Relampago;

class NuevaArana1 : public core::ComponentOf<NuevaArana1, DirectorBase> {
public:
    NuevaArana1();

    // Settings.
    core::Ref<core::Object> Campo1, Campo2;   // zone roots, hidden until chosen
    core::Ref<core::Object> texteasy, textmedium, textexpert, llave2;
    core::Ref<core::Object> Text_Guardado;   // end screen: says when the result is not on disk yet
    std::vector<std::shared_ptr<render::Sprite>> avatares;
    core::Ref<core::Object> bande_player1, rbande_player1, avatar, nombre_player1, rnombre_player1;
    core::Ref<core::Object> b_granada, cofre1;
    core::Ref<core::Object> nuevo_record;
    core::Ref<core::Object> progreso2;      // unlock progress of zone 2 on its button ("850 / 1000 expert")   // "New record!" on the end screen, shown when the record rose
    std::shared_ptr<render::Sprite> granadaon, granadaoff;
    core::Ref<core::Object> puerta11, puerta21, Relampago_;
    int pun2nivel = 1000;  // expert points of zone 1 that open zone 2

    // State.
    int nivel = 1;
    bool sw_activo = false;
    static inline int num_click2 = 0;  // zone choices since the last interstitial, per run
    std::string m_nombreP;
    int indexBandera = 0;
    glm::vec3 pos_soldado{0.0f};
    bool comenzandoaux = false;
    float tmpcomenzando = 0;
    bool swsalir = true;
    bool swgranada = false;
    int jugadorDentrofuera = 0;
    int sw = 0;  // outcome: 0 none, 1 lost, 2 won
    bool cambiar = false, enviar = false;
    float tiempo = 0, tiempo1 = 0;

    void start() override;
    void update() override;

    void inicio();
    void CambiaLengua() override;
    void Level1() { set_level(1); }
    void Level2() { set_level(2); }
    void Level3() { set_level(3); }
    void Campo01();
    void Campo02();
    // Advert gate, lock check and start; the zone number is not used.
    void juego_select(int zone, bool unlocked);
    void SalirNoActivo();
    void posInicial();

    // Running match.
    void Granada() override;
    void Granadaoff();
    void Granadaon();
    // A throw cut before release: the grenade back in the count and the button lit.
    void Granadadevuelta();
    void Candado1_roto();
    void Candado2_roto();
    void dentro_edificio(int den) override { jugadorDentrofuera = den; }
    int donde_esta() const { return jugadorDentrofuera; }
    int soldier_side() const override { return jugadorDentrofuera; }
    bool throwing() const override { return swgranada; }
    std::vector<core::Object*> padlock_doors() const override { return {puerta11.get(), puerta21.get()}; }
    bool ending() const override { return cambiar || enviar || sw != 0; }
    // A running match pauses when the window loses focus or the app goes to the background;
    // it stays paused until the player resumes it.
    void on_application_focus(bool focused) override;
    void on_application_pause(bool paused) override;
    void noSalir();
    void salirEsc();
    void ayuda() override;

    // End of match.
    void EndPartida() override;
    void PartidaGanada();
    void FinEliminado() override;
    void setermino();
    void salirfin();

    // Times the end by death ran, and times the end screen opened (tests).
    int deaths() const { return deaths_; }
    int ended() const { return ended_; }

private:
    void set_level(int level);
    void color_levels();
    void back_key();
    void end_steps();
    int deaths_ = 0, ended_ = 0;
};

// The director of the scene, or nullptr.
NuevaArana1* find_nueva_arana1(core::World& world);

}  // namespace aranea::match
