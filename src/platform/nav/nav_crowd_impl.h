// Inside of NavSystem, shared by the navigation sources only.
#pragma once
#include <recastnavigation/DetourCrowd.h>

#include "platform/nav/nav_system.h"

namespace aranea::nav {

struct NavSystem::Crowd {
    ~Crowd() { dtFreeCrowd(crowd); }
    dtCrowd* crowd = nullptr;
};

}  // namespace aranea::nav
