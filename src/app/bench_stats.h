// Frame and simulation cost statistics for --bench.
#pragma once
#include <string>
#include <vector>

namespace aranea::render { struct RenderStats; }

namespace aranea::app {

class BenchStats {
public:
    // loading: the frame built or switched a scene (reported apart from the frames of play).
    void add_frame(double wall_seconds, double game_seconds, bool loading = false);
    // Frames, wall ms per frame (mean, median, 99th percentile, worst) and game seconds
    // simulated per wall second.
    // With a window: draw calls and triangles per drawn frame and the wall time split
    // between simulation, UI drawing, scene drawing and present.
    std::string report(const render::RenderStats* drawing = nullptr) const;
    void add_wait(double seconds) { wait_ += seconds; }
private:
    double wait_ = 0;
    std::vector<double> wall_;
    double game_total_ = 0;
    double worst_ = -1, worst_at_ = 0;  // the slowest frame and the game time it ended at
    double worst_play_ = 0;             // the slowest frame that loaded nothing
};

}  // namespace aranea::app
