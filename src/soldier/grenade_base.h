// The grenade object both soldier twins throw: armed in flight, it reports a strike to its
// soldier when its forward ray meets something close or when its collider starts touching a
// solid other than a door, a side volume or its own soldier.
#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::soldier {

class SoldierBase;

struct GrenadeTunables {
    static constexpr float probe_length = 10;    // m, forward ray while armed
    static constexpr float strike_distance = 0.5f;  // m, a ray hit this close is a strike
    static constexpr int ignored_layer = 11;
};

class GrenadeBase : public core::Component {
public:
    core::Ref<core::Object> myPlayer;  // the soldier carrying it (scene)
    bool sw = false;                   // armed

    // Arms (true) or disarms (false).
    virtual void Iniciar(bool s) { sw = s; }
    // Names of objects a collision with does not count as a strike.
    virtual const std::vector<std::string>& ignored_names() const = 0;
    // Strikes reported so far (tests).
    int strikes() const { return strikes_; }

    void update() override;
    // A dynamic grenade body reports its contacts here.
    void on_collision(const core::Contact& contact) override;
    // A collision begun with `other` (any armed state): a strike unless other is ignored.
    void touched(core::Object& other);

protected:
    virtual SoldierBase* soldier() const = 0;
    void strike();
    // The grenade is moved by its flight, not simulated: touching solids is found by query.
    void contact_probe();
    int strikes_ = 0;
    std::vector<uint64_t> touching_;  // object ids touched last frame
};

// Single-player grenade: the soldier is fetched once at creation.
class granada1 : public core::ComponentOf<granada1, GrenadeBase> {
public:
    SoldierBase* mmyplayer = nullptr;
    const std::vector<std::string>& ignored_names() const override;
    void awake() override;

protected:
    SoldierBase* soldier() const override { return mmyplayer; }
};

}  // namespace aranea::soldier
