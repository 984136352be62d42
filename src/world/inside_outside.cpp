/*
 * Reports the side on entry only; there is no exit handler, so a side stands until a volume
 * reporting the other is entered.
 */
#include "world/inside_outside.h"

#include "world/director_link.h"

namespace aranea::world {

void Activos_dentro1::on_trigger_enter(core::Object& other) {
    if (!is_own_soldier(other)) return;
    if (DirectorLink* d = find_director(NuevaArana.get())) d->dentro_edificio(side_inside);
}

void Activos_fuera1::on_trigger_enter(core::Object& other) {
    if (!is_own_soldier(other)) return;
    if (DirectorLink* d = find_director(NuevaArana.get())) d->dentro_edificio(side_outside);
}

}  // namespace aranea::world
