// Internal: the window's UI drawing through the immediate-mode GUI library's draw lists.
#pragma once
#include <memory>

#include "platform/ui/ui_system.h"

namespace aranea::ui {

struct UiSystem::Backend {
    // Creates the GUI context and its fonts; nullptr when fonts or GL are missing.
    static std::unique_ptr<Backend> create();
    ~Backend();
    // Draws every canvas of ui into the bound frame buffer of w x h pixels.
    void draw(UiSystem& ui, int w, int h);
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace aranea::ui
