// The arachnophobia look: spiders drawn as legless round creatures of the same colours and
// size. Only looks change: colliders, clips and their timing stay, so matches play the same.
#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/render/mesh.h"

namespace aranea::render { class MeshRenderer; }

namespace aranea::models {

// The stored preference "Aracnofobia" (0 or 1); read once, then kept here while it changes.
bool arachnophobia();
void set_arachnophobia(bool on);
inline constexpr const char* arachnophobia_key = "Aracnofobia";

// On a spider (or a loose leg): follows the setting every frame it changes.
class RoundLook : public core::ComponentOf<RoundLook> {
public:
    std::vector<render::MeshRenderer*> hidden;   // legs: not drawn in the round look
    render::MeshRenderer* body = nullptr;        // drawn with `round` instead of its own mesh
    render::MeshPtr round, spider;
    void late_update() override;
    bool applied() const { return applied_; }

private:
    bool applied_ = false;
};

}  // namespace aranea::models
