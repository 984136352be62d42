// Pickups and the goal: the medkit, the map item and the trophy, touched by the own soldier.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::world {

// Medkit: sound, back to its parking place, the director heals and moves it.
class medicina1 : public core::ComponentOf<medicina1> {
public:
    core::Ref<core::Object> nueva_arana;
    glm::vec3 posinicial{0.0f};  // parking place out of play, taken at creation
    void awake() override;
    void on_trigger_enter(core::Object& other) override;
};

// Map item: sound, the director opens the map, back to its parking place.
class Radar1 : public core::ComponentOf<Radar1> {
public:
    core::Ref<core::Object> nueva_arana;
    glm::vec3 posinicial{0.0f};
    void awake() override;
    void on_trigger_enter(core::Object& other) override;
};

// The goal on the trophy: 0.2 s after the first touch, the bonus and the won match.
class FinJuego1 : public core::ComponentOf<FinJuego1> {
public:
    static constexpr float delay = 0.2f;  // s from the touch to the bonus
    core::Ref<core::Object> NuevaArana;
    int puntos = 200;       // goal bonus
    float tiempo = 0;       // s since the touch
    bool terminar = false;  // touched, end pending
    bool sw = false;        // fired; never fires twice
    bool pagado = false;    // the bonus was paid: once a match, however often the chest re-arms

    void awake() override;
    void update() override;
    void on_trigger_enter(core::Object& other) override;
    void rearmar();  // a goal that did not count: the chest can be reached again
};

}  // namespace aranea::world
