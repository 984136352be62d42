// Which consent gate the menu's "Privacidad" object carries: the one a consent dialog installs,
// else the gate that answers at once.
#pragma once
#include <functional>
#include <utility>

#include "frontend/consent_gate.h"
#include "platform/core/object.h"

namespace aranea::core { class World; }

namespace aranea::frontend {

class ConsentStep {
public:
    // Adds a ConsentGate to privacidad (and any panels it shows under canvas).
    using Builder = std::function<void(core::World& w, core::Object* privacidad, core::Object* canvas)>;

    // Installs the builder the menu scene uses from its next build on; an empty one restores
    // the immediate gate.
    static void install(Builder b) { slot() = std::move(b); }
    static bool installed() { return bool(slot()); }
    // Gives privacidad its consent gate.
    static void build(core::World& w, core::Object* privacidad, core::Object* canvas) {
        if (slot()) slot()(w, privacidad, canvas);
        else privacidad->add<ImmediateConsent>();
    }

private:
    static Builder& slot() {
        static Builder b;
        return b;
    }
};

}  // namespace aranea::frontend
