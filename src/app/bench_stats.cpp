#include "app/bench_stats.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace aranea::app {

void BenchStats::add_frame(double wall, double game) {
    wall_.push_back(wall);
    game_total_ += game;
}

std::string BenchStats::report() const {
    if (wall_.empty()) return "bench: no frames\n";
    std::vector<double> s = wall_;
    std::sort(s.begin(), s.end());
    double total = std::accumulate(s.begin(), s.end(), 0.0);
    auto pct = [&](double p) { return s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))]; };
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "bench: %zu frames, wall ms/frame mean %.3f median %.3f p99 %.3f worst %.3f; "
                  "%.1f game s simulated in %.2f wall s = %.1f game s per wall s\n",
                  s.size(), 1000 * total / double(s.size()), 1000 * pct(0.5), 1000 * pct(0.99),
                  1000 * s.back(), game_total_, total, total > 0 ? game_total_ / total : 0.0);
    return buf;
}

}  // namespace aranea::app
