// Test support: the real "Menu" scene headless in a world with UI and HTTP, a temp data dir,
// and the ranking service on loopback over a temp SQLite store.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "frontend/advert_calls.h"
#include "frontend/inicio.h"
#include "platform/core/world.h"
#include "server/ranking/ranking_service.h"

namespace aranea::test {

constexpr float kFrame = 1.0f / 60.0f;

// The service on 127.0.0.1 with a fresh SQLite file.
class LoopbackRanking {
public:
    explicit LoopbackRanking(const std::filesystem::path& dir);
    ~LoopbackRanking();
    bool start();     // on a free port (the same port again after a stop, when free)
    void stop();
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    ranking_server::RankingStore& store() { return service_->store(); }
    int port() const { return port_; }
private:
    std::filesystem::path dir_;
    std::unique_ptr<ranking_server::RankingService> service_;
    int port_ = 0;
};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the menu scene (as the app does at start) and runs its first frame.
    void open_menu();
    // Opens the menu and runs frames until the consent step handed over (0.5 s and a bit).
    void open_menu_and_start();
    void tick(int frames = 1);
    void tick_seconds(float s);
    // Ticks until done() holds; false after max_frames.
    bool tick_until(const std::function<bool()>& done, int max_frames = 600);
    // The connectivity check and the ranking download run in the background: ticks until
    // both have answered (a rebuild they asked for then runs in the next tick).
    void finish_download();
    // One frame, then frames until a rebuild asked for (or running) has shown its rows.
    void finish_rebuild();

    frontend::Inicio& menu();
    // A live, active object by name (fails the test when absent).
    core::Object* object(const std::string& name);
    // Presses the active widget of that name as a finger would; true when the press landed.
    bool tap(const std::string& name);
    void type(const std::string& utf8);
    std::string text_of(const std::string& name);
    bool shown(const core::Ref<core::Object>& panel) const { return panel && panel->active_in_hierarchy(); }
    // Registers a nickname through the registration panel as a player would, and waits for it.
    void register_through_panel(const std::string& name);

    std::filesystem::path dir_;
    std::unique_ptr<LoopbackRanking> service_;
    std::shared_ptr<frontend::AdvertCalls> adverts_;
    std::unique_ptr<core::World> world_;
};

}  // namespace aranea::test
