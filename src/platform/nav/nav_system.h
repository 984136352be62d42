// The navigation system: owns the crowd of agents on the current mesh and moves their objects
// once per frame.
#pragma once
#include <memory>
#include <vector>

#include "platform/core/system.h"
#include "platform/nav/nav_mesh.h"

namespace aranea::nav {

class NavAgent;

struct NavCrowdSettings {
    int max_agents = 128;           // agents placed at once
    float max_agent_radius = 1.5f;  // m, largest agent radius the crowd accepts
    float placement_search = 1.5f;  // m, how far from its object an agent looks for the mesh
    // Passes of the avoidance's velocity sampling, each a finer pattern round the last best
    // (count). Every pass tests each sample against every neighbour, so in a packed crowd the
    // second pass costs as much as the first for little gain.
    int avoidance_passes = 1;
    // Neighbour counts (last frame's) from which an agent's avoidance samples 6 and then 4
    // velocities instead of 11, so that an agent amid a pack costs about what a lone one does
    // (count; above 6, the most the crowd keeps: never).
    int busy_neighbours = 3;
    int crowded_neighbours = 5;
    // Agent radii within which an agent looks for neighbours and walls to steer round.
    float reach = 12.0f;
    // In a pack, an agent with this many others within packed_reach radii looks no further
    // than that and samples the crowded pattern: the near ones are what it can bump into, and
    // every one further off costs its query, avoidance and collision work (count; radii).
    int packed_neighbours = 2;
    float packed_reach = 6.0f;
    // Fraction of its top speed under which an agent may count as packed.
    float packed_speed = 0.5f;
    // An agent whose neighbours all fall behind (none it closes on, none nearer than beside
    // times the two radii) walks its wanted velocity without sampling others (flag; factor).
    bool skip_avoidance_behind = true;
    float beside = 1.5f;
};

class NavSystem : public core::System {
public:
    explicit NavSystem(NavCrowdSettings settings = {});
    ~NavSystem() override;

    // Switches to mesh (null: none). Enabled agents are placed again where their objects stand.
    void set_mesh(std::shared_ptr<const NavMesh> mesh);
    const NavMesh* mesh() const { return mesh_.get(); }
    const NavCrowdSettings& settings() const { return settings_; }
    // Agents currently placed on the mesh.
    int placed_agents() const;
    // Placed agents that last frame looked only the packed reach; those that walked their
    // wanted velocity without sampling avoidance.
    int packed_agents() const;
    int unsteered_agents() const;
    // Opens or shuts the gates of the mesh whose boxes meet min..max (world metres). A shut gate
    // is no way through for agents; paths of NavMesh::find_path ignore it. Kept across mesh
    // changes, applied to each new mesh.
    void set_gate(const glm::vec3& min, const glm::vec3& max, bool open);
    // Whether a gate set with exactly this box is shut (false when never set).
    bool gate_shut(const glm::vec3& min, const glm::vec3& max) const;

    // Advances the crowd by the scaled frame time and writes agent positions to their objects.
    void frame(core::World& world) override;
    // Advances the crowd by dt seconds without a world (benchmarks, tools).
    void step(float dt);

    struct Crowd;

private:
    friend class NavAgent;
    // Adds the agent at its object's position; false when no mesh or no walkable point near.
    bool attach(NavAgent& agent);
    // attach(), telling the log of an agent off the mesh only when asked to.
    bool place(NavAgent& agent, bool warn_off_mesh);
    void detach(NavAgent& agent);
    void sync_params(NavAgent& agent);
    void rebuild_crowd();
    void apply_gate(const glm::vec3& min, const glm::vec3& max, bool open);

    struct Gate {
        glm::vec3 min, max;
        bool open;
    };

    NavCrowdSettings settings_;
    std::shared_ptr<const NavMesh> mesh_;
    std::unique_ptr<Crowd> crowd_;
    std::vector<NavAgent*> registered_;  // enabled agents, placed or waiting for a mesh
    std::vector<Gate> gates_;
};

}  // namespace aranea::nav
