/*
 * Turns the own soldier's trigger entries and exits into calls on the director; other bodies,
 * including the copies of other players' soldiers, are ignored, and without a director nothing
 * happens.
 */
#include "world/activos_red.h"

#include "world/director_link.h"
#include "world/inside_outside.h"

namespace aranea::world {

void Activos_dentro::on_trigger_enter(core::Object& other) {
    if (!is_own_soldier(other)) return;
    if (DirectorLink* d = find_director(NuevaArana.get())) d->dentro_edificio(side_inside);
}

void Activos_dentro::on_trigger_exit(core::Object& other) {
    if (!is_own_soldier(other)) return;
    if (DirectorLink* d = find_director(NuevaArana.get())) d->dentro_edificio(side_outside);
}

void DentroFuera::on_trigger_enter(core::Object& other) {
    if (!is_own_soldier(other)) return;
    // A director that does not override sobre_terreno_abierto ignores this, since the default body
    // is empty.
    if (DirectorLink* d = find_director(NuevaArana.get())) d->sobre_terreno_abierto(true);
}

void DentroFuera::on_trigger_exit(core::Object& other) {
    if (!is_own_soldier(other)) return;
    if (DirectorLink* d = find_director(NuevaArana.get())) d->sobre_terreno_abierto(false);
}

}  // namespace aranea::world
