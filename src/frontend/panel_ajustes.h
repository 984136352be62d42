// The settings panel, reachable from the main menu and from a match: music and effects
// volume, look sensitivity, invert look, left-handed layout, graphics quality, arachnophobia.
#pragma once
#include <string>
#include <vector>

#include "frame/ajustes.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::frontend {

class PanelAjustes : public core::ComponentOf<PanelAjustes> {
public:
    bool pauses_game = false;   // in a match: the game stands still while the panel is open
    core::Ref<core::Object> musica, efectos, sensibilidad;      // sliders
    core::Ref<core::Object> invertir, zurdo, aracnofobia;        // toggles
    std::vector<core::Ref<core::Object>> calidad;               // low, medium, high buttons

    // Shows the panel with the stored settings; in a match, pauses it.
    void open();
    // Stores and applies the settings, hides the panel and lets a match it paused go on.
    void close();
    bool is_open() const { return object().active_self(); }
    // Sets the quality (0..2) from its buttons.
    void choose_quality(int q);
    // The settings as the panel shows them now; applied at once so the player hears and sees them.
    void changed();
    const frame::Ajustes& shown() const { return shown_; }

private:
    void show_quality();
    frame::Ajustes shown_;
    bool paused_here_ = false;
};

// Builds the panel (hidden) as the last child of a full-screen UI parent, so it draws on top.
PanelAjustes* build_panel_ajustes(core::World& world, core::Object* parent, bool in_match);

}  // namespace aranea::frontend
