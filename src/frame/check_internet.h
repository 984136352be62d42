// The connectivity check: one flag saying whether the last plain GET reached the network.
#pragma once
#include <string>

#include "platform/core/component.h"

namespace aranea::frame {

class CheckInternet : public core::ComponentOf<CheckInternet> {
public:
    static inline CheckInternet* HayInternet = nullptr;
    bool siinternet = false;

    void awake() override;
    void on_destroy() override;

    // One blocking GET of the configured address with a bounded time-out; true when it answered.
    bool chekear();
    void Sinternet() { siinternet = chekear(); }

    // The address checked: "connectivity_url", else the ranking service's health path.
    static std::string address();
};

}  // namespace aranea::frame
