/*
 * Logs the arrival in the lobby and returns to the menu on the back key.
 */
#include "multiplayer/lobby_shell.h"

#include "frame/estado_juego.h"
#include "frame/loading.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"

namespace aranea::multiplayer {

void LobbyShell::start() { core::EventLog::net("lobby"); }

void LobbyShell::update() {
    if (core::Device::back_pressed()) volver();
}

void LobbyShell::volver() {
    // Leaving happens once; without a loader the flag stays down, so a later press can try again.
    if (leaving_ || !frame::Loading::Instancia) return;
    leaving_ = true;
    frame::Loading::Instancia->CargarEscena("Menu");
}

}  // namespace aranea::multiplayer
