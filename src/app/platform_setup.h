// Chooses and starts the engine backends for the run: real window, renderer and audio, or
// their null twins when headless; physics, navigation, input and HTTP always.
#pragma once
#include <memory>
#include <string>

#include "app/options.h"
#include "platform/core/status.h"

namespace aranea::core { class World; }
namespace aranea::render { struct RenderStats; }

namespace aranea::app {

class PlatformSetup {
public:
    PlatformSetup();
    ~PlatformSetup();
    core::Status start(core::World& world, const Options& options);
    // Handles window and device events; false once the window was closed.
    bool pump(core::World& world);
    // Whether the next world frame draws (a loop catching up draws only its last step).
    void set_drawing(bool on);
    // Drawing and present figures; nullptr when headless.
    const render::RenderStats* render_stats() const;
    core::Status screenshot(core::World& world, const std::string& path);
    void stop(core::World& world);
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::app
