// GL names of the renderer's textures, for the platform's own drawing backends (the UI) only.
#pragma once
#include <cstdint>

#include "platform/render/texture.h"

namespace aranea::render::gpu {

// The GL texture holding t, uploaded or refreshed now; 0 without a current GL context.
// Render targets get their colour attachment.
uint32_t texture_name(const Texture& t);
// Called with the id of each texture and mesh when it is freed (the GL caches drop their
// copies); nullptr uninstalls.
void set_release_hooks(void (*texture_freed)(uint64_t id), void (*mesh_freed)(uint64_t id));
// True once a GL renderer has been created in this process (a context is current).
bool available();
// The UI's program (uniforms u_proj, u_tex; attributes 0 position, 1 uv, 2 colour), linked
// through the stored-binary cache on first use and owned by the renderer; 0 without one.
uint32_t gui_program();

}  // namespace aranea::render::gpu
