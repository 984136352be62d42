// The 204 flag pictures; entry 0 is shown for "no flag".
#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/render/texture.h"

namespace aranea::frontend {

inline constexpr int kFlagCount = 204;

class ListaBandera : public core::ComponentOf<ListaBandera> {
public:
    std::vector<render::SpritePtr> banderines;  // kFlagCount entries
    // The picture of an index; an index outside the list gives entry 0 (or none when empty).
    render::SpritePtr at(int index) const;
};

}  // namespace aranea::frontend
