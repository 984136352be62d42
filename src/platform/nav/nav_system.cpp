#include "platform/nav/nav_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_crowd_impl.h"
#include "platform/nav/nav_mesh_impl.h"

namespace aranea::nav {
namespace {

constexpr const char* where = "nav";

dtCrowdAgentParams params_of(const NavAgent& a, float max_radius, unsigned char avoid_pattern, float reach, bool steer_round) {
    dtCrowdAgentParams p{};
    p.radius = std::clamp(a.radius, 0.05f, max_radius);
    p.height = std::max(a.height, 0.1f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * reach;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (a.avoid_others && steer_round) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    if (a.avoid_others && a.separation > 0) p.updateFlags |= DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = avoid_pattern;
    p.queryFilterType = 0;
    p.separationWeight = std::max(a.separation, 0.0f);
    return p;
}

}  // namespace

NavSystem::NavSystem(NavCrowdSettings settings) : settings_(settings) {}

NavSystem::~NavSystem() {
    // Agents can outlive the system, so none may keep a pointer or a slot into it.
    for (NavAgent* a : registered_) {
        a->system_ = nullptr;
        a->slot_ = -1;
    }
}

void NavSystem::set_mesh(std::shared_ptr<const NavMesh> mesh) {
    mesh_ = std::move(mesh);
    rebuild_crowd();
}

void NavSystem::rebuild_crowd() {
    for (NavAgent* a : registered_) a->slot_ = -1;
    crowd_.reset();
    if (!mesh_) return;
    auto c = std::make_unique<Crowd>();
    c->crowd = dtAllocCrowd();
    if (!c->crowd || !c->crowd->init(settings_.max_agents, settings_.max_agent_radius, mesh_->impl().mesh)) {
        core::log_error(where, "crowd initialisation failed; agents stay unplaced");
        return;
    }
    dtObstacleAvoidanceParams oa = *c->crowd->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 5;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = (unsigned char)std::clamp(settings_.avoidance_passes, 1, 3);
    c->crowd->setObstacleAvoidanceParams(0, &oa);
    dtObstacleAvoidanceParams busy = oa;
    busy.adaptiveRings = 1;
    c->crowd->setObstacleAvoidanceParams(1, &busy);
    dtObstacleAvoidanceParams crowded = busy;
    crowded.adaptiveDivs = 3;
    c->crowd->setObstacleAvoidanceParams(2, &crowded);
    c->crowd->getEditableFilter(0)->setIncludeFlags(walk_flag);
    c->crowd->getEditableFilter(0)->setExcludeFlags(closed_flag);
    crowd_ = std::move(c);
    for (const Gate& g : gates_) apply_gate(g.min, g.max, g.open);
    // Agents parked away from the floors (spiders waiting for their spawn) are placed when
    // they are enabled or moved on; only that later try is worth a warning.
    for (NavAgent* a : registered_) place(*a, false);
}

void NavSystem::set_gate(const glm::vec3& min, const glm::vec3& max, bool open) {
    // A gate is identified by exact equality of both corners, so callers must pass the very same
    // box each time. With no mesh yet, the state is only remembered.
    auto it = std::find_if(gates_.begin(), gates_.end(), [&](const Gate& g) { return g.min == min && g.max == max; });
    if (it == gates_.end()) gates_.push_back({min, max, open});
    else if (it->open == open) return;
    else it->open = open;
    apply_gate(min, max, open);
}

bool NavSystem::gate_shut(const glm::vec3& min, const glm::vec3& max) const {
    for (const Gate& g : gates_)
        if (g.min == min && g.max == max) return !g.open;
    // A box never passed to set_gate counts as open.
    return false;
}

void NavSystem::apply_gate(const glm::vec3& min, const glm::vec3& max, bool open) {
    if (!mesh_) return;
    const NavMesh::Impl& m = mesh_->impl();
    dtQueryFilter any;
    // Accepts closed polygons too, otherwise a shut gate could not be found again to open it.
    any.setIncludeFlags(0xffff);
    const glm::vec3 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
    dtPolyRef polys[64];
    int n = 0;
    if (dtStatusFailed(m.query->queryPolygons(&centre.x, &half.x, &any, polys, &n, 64))) return;
    for (int i = 0; i < n; ++i) {
        unsigned char area = 0;
        // The box also touches ordinary floor beside the doorway, whose flags must not change.
        if (dtStatusFailed(m.mesh->getPolyArea(polys[i], &area)) || area != gate_area) continue;
        // Open gives 1 | 2 = 3 and shut gives 1 | 2 | 4 = 7; the crowd's filter refuses the 4.
        m.mesh->setPolyFlags(polys[i], open ? (walk_flag | gate_flag) : (walk_flag | gate_flag | closed_flag));
    }
}

int NavSystem::placed_agents() const {
    return int(std::count_if(registered_.begin(), registered_.end(), [](NavAgent* a) { return a->slot_ >= 0; }));
}

int NavSystem::packed_agents() const {
    return int(std::count_if(registered_.begin(), registered_.end(), [&](NavAgent* a) {
        return a->slot_ >= 0 && a->reach_ < settings_.reach;
    }));
}

int NavSystem::unsteered_agents() const {
    return int(std::count_if(registered_.begin(), registered_.end(), [](NavAgent* a) {
        return a->slot_ >= 0 && a->avoid_others && !a->steer_round_;
    }));
}

bool NavSystem::attach(NavAgent& a) { return place(a, true); }

bool NavSystem::place(NavAgent& a, bool warn_off_mesh) {
    if (std::find(registered_.begin(), registered_.end(), &a) == registered_.end()) registered_.push_back(&a);
    a.system_ = this;
    if (a.slot_ >= 0) return true;
    if (!crowd_ || !mesh_) return false;
    glm::vec3 at = a.transform().position() - glm::vec3(0, a.base_offset, 0);
    glm::vec3 on;
    if (!mesh_->impl().nearest(at, glm::vec3(settings_.placement_search), &on)) {
        if (warn_off_mesh) core::log_warning(where, a.object().name() + ": agent is not near the navigation mesh");
        return false;
    }
    a.avoid_pattern_ = 0;
    a.reach_ = settings_.reach;
    a.steer_round_ = true;
    dtCrowdAgentParams p = params_of(a, settings_.max_agent_radius, 0, settings_.reach, true);
    int idx = crowd_->crowd->addAgent(&on.x, &p);
    if (idx < 0) {
        core::log_warning(where, a.object().name() + ": crowd is full");
        return false;
    }
    a.slot_ = idx;
    sync_params(a);
    return true;
}

void NavSystem::detach(NavAgent& a) {
    if (a.slot_ >= 0 && crowd_) crowd_->crowd->removeAgent(a.slot_);
    a.slot_ = -1;
    registered_.erase(std::remove(registered_.begin(), registered_.end(), &a), registered_.end());
}

void NavSystem::sync_params(NavAgent& a) {
    if (a.slot_ < 0 || !crowd_) return;
    const float now[6] = {a.speed, a.acceleration, a.radius, a.height, a.avoid_others ? 1.0f : 0.0f, a.separation};
    const dtCrowdAgent* ca = crowd_->crowd->getAgent(a.slot_);
    const int seen = ca ? ca->nneis : 0;
    // Packed is told by the others within the short reach, which last frame's nearest few show
    // whichever reach was in use, so an agent does not flip between the two.
    const float radius = std::clamp(a.radius, 0.05f, settings_.max_agent_radius);
    const float packed_reach = std::min(settings_.packed_reach, settings_.reach);
    int close = 0;
    for (int i = 0; i < seen; ++i) close += ca->neis[i].dist < radius * radius * packed_reach * packed_reach;
    // Only a slowed agent: one walking freely may meet others coming on fast, further off.
    const float speed = ca ? std::sqrt(ca->vel[0] * ca->vel[0] + ca->vel[2] * ca->vel[2]) : 0.0f;
    const bool packed = close >= settings_.packed_neighbours && speed < settings_.packed_speed * a.speed;
    const unsigned char pattern = packed || seen >= settings_.crowded_neighbours ? 2
                                  : seen >= settings_.busy_neighbours          ? 1
                                                                               : 0;
    const float reach = packed ? packed_reach : settings_.reach;
    // Sampling velocities only pays for a neighbour it may walk into: one it closes on, or one
    // already at its side. An agent alone keeps sampling for the walls, as it always has.
    bool steer_round = seen == 0 || !settings_.skip_avoidance_behind;
    for (int i = 0; i < seen && !steer_round; ++i) {
        const dtCrowdAgent* n = crowd_->crowd->getAgent(ca->neis[i].idx);
        const float dx = n->npos[0] - ca->npos[0], dz = n->npos[2] - ca->npos[2];
        const float closing = dx * (ca->dvel[0] - n->vel[0]) + dz * (ca->dvel[2] - n->vel[2]);
        const float beside = (radius + n->params.radius) * settings_.beside;
        steer_round = closing > 0 || ca->neis[i].dist < beside * beside;
    }
    if (pattern == a.avoid_pattern_ && reach == a.reach_ && steer_round == a.steer_round_ &&
        std::equal(std::begin(now), std::end(now), std::begin(a.pushed_)))
        return;
    a.avoid_pattern_ = pattern;
    a.reach_ = reach;
    a.steer_round_ = steer_round;
    dtCrowdAgentParams p = params_of(a, settings_.max_agent_radius, pattern, reach, steer_round);
    crowd_->crowd->updateAgentParameters(a.slot_, &p);
    std::copy(std::begin(now), std::end(now), std::begin(a.pushed_));
}

void NavSystem::frame(core::World& world) { step(world.time().delta()); }

void NavSystem::step(float dt) {
    if (!crowd_ || dt <= 0) return;
    for (NavAgent* a : registered_) sync_params(*a);
    crowd_->crowd->update(dt, nullptr);
    for (NavAgent* a : registered_) {
        if (a->slot_ < 0) continue;
        const dtCrowdAgent* ca = crowd_->crowd->getAgent(a->slot_);
        if (!ca || !ca->active) continue;
        glm::vec3 pos(ca->npos[0], ca->npos[1], ca->npos[2]);
        // Swapping the target for a zero velocity makes the agent brake within its acceleration.
        // The target state is then no longer valid, so the request is not repeated each frame.
        if (a->has_destination_ && a->stopping_distance > 0 && ca->targetState == DT_CROWDAGENT_TARGET_VALID &&
            a->remaining_distance() <= a->stopping_distance) {
            const float zero[3] = {0, 0, 0};
            crowd_->crowd->requestMoveVelocity(a->slot_, zero);
        }
        // The crowd owns the position of a placed agent: a move made directly on its transform is
        // overwritten here.
        a->transform().set_position(pos + glm::vec3(0, a->base_offset, 0));
        glm::vec3 v(ca->vel[0], 0, ca->vel[2]);
        // Height is ignored so the object stays upright, and near standstill the direction is too
        // unsteady to normalise.
        if (a->update_rotation && glm::length(v) > 0.05f) {
            glm::quat want = glm::quatLookAtLH(glm::normalize(v), glm::vec3(0, 1, 0));
            glm::quat now = a->transform().rotation();
            float angle = glm::degrees(glm::angle(glm::inverse(now) * want));
            float max_turn = a->angular_speed * dt;
            // Turns by at most angular_speed * dt: at 360 degrees/s and 1/60 s that is 6 degrees,
            // so a 90 degree turn gets t = 6 / 90, about 0.067. The tiny-angle test avoids
            // dividing by zero when the turning speed is 0.
            float t = angle <= max_turn || angle <= 1e-3f ? 1.0f : max_turn / angle;
            a->transform().set_rotation(glm::slerp(now, want, t));
        }
    }
}

}  // namespace aranea::nav
