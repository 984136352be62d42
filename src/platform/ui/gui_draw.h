// Internal: the GUI library's draw lists drawn with the renderer's stored UI program, and its
// font atlas uploaded as it is built, one coverage channel shown white.
#pragma once
#include <cstddef>
#include <cstdint>

struct ImDrawData;

namespace aranea::ui {

class GuiDraw {
public:
    // Uploads the current GUI context's font atlas and names it there; false without a GL
    // renderer or its UI program.
    bool init();
    ~GuiDraw();
    // Draws the lists into the bound frame buffer; the GL state it changes is put back.
    void render(ImDrawData* data);

private:
    uint32_t program_ = 0, font_ = 0, vbo_ = 0, ibo_ = 0;
    int proj_ = -1;
    size_t vbytes_ = 0, ibytes_ = 0;
};

}  // namespace aranea::ui
