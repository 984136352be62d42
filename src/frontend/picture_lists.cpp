/*
 * Looks up a picture by index: a negative or too large index gives the first picture, and an empty
 * list gives nullptr.
 */
#include "frontend/lista_avatar.h"
#include "frontend/lista_bandera.h"

namespace aranea::frontend {
namespace {
render::SpritePtr pick(const std::vector<render::SpritePtr>& list, int index) {
    // Must come first, as front() needs a non-empty list.
    if (list.empty()) return nullptr;
    if (index < 0 || size_t(index) >= list.size()) return list.front();
    return list[size_t(index)];
}
}  // namespace

render::SpritePtr ListaAvatar::at(int index) const { return pick(avatares, index); }
render::SpritePtr ListaBandera::at(int index) const { return pick(banderines, index); }

}  // namespace aranea::frontend
