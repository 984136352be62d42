// Tunables of a navigation-mesh build: the agent it is built for and the voxel grid.
#pragma once
#include <cstdint>

namespace aranea::nav {

struct NavBuildSettings {
    float cell_size = 0.2f;              // m, horizontal voxel size
    float cell_height = 0.1f;            // m, vertical voxel size
    float agent_radius = 0.4f;           // m, clearance kept from walls
    float agent_height = 1.8f;           // m, headroom an agent needs
    float agent_max_climb = 0.45f;       // m, highest step an agent walks up
    float agent_max_slope = 45.0f;       // degrees, steepest walkable surface
    float region_min_size = 8.0f;        // cells (side of a square), smaller islands dropped
    float region_merge_size = 20.0f;     // cells, smaller regions merged into neighbours
    float edge_max_len = 12.0f;          // m, longest polygon edge along a border
    float edge_max_error = 1.3f;         // cells, contour simplification tolerance
    int verts_per_poly = 6;              // polygon vertices, 3..6
    float detail_sample_dist = 6.0f;     // cells, height-detail sampling step
    float detail_sample_max_error = 1.0f;  // cells, height-detail tolerance

    // Stable digest of every field, part of the cache key.
    uint64_t digest() const;
};

}  // namespace aranea::nav
