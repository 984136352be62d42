// Components that live once per run: the first copy becomes the instance and survives scene
// loads; a copy met again when a scene is reloaded removes its object.
#pragma once
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace aranea::core {

// Call from awake(). True when self is (or just became) the instance.
template <class T>
bool become_instance(T*& instance, T& self) {
    if (!instance) {
        instance = &self;
        self.object().keep_across_loads();
        return true;
    }
    if (instance != &self) {
        self.world().destroy(&self.object());
        return false;
    }
    return true;
}

// Call from on_destroy() (or the destructor): the slot empties only for the instance itself.
template <class T>
void release_instance(T*& instance, T& self) {
    if (instance == &self) instance = nullptr;
}

}  // namespace aranea::core
