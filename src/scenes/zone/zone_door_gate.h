// Keeps a door's doorway shut to navigation agents while its leaf stands in it: spiders stop at
// a closed leaf as the soldier does, and pass once it has slid (or swung) out of the way.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::zone {

struct DoorGateTunables {
    static constexpr float open_share = 0.75f;  // leaf moved this share of the doorway's width: open
    static constexpr float open_turn = 45.0f;   // degrees the leaf has turned: open
};

class ZoneDoorGate : public core::ComponentOf<ZoneDoorGate> {
public:
    core::Ref<core::Object> leaf;  // the moving leaf (child of the door's hinge)
    float width = 1.2f;            // m, the doorway's width
    glm::vec3 gate_min{0.0f}, gate_max{0.0f};  // the doorway's gate box given to the navigation input

    // Whether the leaf leaves the doorway free now (door-local measure).
    bool leaf_clear() const;
    // Whether the doorway was last reported shut.
    bool shut() const { return shut_; }

    void start() override;
    void late_update() override;

private:
    void report(bool shut);
    bool shut_ = true;
    bool reported_ = false;
};

}  // namespace aranea::zone
