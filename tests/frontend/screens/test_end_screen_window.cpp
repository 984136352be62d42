// The multiplayer end screen of three players drawn in a real window: the headline names the
// winner, each row shows its flag and points, and only the winner's row carries the trophy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "frontend/screens/screen_states.h"
#include "platform/render/renderer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

using namespace aranea;
using namespace aranea::test_screens;

namespace {

// Mean colour (0..1) of the middle of an object's rectangle as drawn.
glm::vec3 mean_colour(ScreenWorld& s, const std::string& name) {
    core::Object* o = s.find(name);
    if (!o || !o->active_in_hierarchy()) return glm::vec3(-1);
    const render::Rect r = o->get<ui::RectTransform>()->screen_rect();
    std::vector<uint8_t> px;
    s.renderer()->read_pixels(int(r.x + r.width * 0.25f), int(r.y + r.height * 0.25f), std::max(1, int(r.width * 0.5f)),
                              std::max(1, int(r.height * 0.5f)), px);
    glm::dvec3 sum(0);
    for (size_t i = 0; i + 3 < px.size(); i += 4) sum += glm::dvec3(px[i], px[i + 1], px[i + 2]);
    return glm::vec3(sum / (double(px.size() / 4) * 255.0));
}

std::string text_of(ScreenWorld& s, const std::string& name) {
    core::Object* o = s.find(name);
    return o && o->get<ui::Text>() ? o->get<ui::Text>()->text : "<none>";
}

TEST(EndScreenWindow, ThreePlayersTheWinnerNamedAndTrophyOnHisRowOnly) {
    const struct { const char* winner; const char* headline; } cases[] = {
        {"Жук", "Жук won"}, {"Kestrel", "You won"}, {"", "Nobody reached the trophy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.winner);
        ScreenWorld s("Juego", 1280, 720, true);
        if (!s.ok()) GTEST_SKIP() << s.why();
        show_end_of_three(s, c.winner);
        s.renderer()->draw(s.world());
        EXPECT_EQ(text_of(s, "fin_titulo"), c.headline);
        int trophies = 0;
        for (int k = 1; k <= 3; ++k) {
            const std::string n = std::to_string(k);
            SCOPED_TRACE("row " + n);
            core::Object* row = s.find("bande" + n);
            ASSERT_TRUE(row && row->active_in_hierarchy()) << "three players, three rows";
            EXPECT_FALSE(text_of(s, "rnombre_player" + n).empty());
            EXPECT_FALSE(text_of(s, "rpuntos_player" + n).empty());
            // A flag is a coloured picture, never the white of a missing one.
            const glm::vec3 flag = mean_colour(s, "rbande_player" + n);
            EXPECT_GE(flag.x, 0.0f);
            EXPECT_LT(flag.x + flag.y + flag.z, 2.7f) << "a blank white flag";
            core::Object* cup = s.find("cofre" + n);
            const bool has = cup && cup->active_in_hierarchy();
            trophies += has;
            EXPECT_EQ(has, text_of(s, "rnombre_player" + n) == (std::string(c.winner).empty() ? "-" : c.winner));
            if (has) {
                const glm::vec3 gold = mean_colour(s, "cofre" + n);
                EXPECT_GT(gold.x, gold.z + 0.1f) << "the trophy is drawn";
            }
        }
        EXPECT_EQ(trophies, std::string(c.winner).empty() ? 0 : 1);
        const auto file = std::filesystem::temp_directory_path() / ("aranea-end-" + std::to_string(::getpid()) + ".png");
        ASSERT_TRUE(s.screenshot(file.string()));
        EXPECT_GT(std::filesystem::file_size(file), 10000u);
        std::filesystem::remove(file);
    }
}

}  // namespace
