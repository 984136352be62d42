/*
 * Keeps the arachnophobia setting as one shared flag, which each RoundLook compares with the look
 * it last applied, changing its renderers only when the two differ.
 */
#include "models/round_look.h"

#include "platform/core/preferences.h"
#include "platform/render/mesh_renderer.h"

namespace aranea::models {

namespace {
int g_arachnophobia = -1;   // -1: not read from the preferences yet
}

bool arachnophobia() {
    // A stored value other than 0 becomes 1, as the next line expects.
    if (g_arachnophobia < 0) g_arachnophobia = core::Preferences::current().get_int(arachnophobia_key, 0) != 0;
    return g_arachnophobia == 1;
}

// Sets the kept flag only; the stored preference is not written.
void set_arachnophobia(bool on) { g_arachnophobia = on ? 1 : 0; }

void RoundLook::late_update() {
    const bool on = arachnophobia();
    if (on == applied_) return;
    applied_ = on;
    for (render::MeshRenderer* r : hidden)
        if (r) r->visible = !on;
    if (body && round && spider) body->mesh = on ? round : spider;
}

}  // namespace aranea::models
