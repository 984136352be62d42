// The real scenes headless (menu and single-player match) with the adverts connected: a temp
// data directory, the ranking service on loopback (or no network at all), the event log in a
// temp file so the "ad" events can be read back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ads/anuncios.h"
#include "ads/concent.h"
#include "platform/core/world.h"
#include "server/ranking/ranking_service.h"

namespace aranea::test {

class AdsScene : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;
    // Whether the network answers (the ranking service on loopback runs).
    virtual bool online() const { return true; }

    // Opens the menu and runs until its consent step has been asked (half a second and a bit).
    void open_menu();
    void tick(int frames = 1);
    void run(float seconds);
    // Runs until the advert loads in flight have completed.
    void wait_for_adverts();

    // A live object by name, hidden ones included; nullptr when none.
    core::Object* find(const std::string& name) const;
    bool shown(const std::string& name) const;
    // A press on the widget as a finger gives it, then one frame; true when it landed.
    bool tap(const std::string& name);
    std::string text(const std::string& name) const;
    ads::Concent* concent() const;

    // "kind:npa" (npa as 1 or 0) of every "ad" event so far.
    std::vector<std::string> ad_events() const;
    int count(const std::string& kind) const;
    // Whether every event of the kind carried the given npa flag (and there was one).
    bool all_npa(const std::string& kind, bool npa) const;

    std::filesystem::path dir_;
    std::string log_;
    std::unique_ptr<ranking_server::RankingService> service_;
    std::unique_ptr<core::World> world_;
};

class OfflineAdsScene : public AdsScene {
protected:
    bool online() const override { return false; }
};

}  // namespace aranea::test
