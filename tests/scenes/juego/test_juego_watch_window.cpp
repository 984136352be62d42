// The lost screen with its Watch button and the watch view over a teammate, drawn in a real
// window at three screen shapes against a real shard: the buttons clear of each other and of
// the screen's edges, the view showing the match world rather than the end backdrop. With
// ARANEA_WATCH_SHOTS naming a folder, the pictures are kept there to be looked at.
#include "juego_fixture.h"

#include <cstdlib>

#include "platform/ui/rect_transform.h"
#include "soldier/car_controler_single.h"

using namespace aranea;
using namespace aranea::testing_juego;

namespace {

class WatchWindow : public JuegoRoom {};

render::Rect rect_of(Device& dv, const std::string& name) {
    core::Object* o = dv.find(name);
    return o && o->get<ui::RectTransform>() ? o->get<ui::RectTransform>()->screen_rect() : render::Rect{};
}

bool overlaps(const render::Rect& a, const render::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool on_screen(const render::Rect& r, int w, int h) {
    return r.width > 0 && r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= w + 0.5f && r.y + r.height <= h + 0.5f;
}

// Mean brightness (0..1) of the middle third of the drawn frame.
float middle_brightness(Device& dv, int w, int h) {
    dv.renderer->draw(*dv.world);
    std::vector<uint8_t> px;
    dv.renderer->read_pixels(w / 3, h / 3, w / 3, h / 3, px);
    double sum = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) sum += px[i] + px[i + 1] + px[i + 2];
    return px.empty() ? -1.0f : float(sum / (double(px.size() / 4) * 3 * 255.0));
}

TEST_F(WatchWindow, LostScreenAndWatchViewAtThreeShapes) {
    const char* keep = std::getenv("ARANEA_WATCH_SHOTS");
    struct Shape { int w, h; };
    for (Shape s : {Shape{1280, 720}, Shape{2400, 1080}, Shape{1024, 768}}) {
        const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
        SCOPED_TRACE(size);
        // A window of its own for each shape, as a device of that screen has.
        auto win = render::Window::open({"aranea watch", s.w, s.h, false, false, false, false});
        if (!win) GTEST_SKIP() << "no display: " << win.why();
        Device& a = device("Ana");
        ASSERT_TRUE(plays(a, 1));
        Device& b = device("Bob", 12, true, 0, std::move(win.value()));
        if (b.renderer->headless()) GTEST_SKIP() << "no OpenGL in this display";
        ASSERT_TRUE(plays(b, 1, a.d->habitacion));
        Device& c = device("Cid", 30);
        ASSERT_TRUE(plays(c, 1, a.d->habitacion));
        ASSERT_TRUE(run_until([&] { return b.d->vivos().size() == 2; }));
        b.d->lavida = 0;
        ASSERT_TRUE(run_until([&] { return b.d->PanelAbierto == "canvasfin" && b.d->boton_mirar->active_in_hierarchy(); }));
        ASSERT_EQ(b.window->width(), s.w);
        const auto watch = rect_of(b, "boton_mirar"), cont = rect_of(b, "salirfin");
        EXPECT_TRUE(on_screen(watch, s.w, s.h) && on_screen(cont, s.w, s.h));
        EXPECT_FALSE(overlaps(watch, cont)) << "Watch beside Continue, not over it";
        for (int k = 1; k <= 3; ++k) EXPECT_FALSE(overlaps(watch, rect_of(b, "bande" + std::to_string(k))));
        if (keep) {
            EXPECT_TRUE(b.renderer->screenshot(*b.world, std::string(keep) + "/lost_" + size + ".png"));
        }
        const float lost = middle_brightness(b, s.w, s.h);

        b.d->Mirar();
        ASSERT_TRUE(b.d->mirando());
        run_for(1.5);
        ASSERT_TRUE(b.d->boton_siguiente->active_in_hierarchy()) << "two to watch";
        const auto back = rect_of(b, "dejar_mirar"), band = rect_of(b, "banda_mirar"), next = rect_of(b, "siguiente_mirar");
        EXPECT_TRUE(on_screen(back, s.w, s.h) && on_screen(band, s.w, s.h) && on_screen(next, s.w, s.h));
        EXPECT_FALSE(overlaps(back, band) || overlaps(next, band) || overlaps(back, next));
        EXPECT_NE(middle_brightness(b, s.w, s.h), lost) << "the match world, not the lost screen, is drawn";
        if (keep) {
            EXPECT_TRUE(b.renderer->screenshot(*b.world, std::string(keep) + "/watch_" + size + ".png"));
        }
        remove(c);
        remove(b);
        remove(a);
        // The next shape starts three fresh games, not restarts of these mid-match.
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename().string().rfind("seat", 0) == 0) std::filesystem::remove(e.path());
    }
}

// Watching Ana with Cid fallen beside her, then as she looks up and down: the picture turns
// with her look.
TEST_F(WatchWindow, AFallenTeammateBesideTheWatchedOneAndTheViewTurningWithHerLook) {
    const char* keep = std::getenv("ARANEA_WATCH_SHOTS");
    auto win = render::Window::open({"aranea watch", 1280, 720, false, false, false, false});
    if (!win) GTEST_SKIP() << "no display: " << win.why();
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob", 12, true, 0, std::move(win.value()));
    if (b.renderer->headless()) GTEST_SKIP() << "no OpenGL in this display";
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    Device& c = device("Cid", 30);
    ASSERT_TRUE(plays(c, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return b.d->vivos().size() == 2; }));
    // Cid a few steps ahead of Ana and to her side, where Bob's view of her takes him in.
    core::Object* ana = a.find("Player");
    const glm::vec3 ahead = ana->transform().rotation() * glm::vec3(0, 0, -1);
    const glm::vec3 side = glm::normalize(glm::cross(ahead, glm::vec3(0, 1, 0)));
    c.find("Player")->transform().set_position(ana->transform().position() + ahead * 3.0f + side * 1.2f);
    run_for(0.5);
    c.d->lavida = 0;
    b.d->lavida = 0;
    ASSERT_TRUE(run_until([&] { return b.d->PanelAbierto == "canvasfin" && b.d->boton_mirar->active_in_hierarchy(); }));
    b.d->Mirar();
    ASSERT_TRUE(b.d->mirando());
    EXPECT_EQ(b.d->mirado(), a.d->sesion->actor_local());
    run_for(2.0);
    if (keep) {
        EXPECT_TRUE(b.renderer->screenshot(*b.world, std::string(keep) + "/watch_fallen_1280x720.png"));
    }
    const float level = middle_brightness(b, 1280, 720);

    auto* own = ana->get<soldier::CarControlerSingle>();
    own->rotation = 35;
    run_for(2.0);
    if (keep) {
        EXPECT_TRUE(b.renderer->screenshot(*b.world, std::string(keep) + "/watch_up_1280x720.png"));
    }
    const float up = middle_brightness(b, 1280, 720);
    own->rotation = -35;
    run_for(2.0);
    if (keep) {
        EXPECT_TRUE(b.renderer->screenshot(*b.world, std::string(keep) + "/watch_down_1280x720.png"));
    }
    const float down = middle_brightness(b, 1280, 720);
    EXPECT_NE(up, level) << "looking up shows another picture";
    EXPECT_NE(down, level) << "and so does looking down";
}

}  // namespace
