// The small crosshair of the view: shown while the sight is down, hidden while it is up.
#pragma once
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::models {

class Crosshair : public core::ComponentOf<Crosshair> {
public:
    core::Ref<core::Object> sight;   // the sight overlay; its renderer on means the sight is up
    // Follows the sight every frame, after the soldier toggled it.
    void late_update() override;
};

}  // namespace aranea::models
