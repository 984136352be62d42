// The loader, the persistent states and the music across real scene switches, headless.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/check_internet.h"
#include "frame/estado_juego.h"
#include "frame/estado_juego1.h"
#include "frame/loading.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/config.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/ui/text.h"
#include "scenes/scenes.h"

using namespace aranea;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Each registered scene builds the frame objects again and adds one marker object named after the
// scene. Every switch therefore brings fresh copies of the persistent objects for the singletons
// to cope with, and the marker shows whose content was built.
class SceneFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run side by side out of each
        // other's preferences.
        dir_ = std::filesystem::temp_directory_path() / ("aranea-flow-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        core::DataDir::set(dir_.string());
        core::Preferences::reset();
        core::Package::set_root(ARANEA_ASSET_BUILD);
        // Nothing listens here: the connectivity check fails fast and the flow goes on.
        core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
        // The lambda copies the pointer, which stays valid after the loop because it points at a
        // string literal.
        for (const char* name : {"Menu", "Local", "Juego"})
            world_.scenes().register_scene(name, [name](core::SceneBuild& b) {
                scenes::build_frame_objects(b);
                b.world().create(std::string(name) + "_content");
            });
        ASSERT_TRUE(world_.scenes().load_now("Menu"));
        world_.tick(kFrame);
    }
    // The world is a member, so it is still alive here and is destroyed with the fixture
    // afterwards.
    void TearDown() override {
        core::Preferences::reset();
        std::filesystem::remove_all(dir_);
    }
    std::string caption() const {
        auto* o = frame::Loading::Instancia->iLoading.get();
        return o ? o->get<ui::Text>()->text : "<none>";
    }
    // Ticks until the active scene is name; returns the game time of the switch.
    double run_until_active(const std::string& name, int max_frames = 600) {
        // The tick comes before the check, so even a scene that is already active costs one frame.
        // The default of 600 frames allows 10 seconds of game time.
        for (int i = 0; i < max_frames; ++i) {
            world_.tick(kFrame);
            if (world_.scenes().active_scene() == name) return world_.time().time();
        }
        ADD_FAILURE() << "scene " << name << " never became active";
        // ADD_FAILURE does not leave the test, so callers go on with -1 as the time.
        return -1;
    }
    std::filesystem::path dir_;
    core::World world_{7};
};

TEST_F(SceneFlow, CaptionsFollowTheSceneName) {
    ASSERT_NE(frame::Loading::Instancia, nullptr);
    struct Case { const char* scene; const char* caption; };
    // The caption is read before any tick, so CargarEscena has to set it at once and not when the
    // scene arrives. "Menu" comes last so that its empty caption has to replace the text left by
    // "Juego".
    for (Case c : {Case{"Local", "One Player Game"}, Case{"Juego", "Multiplayer Game"}, Case{"Menu", ""}}) {
        frame::Loading::Instancia->CargarEscena(c.scene);
        EXPECT_EQ(caption(), c.caption) << c.scene;
        run_until_active(c.scene);
    }
    // The loop ended on an empty caption. A known scene sets a visible one first, so that the
    // unknown name has something to keep.
    frame::Loading::Instancia->CargarEscena("Local");
    EXPECT_EQ(caption(), "One Player Game");
    frame::Loading::Instancia->CargarEscena("Nowhere");
    EXPECT_EQ(caption(), "One Player Game") << "an unknown name keeps the caption";
}

TEST_F(SceneFlow, TheLoadingScreenCoversTheFirstTwoSecondsOfTheNewScene) {
    auto* loading = frame::Loading::Instancia;
    EXPECT_FALSE(loading->screen_visible());
    loading->CargarEscena("Local");
    EXPECT_TRUE(loading->screen_visible());
    const double switched = run_until_active("Local");
    double hidden = -1;
    // A negative value means not hidden yet. The limit of 400 frames is about 6.7 seconds, far
    // more than the 2 seconds expected.
    for (int i = 0; i < 400 && hidden < 0; ++i) {
        world_.tick(kFrame);
        if (!loading->screen_visible()) hidden = world_.time().time();
    }
    ASSERT_GT(hidden, 0) << "the screen never closed";
    // Both times are read after whole ticks, so the tolerance is 2.5 frames, about 0.042 seconds.
    EXPECT_NEAR(hidden - switched, 2.0, 2.5 * kFrame);
    EXPECT_NE(world_.find("Local_content"), nullptr);
}

TEST_F(SceneFlow, SingletonsSurviveReloadsWithTheirValues) {
    auto* loading = frame::Loading::Instancia;
    auto* ej = frame::EstadoJuego::estadoJuego;
    auto* ej1 = frame::EstadoJuego1::estadoJuego1;
    auto* ci = frame::CheckInternet::HayInternet;
    ASSERT_TRUE(loading && ej && ej1 && ci);
    // The values 2, 3 and 4 all differ, so a mix-up between the fields or between the two state
    // objects would show.
    ej1->Recibenum_escenalocal(2, 3);
    ej->Recibenum_escena(4);
    // Going out and back gives two rounds of copies, the second in a scene that had been loaded
    // before.
    for (const char* next : {"Local", "Menu"}) {
        loading->CargarEscena(next);
        run_until_active(next);
        // The components are counted one frame after the switch, not in the frame that made the
        // scene active.
        world_.tick(kFrame);
        EXPECT_EQ(frame::Loading::Instancia, loading);
        EXPECT_EQ(frame::EstadoJuego::estadoJuego, ej);
        EXPECT_EQ(frame::EstadoJuego1::estadoJuego1, ej1);
        EXPECT_EQ(frame::CheckInternet::HayInternet, ci);
        EXPECT_EQ(world_.find_components<frame::Loading>().size(), 1u) << "copies removed themselves";
        EXPECT_EQ(world_.find_components<frame::EstadoJuego1>().size(), 1u);
        EXPECT_EQ(world_.find_components<frame::CheckInternet>().size(), 1u);
        EXPECT_EQ(ej1->num_scena, 2);
        EXPECT_EQ(ej1->num_nivel, 3);
        EXPECT_EQ(ej->num_scena, 4);
    }
    EXPECT_FALSE(ci->siinternet) << "nothing answers the check here";
}

TEST_F(SceneFlow, SonitoRestartsTheMusicAndIgnoresOtherValues) {
    auto* ej = frame::EstadoJuego::estadoJuego;
    auto* source = ej->object().get<audio::AudioSource>();
    ASSERT_NE(source, nullptr);
    // Clips of known length, so the test does not depend on the generated music.
    ej->fondo05 = audio::AudioClip::from_samples(std::vector<int16_t>(22050 * 10, 100), 1, 22050, "match");
    // Both clips hold the same samples and last 10 seconds (220500 samples at 22050 per second),
    // so only their identity tells them apart and neither ends during the test.
    ej->fondo06 = audio::AudioClip::from_samples(std::vector<int16_t>(22050 * 10, 100), 1, 22050, "menu");
    ej->sonito(6);
    EXPECT_EQ(source->clip(), ej->fondo06);
    ej->sonito(5);
    // 60 frames are one second of game time, which leaves a wide margin over the 0.5 seconds
    // checked below.
    for (int i = 0; i < 60; ++i) world_.tick(kFrame);
    EXPECT_EQ(source->clip(), ej->fondo05);
    EXPECT_TRUE(source->is_playing());
    EXPECT_GT(source->time(), 0.5f);
    // No tick runs between this call and the check, so the position can only fall from above 0.5
    // to below 0.05 by a restart.
    ej->sonito(5);
    EXPECT_LT(source->time(), 0.05f) << "the same clip starts again from its beginning";
    // 4 and 7 are the neighbours of the two accepted values; 0 and -1 cover zero and negative
    // input.
    for (int bad : {0, 4, 7, -1}) {
        ej->sonito(bad);
        EXPECT_EQ(source->clip(), ej->fondo05) << bad;
        EXPECT_TRUE(source->is_playing()) << bad;
    }
}

}  // namespace
