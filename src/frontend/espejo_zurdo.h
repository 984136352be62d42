// The left-handed layout of a screen: its children mirrored left to right while the setting
// is on (the touch stick and look pad follow the same setting in the input layer).
#pragma once
#include "platform/core/component.h"

namespace aranea::frontend {

class EspejoZurdo : public core::ComponentOf<EspejoZurdo> {
public:
    // Follows the stored setting; mirroring twice is the original layout.
    void late_update() override;
    bool mirrored() const { return mirrored_; }

private:
    bool mirrored_ = false;
};

}  // namespace aranea::frontend
