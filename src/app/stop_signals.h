// SIGTERM and SIGINT ask the frame loop to end as the menu's exit does, not kill the game.
#pragma once

namespace aranea::app {

// Installs the handlers (once per process; the previous ones are not kept).
void catch_stop_signals();
// True once either signal arrived.
bool stop_requested();

}  // namespace aranea::app
