// Linked programs come back from their stored binaries on the next start, and draw the same
// pixels as freshly compiled ones; a damaged or foreign file is rebuilt, never trusted.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/program_cache.h"
#include "platform/render/gl_fixture.h"
#include "support/own_temp_dir.h"

using namespace aranea;
using namespace aranea::render;
namespace fs = std::filesystem;

namespace {

class ProgramCacheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = aranea::test::own_temp_dir("aranea-programs");
        core::DataDir::set(dir.string());
        old_sink = core::set_log_sink([this](core::LogLevel level, std::string_view, std::string_view m) {
            if (level != core::LogLevel::info) warnings.emplace_back(m);
        });
    }
    void TearDown() override {
        core::set_log_sink(old_sink);
        fs::remove_all(dir);
    }
    // A start: a window, the renderer (which links its programs) and one frame of a lit cube.
    bool frame(test::Picture& out) {
        RenderSettings::reset();
        auto w = Window::open({"aranea test", 320, 180, false, false, false, false});
        if (!w) return false;
        auto world = std::make_unique<core::World>();
        auto* r = world->add_system<Renderer>(w.value().get());
        if (r->headless()) return false;
        r->set_present(false);
        core::Object* cam = world->create("Camera");
        cam->transform().set_position({0, 0, -4});
        cam->add<Camera>();
        core::Object* sun = world->create("Sun");
        sun->transform().set_euler_angles({40, 30, 0});
        sun->add<Light>();
        core::Object* cube = world->create("Cube");
        cube->transform().set_euler_angles({20, 35, 0});
        cube->add<MeshRenderer>(shapes::box(glm::vec3(1.5f)), std::make_shared<Material>(Color{0.8f, 0.4f, 0.2f, 1}, true));
        out = test::grab(*r, *world);
        world.reset();
        return true;
    }
    std::vector<fs::path> stored() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(dir / "shadercache", ec)) out.push_back(e.path());
        return out;
    }
    fs::path dir;
    core::LogSink old_sink;
    std::vector<std::string> warnings;
};

TEST_F(ProgramCacheWindow, ASecondStartLoadsTheStoredProgramsAndDrawsTheSamePixels) {
    test::Picture built, loaded, rebuilt;
    const ProgramCacheStats s0 = ProgramCache::stats();
    if (!frame(built)) GTEST_SKIP() << "no display with OpenGL 3.3";
    const ProgramCacheStats s1 = ProgramCache::stats();
    EXPECT_EQ(s1.built - s0.built, 2) << "both programs compiled on a first start";
    if (stored().empty()) GTEST_SKIP() << "the driver offers no program binaries";
    ASSERT_EQ(stored().size(), 2u);

    ASSERT_TRUE(frame(loaded));
    const ProgramCacheStats s2 = ProgramCache::stats();
    EXPECT_EQ(s2.loaded - s1.loaded, 2);
    EXPECT_EQ(s2.built, s1.built) << "nothing compiled with a warm cache";
    EXPECT_EQ(loaded.px, built.px);
    EXPECT_TRUE(warnings.empty());

    // Damage: a flipped byte in one binary, the other cut short. Both are rebuilt and stored again.
    auto files = stored();
    {
        auto bytes = core::read_file(files[0].string());
        ASSERT_TRUE(bytes);
        (*bytes)[bytes->size() - 9] = char((*bytes)[bytes->size() - 9] ^ 0x5a);
        ASSERT_TRUE(core::write_file_atomic(files[0].string(), *bytes).is_ok());
        fs::resize_file(files[1], 20);
    }
    ASSERT_TRUE(frame(rebuilt));
    const ProgramCacheStats s3 = ProgramCache::stats();
    EXPECT_EQ(s3.built - s2.built, 2);
    EXPECT_EQ(s3.loaded, s2.loaded);
    EXPECT_EQ(warnings.size(), 2u) << ::testing::PrintToString(warnings);
    EXPECT_EQ(rebuilt.px, built.px);
    test::Picture again;
    ASSERT_TRUE(frame(again));
    EXPECT_EQ(ProgramCache::stats().loaded - s3.loaded, 2) << "the rebuilt binaries were stored";
}

}  // namespace
