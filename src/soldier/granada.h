// The multiplayer grenade: the soldier that carries it is fetched at every arming, and doors
// and the inside volumes of all five zones never count as a strike.
#pragma once
#include "soldier/grenade_base.h"

namespace aranea::soldier {

class granada : public core::ComponentOf<granada, GrenadeBase> {
public:
    SoldierBase* mmyplayer = nullptr;
    const std::vector<std::string>& ignored_names() const override;
    void Iniciar(bool s) override;

protected:
    SoldierBase* soldier() const override { return mmyplayer; }
};

}  // namespace aranea::soldier
