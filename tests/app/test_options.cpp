/*
 * Checks how command-line words become an options object and how frame timings become a printed
 * report. The option tests hand parse_options a ready list of words and look at either the filled
 * fields or the text of the refusal. The statistics test feeds BenchStats frames with chosen
 * times, then reads the report without and with render totals.
 */
#include <gtest/gtest.h>

#include "app/bench_stats.h"
#include "app/options.h"
#include "platform/render/renderer.h"

using aranea::app::parse_options;

TEST(Options, EveryOptionParses) {
    auto o = parse_options({"--headless", "--data-dir", "/tmp/d", "--config", "c.json", "--seed", "42",
                            "--scene", "Local", "--autoplay", "--quit-after", "12.5", "--screenshot",
                            "s.png", "--event-log", "e.jsonl", "--bench", "--set", "ranking_url=http://x:1/a=b", "--window", "2400x1080"});
    ASSERT_TRUE(o) << o.why();
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->data_dir, "/tmp/d");
    EXPECT_EQ(o->config_file, "c.json");
    EXPECT_EQ(o->seed.value(), 42u);
    EXPECT_EQ(o->scene, "Local");
    EXPECT_TRUE(o->autoplay);
    EXPECT_DOUBLE_EQ(o->quit_after.value(), 12.5);
    EXPECT_EQ(o->screenshot, "s.png");
    EXPECT_EQ(o->event_log, "e.jsonl");
    EXPECT_TRUE(o->bench);
    EXPECT_EQ(o->window_width, 2400);
    EXPECT_EQ(o->window_height, 1080);
    ASSERT_EQ(o->settings.size(), 1u);
    EXPECT_EQ(o->settings[0].first, "ranking_url");
    EXPECT_EQ(o->settings[0].second, "http://x:1/a=b") << "only the first = splits";
}

TEST(Options, BadInputIsRefusedWithTheOptionNamed) {
    struct Case { std::vector<std::string> args; const char* names; };
    // The values go wrong in different ways: missing, negative, trailing letters after a number
    // (12x), no key before the = sign, and a window size that is well formed but still refused
    // (10x10).
    const Case cases[] = {
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "12x"}, "--seed"},
        {{"--quit-after", "soon"}, "--quit-after"},
        {{"--quit-after", "-1"}, "--quit-after"},
        {{"--scene"}, "--scene"},
        {{"--set", "novalue"}, "--set"},
        {{"--set", "=x"}, "--set"},
        {{"--fly"}, "--fly"},
        {{"--window", "800"}, "--window"},
        {{"--window", "10x10"}, "--window"},
        {{"--window"}, "--window"},
    };
    for (const Case& c : cases) {
        auto o = parse_options(c.args);
        ASSERT_FALSE(o) << c.names;
        EXPECT_NE(o.why().find(c.names), std::string::npos) << o.why();
    }
}

TEST(BenchStats, ReportsPerFrameCostAndSimulationSpeed) {
    aranea::app::BenchStats b;
    for (int i = 0; i < 100; ++i) b.add_frame(0.001, 1.0 / 60.0);
    b.add_frame(0.05, 1.0 / 60.0, true);  // a scene switch: the worst, but not a frame of play
    const std::string r = b.report();
    EXPECT_NE(r.find("101 frames"), std::string::npos) << r;
    EXPECT_NE(r.find("median 1.000"), std::string::npos) << r;
    // 101 frames of 1/60 s end at 1.683 game seconds, printed as 1.68. The marked frame sets the
    // overall worst but stays out of the second figure.
    EXPECT_NE(r.find("worst 50.000 (at 1.68 game s), worst without a scene load 1.000"), std::string::npos) << r;

    // With a window, the split of a frame: 1.5 ms of frame is 0.2 drawing, 0.1 UI, 0.3 present.
    aranea::render::RenderStats d;
    d.frames = 100;
    d.draw_calls_total = 4000;
    d.triangles_total = 250000;
    d.scene_seconds = 0.02;
    d.ui_seconds = 0.01;
    d.present_seconds = 0.03;
    // The frames add up to 100 x 1 ms + 50 ms = 150 ms, which over d.frames = 100 is 1.5 ms each.
    // Taking off 0.2, 0.1 and 0.3 leaves 0.9 ms for the simulation.
    const std::string w = b.report(&d);
    EXPECT_NE(w.find("40.0 draw calls and 2500 triangles a frame"), std::string::npos) << w;
    EXPECT_NE(w.find("simulation 0.900 ui 0.100 drawing 0.200 present 0.300"), std::string::npos) << w;
}
