/*
 * Flips each child's horizontal anchors, pivot and offset when the left-handed setting differs
 * from the state last applied.
 */
#include "frontend/espejo_zurdo.h"

#include "frame/ajustes.h"
#include "platform/core/object.h"
#include "platform/ui/rect_transform.h"

namespace aranea::frontend {

void EspejoZurdo::late_update() {
    const bool want = frame::Ajustes::current().left_handed;
    if (want == mirrored_) return;
    mirrored_ = want;
    for (core::Transform* child : transform().children()) {
        auto* rt = child->object().get<ui::RectTransform>();
        if (!rt) continue;
        // Both anchors are read before either is written, because they trade places: 0.1 and 0.3
        // become 0.7 and 0.9.
        const float lo = rt->anchor_min.x, hi = rt->anchor_max.x;
        rt->anchor_min.x = 1.0f - hi;
        rt->anchor_max.x = 1.0f - lo;
        rt->pivot.x = 1.0f - rt->pivot.x;
        rt->anchored_position.x = -rt->anchored_position.x;
    }
}

}  // namespace aranea::frontend
