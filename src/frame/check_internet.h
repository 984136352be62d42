// The connectivity check: one flag saying whether the last plain GET reached the network.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/http/client.h"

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
    // The same check without blocking, on the frame's client: siinternet keeps its value until
    // the answer comes (in a later frame). A check already out is not started twice.
    void start_check(http::Client& client);
    // A check started by start_check has not answered yet.
    bool checking() const { return pending_ && !*pending_; }
    // nullopt while checking, then the flag.
    std::optional<bool> known() const {
        if (checking()) return std::nullopt;
        return siinternet;
    }

    // The address checked: "connectivity_url", else the ranking service's health path.
    static std::string address();

private:
    std::shared_ptr<bool> pending_;   // false while the answer is out; shared with its callback
    std::shared_ptr<CheckInternet*> self_ = std::make_shared<CheckInternet*>(this);
};

}  // namespace aranea::frame
