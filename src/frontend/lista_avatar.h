// The 64 avatar pictures; entry 0 is shown for "no avatar".
#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/render/texture.h"

namespace aranea::frontend {

inline constexpr int kAvatarCount = 64;

class ListaAvatar : public core::ComponentOf<ListaAvatar> {
public:
    std::vector<render::SpritePtr> avatares;  // kAvatarCount entries
    // The picture of an index; an index outside the list gives entry 0 (or none when empty).
    render::SpritePtr at(int index) const;
};

}  // namespace aranea::frontend
