// Frame and simulation cost statistics for --bench.
#pragma once
#include <string>
#include <vector>

namespace aranea::app {

class BenchStats {
public:
    void add_frame(double wall_seconds, double game_seconds);
    // Frames, wall ms per frame (mean, median, 99th percentile, worst) and game seconds
    // simulated per wall second.
    std::string report() const;
private:
    std::vector<double> wall_;
    double game_total_ = 0;
};

}  // namespace aranea::app
