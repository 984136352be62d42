// The match screen on screens of every shape: the touch stick is drawn where it is sensed, the
// soldier's view and the match screen keep one 16:9 area, and the buttons of the screens that
// show the advert banner lie clear of it.
#include "frontend/aspect/aspect_ratio.h"
#include "frontend/layout_check.h"
#include "platform/ads/advert_layer.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "scenes/local/local_fixture.h"

using namespace aranea;

namespace {

// Gives the scene screens of different shapes and compares the rectangles of its interface, in
// pixels, with the stick's sensed disc, the camera's viewport, the map picture and the banner.
// Where a test changes the device's size, it ticks before reading rectangles, so that the layout
// has caught up. Interface rectangles measure y upwards while touches measure it downwards, and
// the stick's fixture converts between them.
struct ScreenCase {
    int w, h;
};

// Each listed screen gets its own run with a fresh scene. The helpers read the rectangle anew at
// each call, so they follow the knob as it moves.
class StickOnScreen : public testing_local::LocalScene, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Centre (pixels, y down as touches come) and radius of a drawn disc.
    glm::vec2 drawn_centre(const char* name) {
        render::Rect r = find(name)->get<ui::RectTransform>()->screen_rect();
        // The flip needs the height of the screen under test: on a 720 high screen, a rect at y 40
        // with height 200 has its centre 140 from the bottom, which is 580 from the top.
        return {r.x + r.width / 2, float(GetParam().h) - (r.y + r.height / 2)};
    }
    float drawn_radius(const char* name) { return find(name)->get<ui::RectTransform>()->screen_rect().width / 2; }
};

TEST_P(StickOnScreen, DrawnWhereSensedAndAThumbOnItsCentreStandsStill) {
    const ScreenCase c = GetParam();
    // The size is set before the match starts, so the match screen opens at this shape instead of
    // being resized later.
    core::Device::set_screen_size(c.w, c.h);
    start_match(1, 1);
    calm_spiders();
    tick(3);
    const input::TouchControls& tc = input_->controls();
    const glm::vec2 centre = drawn_centre("mando_base");
    EXPECT_NEAR(centre.x, tc.stick_center().x, 1.0f);
    EXPECT_NEAR(centre.y, tc.stick_center().y, 1.0f);
    EXPECT_NEAR(drawn_radius("mando_base"), tc.stick_radius(), 1.0f);
    EXPECT_NEAR(glm::distance(drawn_centre("mando_pomo"), centre), 0.0f, 1.0f) << "the knob rests on the centre";
    // The whole base lies in the fitted area with the rest of the match screen, not in a bar.
    const render::Rect area = find("CanvasLocal")->get<ui::RectTransform>()->screen_rect();
    // Being drawn where it is sensed would also hold for a stick lying in a bar, hence this
    // separate check; one pixel of slack absorbs rounding.
    EXPECT_TRUE(test_layout::inside(find("mando_base")->get<ui::RectTransform>()->screen_rect(), area, 1.0f));

    // A thumb on the drawn centre: no walk.
    const glm::vec3 before = player()->transform().position();
    // The finger keeps the id 1 through down, move and up, which makes the three calls one
    // continuous touch.
    input_->inject_touch_down(1, centre.x, centre.y);
    // Thirty ticks give even a slight drift time to add up to a distance the check below can see.
    tick(30);
    EXPECT_NEAR(glm::length(input_->axis("Joystick")), 0.0f, 0.02f);
    // Only x and z are compared, so a change in the soldier's height does not count as walking.
    EXPECT_LT(glm::distance(glm::vec2(before.x, before.z),
                            glm::vec2(player()->transform().position().x, player()->transform().position().z)),
              0.05f);
    // Slid to the drawn rim on the right: full right, and the knob is drawn under the thumb.
    const glm::vec2 rim = centre + glm::vec2(drawn_radius("mando_base"), 0);
    input_->inject_touch_move(1, rim.x, rim.y);
    tick(2);
    EXPECT_NEAR(input_->axis("Joystick").x, 1.0f, 0.02f);
    EXPECT_NEAR(input_->axis("Joystick").y, 0.0f, 0.02f);
    EXPECT_NEAR(glm::distance(drawn_centre("mando_pomo"), rim), 0.0f, 1.5f);
    // Lifts the finger so that the stick is not left held at full right.
    input_->inject_touch_up(1, rim.x, rim.y);
    tick(2);
}

// The shapes fall on both sides of 16:9: 1024x768 is narrower and 2560x1080 wider, so the fitted
// area is tried with spare room in height and in width.
INSTANTIATE_TEST_SUITE_P(Screens, StickOnScreen,
                         ::testing::Values(ScreenCase{1280, 720}, ScreenCase{800, 480}, ScreenCase{1024, 768},
                                           ScreenCase{2560, 1080}, ScreenCase{1920, 1200}));

using MatchScreen = testing_local::LocalScene;

// Shared by tests that loop over the shapes within one scene, unlike the stick test, which starts
// afresh for each.
const ScreenCase kShapes[] = {{1280, 720}, {800, 480}, {1024, 768}, {1280, 800}, {2400, 1080}, {2560, 1080}};

TEST_F(MatchScreen, TheSoldiersViewAndTheMatchScreenShareOneFittedArea) {
    start_match(1, 1);
    calm_spiders();
    auto* eye = player()->get_in_children<render::Camera>();
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(eye->object().get<frontend::AspectRatio>(), nullptr) << "the soldier's camera keeps 16:9";
    core::Object* canvas = find("CanvasLocal");
    for (ScreenCase c : kShapes) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        core::Device::set_screen_size(c.w, c.h);  // a resized window or a turned device
        // Lets the camera's viewport and the canvas refit to the new size before either is read.
        tick(2);
        const render::Rect v = eye->viewport;
        // The viewport is in fractions of the screen, so it is scaled to pixels to compare with
        // the canvas. On 1024x768 a full-width 16:9 area is 576 high, a viewport height of 0.75.
        const render::Rect px{v.x * c.w, v.y * c.h, v.width * c.w, v.height * c.h};
        EXPECT_NEAR(px.width / px.height, 16.0f / 9.0f, 0.01f);
        const render::Rect ui = canvas->get<ui::RectTransform>()->screen_rect();
        EXPECT_NEAR(ui.x, px.x, 1.0f);
        EXPECT_NEAR(ui.y, px.y, 1.0f);
        EXPECT_NEAR(ui.width, px.width, 1.0f);
        EXPECT_NEAR(ui.height, px.height, 1.0f);
        for (const auto& b : test_layout::buttons_on_screen(*canvas, *canvas, c.w, c.h))
            EXPECT_TRUE(test_layout::inside(b.rect, ui)) << b.name << " is cut off";
    }
}

TEST_F(MatchScreen, TheMapsFloorLabelsAndTheSpiderWarningEachReadClearOfTheMapPicture) {
    start_match(1, 1);
    calm_spiders();
    d_->tienemapa();  // the map found: its view opens
    // The warning is raised by a direct call, so it stands on the screen together with the map.
    // The two ASSERTs below make sure that both really show before their places are compared.
    d_->dist_aviso();
    tick(2);
    ASSERT_TRUE(find("canvasmapa")->active_in_hierarchy());
    ASSERT_TRUE(find("AiCerca")->active_in_hierarchy());
    auto rect = [&](const char* name) { return find(name)->get<ui::RectTransform>()->screen_rect(); };
    for (ScreenCase c : {ScreenCase{1280, 720}, ScreenCase{2400, 1080}, ScreenCase{1024, 768}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        core::Device::set_screen_size(c.w, c.h);
        tick(2);
        // These are copies, so they have to be taken after the resize and its ticks, once for each
        // shape.
        const render::Rect area = rect("CanvasLocal"), map = rect("canvasmapa"), picture = rect("vista");
        EXPECT_TRUE(test_layout::inside(map, area));
        EXPECT_TRUE(test_layout::inside(picture, map));
        // The limit scales with the fitted area, not the whole screen: 252 pixels for an area 720
        // high, about 202 for the 576 high one of 1024x768.
        EXPECT_GT(picture.width, 0.35f * area.height) << "a map big enough to read";
        for (const char* label : {"n_nivel", "n_nivel_rotulo", "Textcofre", "Textcofre_rotulo", "TextBotiquin",
                                  "TextBotiquin_rotulo"}) {
            // Together with the next check this confines each label to the margin between the
            // picture and the edge of the map's backdrop.
            EXPECT_FALSE(test_layout::overlaps(rect(label), picture)) << label << " covers the map";
            EXPECT_TRUE(test_layout::inside(rect(label), map)) << label << " leaves the map's backdrop";
            // Keeps a label from passing by shrinking to nothing: in an area 720 high it must be
            // wider than 86 pixels.
            EXPECT_GT(rect(label).width, 0.12f * area.height) << label;
        }
        const render::Rect warning = rect("AiCerca");
        EXPECT_FALSE(test_layout::overlaps(warning, map)) << "the warning hides behind the map";
        EXPECT_TRUE(test_layout::inside(warning, area));
        // The health bar and the stick stay uncovered by the open map.
        EXPECT_FALSE(test_layout::overlaps(rect("sliderObject"), map));
        EXPECT_FALSE(test_layout::overlaps(rect("mando_base"), map));
    }
}

TEST_F(MatchScreen, OnlyTheMapCameraDrawsTheOutlinesAndOnlyItSkipsTheRoofs) {
    start_match(1, 1);
    core::Object* walls = find("mapa_muros");
    core::Object* doors = find("mapa_puertas");
    core::Object* roof = find("campo1_roof_vista");
    ASSERT_TRUE(walls && doors && roof);
    ASSERT_TRUE(walls->active_in_hierarchy()) << "the chosen zone's outline shows";
    // Each bit of the mask stands for one layer. With binary 1010, an object on layer 3 is drawn
    // and one on layer 2 is not.
    auto draws = [](const render::Camera& c, const core::Object* o) { return (c.culling_mask >> o->layer()) & 1u; };
    render::Camera* map = d_->camaramap->get<render::Camera>();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(draws(*map, walls) && draws(*map, doors));
    EXPECT_FALSE(draws(*map, roof));
    auto* eye = player()->get_in_children<render::Camera>();
    ASSERT_NE(eye, nullptr);
    // Neither outline may be drawn, so a single match in the soldier's mask fails this check.
    EXPECT_FALSE(draws(*eye, walls) || draws(*eye, doors)) << "the soldier would see the map's ink over the roofs";
    EXPECT_TRUE(draws(*eye, roof));
    // The map camera leaves the roof out by its whole layer, so on layer 0 it would leave out
    // everything else there too.
    EXPECT_NE(roof->layer(), 0) << "the roof's picture is apart from its collider";
}

// No match is started and the device's size stays as it is; each shape is handed to the banner and
// button helpers as arguments.
TEST_F(MatchScreen, ButtonsOfTheScreensWithTheBannerLieClearOfIt) {
    core::Object* canvas = find("CanvasLocal");
    for (const char* screen : {"canvasfin", "panelexit"})
        for (ScreenCase c : kShapes) {
            SCOPED_TRACE(std::string(screen) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
            const render::Rect banner = advert::AdvertLayer::banner_area(c.w, c.h);
            // The canvas is passed along with the one screen whose buttons are wanted, so each
            // screen is judged on its own.
            const auto buttons = test_layout::buttons_on_screen(*canvas, *find(screen), c.w, c.h);
            // Without this, a screen that yields no buttons would pass, as the loop below would
            // have nothing to compare.
            ASSERT_FALSE(buttons.empty());
            for (const auto& b : buttons)
                EXPECT_FALSE(test_layout::overlaps(b.rect, banner)) << b.name << " lies under the banner";
        }
}

}  // namespace
