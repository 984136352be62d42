// Inicio: the multiplayer zone records with their reset question, the single-player records.
#include <string>

#include "frame/estado_juego.h"
#include "frame/estado_juego1.h"
#include "frontend/inicio.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace aranea::frontend {
namespace {
void set_text(const Inicio::TextRef& t, std::string s) {
    if (t) t->text = std::move(s);
}
}  // namespace

void Inicio::CargaRecord() {
    contarEntrada();
    CargarDatos();
    set_text(borrar, "");
    if (IconBorrar) IconBorrar->sprite = medal_sprite(0);
    CerrarPanel();
    PanelAbierto = "Panelrecord";
    AbrirPanel();
}

// Shows the stored points of zones 1 to 5, or 0 for each when there is no EstadoJuego instance.
void Inicio::CargarDatos() {
    auto* ej = frame::EstadoJuego::estadoJuego;
    const TextRef* lines[] = {&Puntuacion1, &Puntuacion2, &Puntuacion3, &Puntuacion4, &Puntuacion5};
    for (int n = 1; n <= 5; ++n) set_text(*lines[n - 1], std::to_string(ej ? ej->cargarpuntos(n) : 0));
}

// Asks before deleting: the zone is remembered in numeroescena and nothing is reset until
// confirma. Zones count from 1 and icoscena from 0, so zone 3 shows icoscena[2]; a zone outside
// the list leaves the icon as it was.
void Inicio::ponercero(int zone) {
    numeroescena = zone;
    set_text(borrar, "Delete Score ?");
    if (IconBorrar && zone >= 1 && size_t(zone) <= icoscena.size()) IconBorrar->sprite = icoscena[size_t(zone - 1)];
    if (Panelreset) Panelreset->set_active(true);
}

void Inicio::confirma() {
    set_text(TexBorrando, "Resetting Record");
    set_text(borrar, "");
    start_sequence(del_record());
    if (Panelreset) Panelreset->set_active(false);
}

// Resets the score first and reloads the texts, so the zero shows at once. The notice and the zone
// icon stay for the notice time and are then cleared.
core::Sequence Inicio::del_record() {
    if (auto* ej = frame::EstadoJuego::estadoJuego) ej->ponercero(numeroescena);
    CargarDatos();
    co_await core::wait_seconds(MenuTunables::reset_notice);
    if (IconBorrar) IconBorrar->sprite = medal_sprite(0);
    set_text(TexBorrando, "");
}

// Withdraws the question and restores the neutral icon; the score is not touched.
void Inicio::cancela() {
    set_text(TexBorrando, "");
    set_text(borrar, "");
    if (IconBorrar) IconBorrar->sprite = medal_sprite(0);
    if (Panelreset) Panelreset->set_active(false);
}

void Inicio::SalirRecord() {
    CerrarPanel();
    Principal();
}

void Inicio::CargaRecordL() {
    contarEntrada();
    CargarDatosL(1);
    CerrarPanel();
    PanelAbierto = "PanelrecordL";
    AbrirPanel();
}

// Keeps the zone in estaZona, because ponerceroL receives just a level and del_recordL needs both.
void Inicio::CargarDatosL(int s) {
    set_text(text_scoresL, "Game Zone " + std::to_string(s));
    estaZona = s;
    auto* ej1 = frame::EstadoJuego1::estadoJuego1;
    const TextRef* lines[] = {&text_nivel1, &text_nivel2, &text_nivel3};
    for (int l = 1; l <= 3; ++l) set_text(*lines[l - 1], std::to_string(ej1 ? ej1->recordNiveles(s, l) : 0));
}

// Starts the reset straight away, without the question that the multiplayer records ask.
void Inicio::ponerceroL(int level) {
    esteNivel = level;
    set_text(text_resetL, "Resetting Score");
    start_sequence(del_recordL());
}

core::Sequence Inicio::del_recordL() {
    if (auto* ej1 = frame::EstadoJuego1::estadoJuego1) ej1->ponercero(estaZona, esteNivel);
    // Reloads the same zone, so the cleared level shows its new value before the wait begins.
    CargarDatosL(estaZona);
    co_await core::wait_seconds(MenuTunables::reset_notice);
    set_text(text_resetL, "");
}

void Inicio::SalirRecordL() {
    CerrarPanel();
    Principal();
}

}  // namespace aranea::frontend
