/*
 * Gathers one wall-clock sample per frame and turns them into the benchmark text. add_frame stores
 * the raw sample and keeps running maxima and a game-time total; report sorts a copy, so the
 * stored samples stay in frame order, and appends a second line only when given render figures
 * with at least one frame.
 */
#include "app/bench_stats.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "platform/render/renderer.h"

namespace aranea::app {

void BenchStats::add_frame(double wall, double game, bool loading) {
    wall_.push_back(wall);
    if (!loading) worst_play_ = std::max(worst_play_, wall);
    // Added before the test below, so worst_at_ is the game time at the end of the slow frame.
    game_total_ += game;
    if (wall > worst_) {
        worst_ = wall;
        worst_at_ = game_total_;
    }
}

std::string BenchStats::report(const render::RenderStats* d) const {
    // Past this point size() - 1, back() and the mean's division need at least one sample.
    if (wall_.empty()) return "bench: no frames\n";
    std::vector<double> s = wall_;
    std::sort(s.begin(), s.end());
    double total = std::accumulate(s.begin(), s.end(), 0.0);
    // Nearest index in the sorted samples: with 200 frames, p 0.99 gives int(0.99 * 199 + 0.5) =
    // 197, the third slowest.
    auto pct = [&](double p) { return s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))]; };
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "bench: %zu frames, wall ms/frame mean %.3f median %.3f p99 %.3f worst %.3f (at %.2f game s), "
                  "worst without a scene load %.3f; "
                  "%.1f game s simulated in %.2f wall s = %.1f game s per wall s\n",
                  s.size(), 1000 * total / double(s.size()), 1000 * pct(0.5), 1000 * pct(0.99),
                  1000 * s.back(), worst_at_, 1000 * worst_play_, game_total_, total, total > 0 ? game_total_ / total : 0.0);
    std::string out = buf;
    if (d && d->frames > 0) {
        // Frame time covers the world's frame and the present; what is not drawing is simulation.
        const double drawing = d->scene_seconds + d->ui_seconds;
        const double frames = double(d->frames);
        std::snprintf(buf, sizeof buf,
                      "bench: %llu frames drawn, %.1f draw calls and %.0f triangles a frame; ms/frame "
                      "simulation %.3f ui %.3f drawing %.3f present %.3f; %.2f wall s paced\n",
                      static_cast<unsigned long long>(d->frames), double(d->draw_calls_total) / frames,
                      double(d->triangles_total) / frames, 1000 * (total - drawing - d->present_seconds) / frames,
                      1000 * d->ui_seconds / frames, 1000 * d->scene_seconds / frames,
                      1000 * d->present_seconds / frames, wait_);
        out += buf;
    }
    return out;
}

}  // namespace aranea::app
