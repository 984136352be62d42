// Navigation mesh: where agents may walk, built from static geometry, cached on disk, queried
// for paths, nearest walkable points and straight walks along the surface.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/status.h"
#include "platform/nav/nav_build_settings.h"
#include "platform/nav/nav_geometry.h"

namespace aranea::nav {

// A path's corners from start to end (both included, snapped onto the mesh).
struct NavPath {
    std::vector<glm::vec3> corners;
    bool complete = false;  // false: the goal is unreachable, corners lead to the closest point
    float length() const;
};

// Result of a straight walk along the mesh surface.
struct NavRayHit {
    bool hit = false;          // a boundary was met before the end point
    float fraction = 1.0f;     // 0..1 of the way from start to end where it stopped
    glm::vec3 point{0.0f};     // where it stopped (on the mesh)
    glm::vec3 normal{0.0f};    // boundary normal when hit
};

class NavMesh {
public:
    struct Impl;
    explicit NavMesh(std::unique_ptr<Impl> impl);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds from geometry; fails (with the stage) on empty input or when nothing is walkable.
    static core::Result<std::shared_ptr<NavMesh>> build(const NavGeometry& geometry,
                                                        const NavBuildSettings& settings = {});
    // Loads the package's "nav/navmesh-<key>.bin" or else "<cache_dir>/navmesh-<key>.bin" when it
    // matches the geometry and settings, else builds and writes the latter atomically. A damaged or foreign file is logged and rebuilt, never
    // trusted. Empty cache_dir means "<data dir>/navcache". A failed write only logs.
    static core::Result<std::shared_ptr<NavMesh>> load_or_build(const NavGeometry& geometry,
                                                                const NavBuildSettings& settings,
                                                                const std::string& cache_dir = {});
    // Cache key: digest of the geometry, the settings and the file format.
    static uint64_t cache_key(const NavGeometry& geometry, const NavBuildSettings& settings);
    static std::string cache_path(const std::string& cache_dir, uint64_t key);
    // Where the package keeps a prebuilt mesh of that key (relative to the package root).
    static std::string packaged_path(uint64_t key);

    // True when load_or_build read this mesh from its cache file.
    bool loaded_from_cache() const;
    // True when it came prebuilt with the package (then loaded_from_cache() is true too).
    bool loaded_from_package() const;
    const NavBuildSettings& settings() const;
    int polygon_count() const;

    // Shortest path over the mesh; fails when a or b is farther than search_dist (m) from it.
    core::Result<NavPath> find_path(const glm::vec3& a, const glm::vec3& b,
                                    float search_dist = 2.0f) const;
    // Nearest point on the mesh within max_dist (m) of p, in any direction.
    std::optional<glm::vec3> sample_position(const glm::vec3& p, float max_dist) const;
    // Walks from a toward b along the surface (b's height ignored); stops at a mesh edge.
    // hit=false with fraction 1 when b is reached; nullopt when a is off the mesh.
    std::optional<NavRayHit> raycast(const glm::vec3& a, const glm::vec3& b) const;

    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::nav
