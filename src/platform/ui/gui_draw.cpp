#include "platform/ui/gui_draw.h"

#include <GL/glew.h>
#include <imgui.h>

#include "platform/render/gpu.h"

namespace aranea::ui {

bool GuiDraw::init() {
    program_ = render::gpu::gui_program();
    if (!program_) return false;
    proj_ = glGetUniformLocation(program_, "u_proj");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "u_tex"), 0);
    glUseProgram(0);
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "aranea";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&px, &w, &h);
    GLint last = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
    glGenTextures(1, reinterpret_cast<GLuint*>(&font_));
    glBindTexture(GL_TEXTURE_2D, font_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // One byte a texel as built, read back as white with that coverage: the same texels as an
    // RGBA copy, a quarter of the upload and no conversion.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, px);
    glBindTexture(GL_TEXTURE_2D, GLuint(last));
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(font_)));
    glGenBuffers(1, reinterpret_cast<GLuint*>(&vbo_));
    glGenBuffers(1, reinterpret_cast<GLuint*>(&ibo_));
    return true;
}

GuiDraw::~GuiDraw() {
    // The window (and its GL context) outlives the UI; the program is the renderer's.
    if (font_) glDeleteTextures(1, reinterpret_cast<GLuint*>(&font_));
    if (vbo_) glDeleteBuffers(1, reinterpret_cast<GLuint*>(&vbo_));
    if (ibo_) glDeleteBuffers(1, reinterpret_cast<GLuint*>(&ibo_));
}

void GuiDraw::render(ImDrawData* d) {
    const int fw = int(d->DisplaySize.x * d->FramebufferScale.x), fh = int(d->DisplaySize.y * d->FramebufferScale.y);
    if (fw <= 0 || fh <= 0 || !program_) return;

    GLint last_active = 0, last_program = 0, last_texture = 0, last_sampler = 0, last_array = 0, last_vao = 0;
    GLint last_viewport[4], last_scissor[4], last_polygon[2];
    GLint src_rgb = 0, dst_rgb = 0, src_a = 0, dst_a = 0, eq_rgb = 0, eq_a = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &last_active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &last_program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &last_sampler);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &last_array);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &last_vao);
    glGetIntegerv(GL_POLYGON_MODE, last_polygon);
    glGetIntegerv(GL_VIEWPORT, last_viewport);
    glGetIntegerv(GL_SCISSOR_BOX, last_scissor);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &src_a);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dst_a);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eq_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eq_a);
    const GLenum flags[] = {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_PRIMITIVE_RESTART};
    GLboolean was[6];
    for (int i = 0; i < 6; ++i) was[i] = glIsEnabled(flags[i]);

    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_PRIMITIVE_RESTART);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(0, 0, fw, fh);
    const float l = d->DisplayPos.x, r = d->DisplayPos.x + d->DisplaySize.x;
    const float t = d->DisplayPos.y, b = d->DisplayPos.y + d->DisplaySize.y;
    const float proj[16] = {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t), 0, 1};
    glUseProgram(program_);
    glUniformMatrix4fv(proj_, 1, GL_FALSE, proj);
    glBindSampler(0, 0);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, uv)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, col)));

    const ImVec2 off = d->DisplayPos, scale = d->FramebufferScale;
    const GLenum index_type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int n = 0; n < d->CmdListsCount; ++n) {
        const ImDrawList* list = d->CmdLists[n];
        const size_t vb = size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert), ib = size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
        if (vbytes_ < vb) glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vbytes_ = vb), nullptr, GL_STREAM_DRAW);
        if (ibytes_ < ib) glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ibytes_ = ib), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), list->VtxBuffer.Data);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), list->IdxBuffer.Data);
        for (const ImDrawCmd& c : list->CmdBuffer) {
            if (c.UserCallback) {
                if (c.UserCallback != ImDrawCallback_ResetRenderState) c.UserCallback(list, &c);
                continue;
            }
            const ImVec2 lo((c.ClipRect.x - off.x) * scale.x, (c.ClipRect.y - off.y) * scale.y);
            const ImVec2 hi((c.ClipRect.z - off.x) * scale.x, (c.ClipRect.w - off.y) * scale.y);
            if (hi.x <= lo.x || hi.y <= lo.y) continue;
            glScissor(int(lo.x), int(float(fh) - hi.y), int(hi.x - lo.x), int(hi.y - lo.y));
            glBindTexture(GL_TEXTURE_2D, GLuint(intptr_t(c.GetTexID())));
            glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(c.ElemCount), index_type,
                                     reinterpret_cast<void*>(intptr_t(c.IdxOffset * sizeof(ImDrawIdx))), GLint(c.VtxOffset));
        }
    }
    glDeleteVertexArrays(1, &vao);

    glUseProgram(GLuint(last_program));
    glBindTexture(GL_TEXTURE_2D, GLuint(last_texture));
    glBindSampler(0, GLuint(last_sampler));
    glActiveTexture(GLenum(last_active));
    glBindVertexArray(GLuint(last_vao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(last_array));
    glBlendEquationSeparate(GLenum(eq_rgb), GLenum(eq_a));
    glBlendFuncSeparate(GLenum(src_rgb), GLenum(dst_rgb), GLenum(src_a), GLenum(dst_a));
    for (int i = 0; i < 6; ++i) (was[i] ? glEnable : glDisable)(flags[i]);
    glPolygonMode(GL_FRONT_AND_BACK, GLenum(last_polygon[0]));
    glViewport(last_viewport[0], last_viewport[1], last_viewport[2], last_viewport[3]);
    glScissor(last_scissor[0], last_scissor[1], last_scissor[2], last_scissor[3]);
}

}  // namespace aranea::ui
