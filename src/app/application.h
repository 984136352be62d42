// The aranea program: options applied, engine systems set up, scenes registered, frame loop.
#pragma once
#include <memory>

#include "app/options.h"

namespace aranea::app {

// Runs the game until it quits; returns the process exit code.
int run(const Options& options);

}  // namespace aranea::app
