// Score uploads against the ranking service on loopback: a failed upload is remembered as
// pending, sent again at the next start, and cleared by the answer "true".
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "frame/estado_juego.h"
#include "frame/records/score_files.h"
#include "platform/core/config.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/http/blocking_get.h"
#include "platform/http/client.h"
#include "scenes/scenes.h"
#include "server/ranking/ranking_service.h"
#include "server/ranking/sqlite_store.h"

using namespace aranea;

namespace {

class PendingUpload : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("aranea-pending-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        core::DataDir::set((dir_ / "data").string());
        core::Preferences::reset();
        core::Package::set_root(ARANEA_ASSET_BUILD);
        auto store = ranking_server::SqliteStore::open((dir_ / "service.sqlite").string());
        ASSERT_TRUE(store.is_ok());
        ranking_server::ServiceOptions o;
        o.access_log = false;
        service_ = std::make_unique<ranking_server::RankingService>(std::move(store.value()), o);
        start_service();
        core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
    }
    void TearDown() override {
        world_.reset();
        service_.reset();
        core::Preferences::reset();
        std::filesystem::remove_all(dir_);
    }
    void start_service() {
        auto port = service_->start("127.0.0.1", port_);
        ASSERT_TRUE(port.is_ok()) << port.why();
        port_ = port.value();
        core::Config::current().set("ranking_url", "http://127.0.0.1:" + std::to_string(port_));
        // A stop right after the start can miss the listening loop: wait until it has answered.
        for (int i = 0; i < 200; ++i) {
            if (http::get_blocking("http://127.0.0.1:" + std::to_string(port_) + "/health", 500).succeeded()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FAIL() << "the service never answered";
    }
    // A fresh start of the game: a new world whose first scene carries the frame objects.
    void start_game() {
        world_.reset();
        world_ = std::make_unique<core::World>(2);
        world_->add_system<http::Client>(3000);
        world_->scenes().register_scene("Start", [](core::SceneBuild& b) { scenes::build_frame_objects(b); });
        ASSERT_TRUE(world_->scenes().load_now("Start"));
    }
    void wait_uploads() {
        world_->tick(1.0f / 60.0f);  // the first frame runs the start hooks (the retry)
        // Frames run far faster than a loopback round trip: bound the wait in wall time.
        for (int i = 0; i < 5000 && frame::EstadoJuego::estadoJuego->uploads_in_flight() > 0; ++i) {
            world_->tick(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        world_->tick(1.0f / 60.0f);
    }
    std::optional<ranking_server::Entry> entry(const std::string& name) {
        auto all = service_->store().entries();
        if (all)
            for (auto& e : all.value())
                if (e.name == name) return e;
        return std::nullopt;
    }
    std::filesystem::path dir_;
    std::unique_ptr<ranking_server::RankingService> service_;
    std::unique_ptr<core::World> world_;
    int port_ = 0;
};

TEST_F(PendingUpload, AFailedUploadIsSentAgainAtTheNextStartAndClearedByTrue) {
    auto& prefs = core::Preferences::current();
    prefs.set_string("NickName", "Ana & Bob=1");
    prefs.set_int("Avatar", 17);
    // Uploads are for registered names; the menu registers them with the install's secret.
    ASSERT_EQ(service_->store().register_name("Ana & Bob=1", prefs.install_secret()),
              ranking_server::NameOutcome::accepted);
    start_game();
    auto* ej = frame::EstadoJuego::estadoJuego;
    ASSERT_NE(ej, nullptr);
    service_->stop();
    ej->Recibenum_escena(3);
    ej->resultadojuego(4200, 1);  // a new best of zone 3: uploaded
    wait_uploads();
    EXPECT_EQ(prefs.get_int("Pendiente"), 3) << "the network failure leaves the zone pending";
    auto before = entry("Ana & Bob=1");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->points[2], 0);

    start_service();
    start_game();  // the next start sends the pending zone from its score file
    wait_uploads();
    EXPECT_EQ(prefs.get_int("Pendiente", -1), 0) << "the answer true clears it";
    auto e = entry("Ana & Bob=1");
    ASSERT_TRUE(e) << "the name arrived whole";
    EXPECT_EQ(e->points[2], 4200);
    EXPECT_EQ(e->trophies[2], 1);
    EXPECT_EQ(e->avatar, 17);
}

// A busy service (429) did nothing: the zone stays pending until an answer "true".
TEST_F(PendingUpload, ABusyServiceLeavesTheZonePending) {
    service_->stop();
    auto store = ranking_server::SqliteStore::open((dir_ / "busy.sqlite").string());
    ASSERT_TRUE(store.is_ok());
    ranking_server::ServiceOptions o;
    o.access_log = false;
    o.limits.upload = {1.0 / 3600, 1};   // one upload, then busy for an hour
    service_ = std::make_unique<ranking_server::RankingService>(std::move(store.value()), o);
    port_ = 0;
    start_service();
    auto& prefs = core::Preferences::current();
    prefs.set_string("NickName", "Busy Bee");
    ASSERT_EQ(service_->store().register_name("Busy Bee", prefs.install_secret()), ranking_server::NameOutcome::accepted);
    start_game();
    auto* ej = frame::EstadoJuego::estadoJuego;
    ej->Recibenum_escena(2);
    ej->resultadojuego(300, 1);
    wait_uploads();
    EXPECT_EQ(prefs.get_int("Pendiente", -1), 0);
    ej->resultadojuego(600, 1);   // a new best, refused as too soon
    wait_uploads();
    EXPECT_EQ(prefs.get_int("Pendiente", -1), 2);
    auto e = entry("Busy Bee");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->points[1], 300);
}

TEST_F(PendingUpload, AnAnswerFalseAlsoLeavesTheZonePending) {
    auto& prefs = core::Preferences::current();
    // The service refuses a name of more than 32 characters with "false".
    prefs.set_string("NickName", std::string(40, 'n'));
    start_game();
    auto* ej = frame::EstadoJuego::estadoJuego;
    ej->Recibenum_escena(5);
    ej->resultadojuego(900, 0);
    wait_uploads();
    EXPECT_EQ(prefs.get_int("Pendiente"), 5);
}

TEST_F(PendingUpload, PlayerIsNeverUploaded) {
    auto& prefs = core::Preferences::current();
    prefs.set_string("NickName", "Player");
    start_game();
    auto* ej = frame::EstadoJuego::estadoJuego;
    ej->Recibenum_escena(1);
    ej->resultadojuego(5000, 1);
    wait_uploads();
    EXPECT_FALSE(entry("Player"));
    EXPECT_FALSE(prefs.has_key("Pendiente"));
    frame::ScoreFiles files(core::DataDir::path());
    EXPECT_EQ(files.load(files.path(frame::ScoreFiles::zone_file(1))).puntuacionMaxima, 5000) << "kept on the device";
}

}  // namespace
