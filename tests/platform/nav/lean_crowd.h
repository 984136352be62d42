// A bench-only crowd loop, the leanest we could write on the library's corridor, boundary and
// avoidance parts: a flat neighbour grid rebuilt each tick, corners found again only once the
// agent moved, avoidance sampled only against neighbours on course to meet within its horizon
// (none: no sampling), one collision pass, synchronous paths. Measured beside NavSystem to tell
// what the library's own loop costs.
#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace aranea::nav {

class NavMesh;

struct LeanCrowdSettings {
    int max_agents = 128;          // agents at once
    float query_range = 4.8f;      // m, how far an agent looks for neighbours and walls
    int max_neighbours = 6;        // nearest neighbours kept
    float horizon = 2.5f;          // s, a neighbour that would meet sooner is steered round
    // Threat counts from which avoidance samples 6 and then 4 velocities instead of 11
    // (a count past max_neighbours: never).
    int busy_threats = 3;
    int crowded_threats = 5;
    // m, corners are found again once the agent has moved this far (0: whenever it moved).
    // Refreshing less often saved nothing measurable and left agents circling corners.
    float corner_refresh = 0.0f;
};

class LeanCrowd {
public:
    explicit LeanCrowd(LeanCrowdSettings settings = {});
    ~LeanCrowd();
    LeanCrowd(const LeanCrowd&) = delete;
    LeanCrowd& operator=(const LeanCrowd&) = delete;

    // Binds to mesh; false when its query cannot be set up.
    bool init(const NavMesh& mesh);
    // Places an agent on the mesh nearest p; its index or -1 (off the mesh, crowd full).
    int add(const glm::vec3& p, float radius, float speed, float acceleration);
    // Plans a path to p at once; false when p is off the mesh.
    bool request(int agent, const glm::vec3& p);
    // Advances every agent by dt seconds.
    void update(float dt);
    glm::vec3 position(int agent) const;
    // Distance along the known corners to the goal (straight rest past them); 0 without one.
    float remaining_distance(int agent) const;
    int size() const { return count_; }

private:
    struct Agent;
    struct Query;
    void rebuild_grid();
    void gather_neighbours(int i);
    void steer(int i, float dt);

    LeanCrowdSettings settings_;
    std::unique_ptr<Query> query_;
    std::unique_ptr<Agent[]> agents_;
    int count_ = 0;
    // Counting-sorted grid of agent indices by hashed cell, rebuilt each tick into fixed arrays.
    std::vector<int> cell_start_, cell_items_, agent_cell_;
    std::vector<glm::ivec2> agent_xy_;
    std::vector<glm::vec3> disp_;
};

}  // namespace aranea::nav
