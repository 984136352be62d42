// Inside of NavMesh, shared by the navigation sources only (never included by users).
#pragma once
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "platform/nav/nav_mesh.h"

namespace aranea::nav {

struct NavMesh::Impl {
    ~Impl();
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    NavBuildSettings settings;
    bool from_cache = false;
    bool from_package = false;
    int polys = 0;
    // Nearest polygon within half extents; 0 when none.
    dtPolyRef nearest(const glm::vec3& p, const glm::vec3& half, glm::vec3* on_mesh) const;
};

// Polygon flag every walkable polygon carries; the default filter accepts it.
constexpr unsigned short walk_flag = 1;
// Polygons of a gate carry gate_flag, and closed_flag while their gate is shut; crowd agents
// never enter a closed one.
constexpr unsigned short gate_flag = 2;
constexpr unsigned short closed_flag = 4;
// Recast area of the gate polygons (walkable ground is RC_WALKABLE_AREA).
constexpr unsigned char gate_area = 1;

}  // namespace aranea::nav
