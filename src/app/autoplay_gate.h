// The bot plays only a zone the records open, as a player would; a locked one stops the start.
#pragma once
#include <string>

#include "platform/core/status.h"

namespace aranea::app {

// Fails with the reason when "autoplay_zone" (given as zone, 0 for none) names a zone the
// records in data_dir do not open in that scene ("Local" or "Juego"); other scenes pass.
core::Status autoplay_zone_open(const std::string& scene, int zone, const std::string& data_dir);

}  // namespace aranea::app
