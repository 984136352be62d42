#include "lean_crowd.h"

#include <algorithm>
#include <cmath>

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourLocalBoundary.h>
#include <recastnavigation/DetourObstacleAvoidance.h>
#include <recastnavigation/DetourPathCorridor.h>

#include "platform/nav/nav_mesh_impl.h"

namespace aranea::nav {
namespace {

constexpr int max_path = 256;
constexpr int max_corners = 4;
constexpr int max_segments = 8;
constexpr int query_nodes = 1024;
constexpr float agent_height = 1.8f;       // m, neighbours farther apart in height are on another floor
constexpr float search_extent = 1.5f;      // m, how far from a point the mesh is looked for

int pow2_at_least(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

float dist2d_sq(const glm::vec3& a, const glm::vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

}  // namespace

struct LeanCrowd::Query {
    ~Query() {
        dtFreeNavMeshQuery(query);
        dtFreeObstacleAvoidanceQuery(avoid);
    }
    dtNavMeshQuery* query = nullptr;
    dtObstacleAvoidanceQuery* avoid = nullptr;
    dtObstacleAvoidanceParams params{}, busy{}, crowded{};
    dtQueryFilter filter;
    dtPolyRef path[max_path];
};

struct LeanCrowd::Agent {
    dtPathCorridor corridor;
    dtLocalBoundary boundary;
    glm::vec3 pos{0.0f}, vel{0.0f}, dvel{0.0f}, next{0.0f};
    glm::vec3 boundary_at{0.0f}, target{0.0f}, corners_at{0.0f};
    float radius = 0.4f, speed = 3.5f, acceleration = 8.0f;
    float corners[max_corners * 3] = {};
    unsigned char corner_flags[max_corners] = {};
    dtPolyRef corner_polys[max_corners] = {};
    int ncorners = 0;
    dtPolyRef corners_from = 0;  // first corridor polygon and length when corners were found
    int corners_npath = 0;
    bool has_target = false, boundary_valid = false;
    int neis[8] = {};
    float nei_dist[8] = {};
    int nneis = 0;
};

LeanCrowd::LeanCrowd(LeanCrowdSettings settings) : settings_(settings) {
    settings_.max_neighbours = std::clamp(settings_.max_neighbours, 0, 8);
}

LeanCrowd::~LeanCrowd() = default;

bool LeanCrowd::init(const NavMesh& mesh) {
    query_ = std::make_unique<Query>();
    query_->query = dtAllocNavMeshQuery();
    query_->avoid = dtAllocObstacleAvoidanceQuery();
    if (!query_->query || dtStatusFailed(query_->query->init(mesh.impl().mesh, query_nodes))) return false;
    if (!query_->avoid || !query_->avoid->init(settings_.max_neighbours, max_segments)) return false;
    // The same avoidance pattern NavSystem gives the library's crowd.
    query_->params = {0.5f, 2.0f, 0.75f, 0.75f, 2.5f, settings_.horizon, 33, 5, 2, 1};
    query_->busy = query_->params;
    query_->busy.adaptiveRings = 1;  // 6 samples
    query_->crowded = query_->busy;
    query_->crowded.adaptiveDivs = 3;  // 4 samples
    query_->filter.setIncludeFlags(walk_flag);
    query_->filter.setExcludeFlags(closed_flag);
    agents_ = std::make_unique<Agent[]>(size_t(settings_.max_agents));
    for (int i = 0; i < settings_.max_agents; ++i)
        if (!agents_[i].corridor.init(max_path)) return false;
    const int buckets = pow2_at_least(settings_.max_agents * 2);
    cell_start_.assign(size_t(buckets) + 1, 0);
    cell_items_.assign(size_t(settings_.max_agents), 0);
    agent_cell_.assign(size_t(settings_.max_agents), 0);
    agent_xy_.assign(size_t(settings_.max_agents), glm::ivec2(0));
    disp_.assign(size_t(settings_.max_agents), glm::vec3(0.0f));
    count_ = 0;
    return true;
}

int LeanCrowd::add(const glm::vec3& p, float radius, float speed, float acceleration) {
    if (!query_ || count_ >= settings_.max_agents) return -1;
    const float ext[3] = {search_extent, search_extent, search_extent};
    dtPolyRef ref = 0;
    glm::vec3 on;
    if (dtStatusFailed(query_->query->findNearestPoly(&p.x, ext, &query_->filter, &ref, &on.x)) || !ref) return -1;
    Agent& a = agents_[count_];
    a.corridor.reset(ref, &on.x);
    a.boundary.reset();
    a.pos = on;
    a.radius = radius;
    a.speed = speed;
    a.acceleration = acceleration;
    return count_++;
}

bool LeanCrowd::request(int i, const glm::vec3& p) {
    if (i < 0 || i >= count_) return false;
    Agent& a = agents_[i];
    const float ext[3] = {search_extent, search_extent * 2, search_extent};
    dtPolyRef ref = 0;
    glm::vec3 goal;
    dtNavMeshQuery* q = query_->query;
    if (dtStatusFailed(q->findNearestPoly(&p.x, ext, &query_->filter, &ref, &goal.x)) || !ref) return false;
    int n = 0;
    q->findPath(a.corridor.getFirstPoly(), ref, &a.pos.x, &goal.x, &query_->filter, query_->path, &n, max_path);
    if (n == 0) return false;
    if (query_->path[n - 1] != ref) q->closestPointOnPoly(query_->path[n - 1], &goal.x, &goal.x, nullptr);
    a.corridor.setCorridor(&goal.x, query_->path, n);
    a.target = goal;
    a.has_target = true;
    a.corners_from = 0;
    return true;
}

glm::vec3 LeanCrowd::position(int i) const { return agents_[i].pos; }

float LeanCrowd::remaining_distance(int i) const {
    const Agent& a = agents_[i];
    if (!a.has_target) return 0.0f;
    glm::vec3 at = a.pos;
    float d = 0;
    for (int c = 0; c < a.ncorners; ++c) {
        glm::vec3 v(a.corners[c * 3], a.corners[c * 3 + 1], a.corners[c * 3 + 2]);
        d += glm::distance(at, v);
        at = v;
    }
    if (a.ncorners == 0 || !(a.corner_flags[a.ncorners - 1] & DT_STRAIGHTPATH_END)) d += glm::distance(at, a.target);
    return d;
}

void LeanCrowd::rebuild_grid() {
    const int buckets = int(cell_start_.size()) - 1;
    const float inv = 1.0f / settings_.query_range;
    std::fill(cell_start_.begin(), cell_start_.end(), 0);
    for (int i = 0; i < count_; ++i) {
        const glm::ivec2 xy(int(std::floor(agents_[i].pos.x * inv)), int(std::floor(agents_[i].pos.z * inv)));
        agent_xy_[size_t(i)] = xy;
        const int h = int((unsigned(xy.x) * 73856093u ^ unsigned(xy.y) * 19349663u) & unsigned(buckets - 1));
        agent_cell_[size_t(i)] = h;
        ++cell_start_[size_t(h) + 1];
    }
    for (int b = 0; b < buckets; ++b) cell_start_[size_t(b) + 1] += cell_start_[size_t(b)];
    // Filled from each bucket's end, cell_start_[b + 1] comes back down to where bucket b begins;
    // shifting it down one slot then gives the usual begin/end pairs without a second array.
    for (int i = count_ - 1; i >= 0; --i) cell_items_[size_t(--cell_start_[size_t(agent_cell_[size_t(i)]) + 1])] = i;
    for (int b = 0; b < buckets; ++b) cell_start_[size_t(b)] = cell_start_[size_t(b) + 1];
    cell_start_[size_t(buckets)] = count_;
}

void LeanCrowd::gather_neighbours(int i) {
    Agent& a = agents_[i];
    a.nneis = 0;
    const int buckets = int(cell_start_.size()) - 1;
    const glm::ivec2 at = agent_xy_[size_t(i)];
    const float range_sq = settings_.query_range * settings_.query_range;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const glm::ivec2 xy = at + glm::ivec2(dx, dz);
            const int h = int((unsigned(xy.x) * 73856093u ^ unsigned(xy.y) * 19349663u) & unsigned(buckets - 1));
            for (int k = cell_start_[size_t(h)]; k < cell_start_[size_t(h) + 1]; ++k) {
                const int j = cell_items_[size_t(k)];
                if (j == i || agent_xy_[size_t(j)] != xy) continue;
                const Agent& b = agents_[j];
                if (std::abs(b.pos.y - a.pos.y) > agent_height) continue;
                const float d = dist2d_sq(a.pos, b.pos);
                if (d >= range_sq) continue;
                // Keep the nearest few, sorted.
                int slot = a.nneis;
                while (slot > 0 && a.nei_dist[slot - 1] > d) --slot;
                if (slot >= settings_.max_neighbours) continue;
                const int last = std::min(a.nneis, settings_.max_neighbours - 1);
                for (int s = last; s > slot; --s) {
                    a.neis[s] = a.neis[s - 1];
                    a.nei_dist[s] = a.nei_dist[s - 1];
                }
                a.neis[slot] = j;
                a.nei_dist[slot] = d;
                a.nneis = std::min(a.nneis + 1, settings_.max_neighbours);
            }
        }
}

void LeanCrowd::steer(int i, float dt) {
    Agent& a = agents_[i];
    a.dvel = glm::vec3(0.0f);
    if (a.has_target && a.ncorners > 0) {
        glm::vec3 c(a.corners[0], a.pos.y, a.corners[2]);
        glm::vec3 dir = c - a.pos;
        const float len = glm::length(dir);
        if (len > 1e-4f) {
            float scale = 1.0f;
            if (a.corner_flags[a.ncorners - 1] & DT_STRAIGHTPATH_END) {
                const float slow = a.radius * 2.0f;
                scale = std::min(1.0f, remaining_distance(i) / slow);
            }
            a.dvel = dir / len * a.speed * scale;
        }
    }
    // Only neighbours that would come within touch inside the horizon are worth sampling for.
    dtObstacleAvoidanceQuery* oa = query_->avoid;
    oa->reset();
    for (int k = 0; k < a.nneis; ++k) {
        const Agent& b = agents_[a.neis[k]];
        const glm::vec2 d(b.pos.x - a.pos.x, b.pos.z - a.pos.z);
        const float r = a.radius + b.radius;
        bool threat = glm::dot(d, d) < r * r;
        for (const glm::vec3& mine : {a.vel, a.dvel}) {
            if (threat) break;
            const glm::vec2 v(mine.x - b.vel.x, mine.z - b.vel.z);
            const float vv = glm::dot(v, v);
            if (vv < 1e-6f) continue;
            const float t = glm::dot(d, v) / vv;
            if (t <= 0 || t > settings_.horizon) continue;
            const glm::vec2 miss = d - v * t;
            threat = glm::dot(miss, miss) < r * r;
        }
        if (threat) oa->addCircle(&b.pos.x, b.radius, &b.vel.x, &b.dvel.x);
    }
    glm::vec3 want = a.dvel;
    if (oa->getObstacleCircleCount() > 0) {
        for (int s = 0; s < a.boundary.getSegmentCount(); ++s) {
            const float* seg = a.boundary.getSegment(s);
            if (dtTriArea2D(&a.pos.x, seg, seg + 3) < 0.0f) continue;
            oa->addSegment(seg, seg + 3);
        }
        // Fewer samples the more circles each one is tested against, so a crowded agent costs
        // about what a lone one does.
        const int n = oa->getObstacleCircleCount();
        const dtObstacleAvoidanceParams* p = &query_->params;
        if (n >= settings_.crowded_threats) p = &query_->crowded;
        else if (n >= settings_.busy_threats) p = &query_->busy;
        oa->sampleVelocityAdaptive(&a.pos.x, a.radius, a.speed, &a.vel.x, &a.dvel.x, &want.x, p, nullptr);
    }
    glm::vec3 dv = want - a.vel;
    const float len = glm::length(dv), most = a.acceleration * dt;
    if (len > most) dv *= most / len;
    a.vel += dv;
    a.next = a.pos + a.vel * dt;
}

void LeanCrowd::update(float dt) {
    if (!query_ || dt <= 0) return;
    dtNavMeshQuery* q = query_->query;
    const dtQueryFilter* f = &query_->filter;
    rebuild_grid();
    const float rebound = settings_.query_range * 0.25f;
    for (int i = 0; i < count_; ++i) {
        Agent& a = agents_[i];
        gather_neighbours(i);
        if (!a.boundary_valid || dist2d_sq(a.pos, a.boundary_at) > rebound * rebound) {
            a.boundary.update(a.corridor.getFirstPoly(), &a.pos.x, settings_.query_range, q, f);
            a.boundary_at = a.pos;
            a.boundary_valid = true;
        }
    }
    for (int i = 0; i < count_; ++i) steer(i, dt);
    // One pass pushing overlapping pairs apart, half each.
    for (int i = 0; i < count_; ++i) {
        Agent& a = agents_[i];
        glm::vec3 push(0.0f);
        for (int k = 0; k < a.nneis; ++k) {
            const Agent& b = agents_[a.neis[k]];
            glm::vec3 d = a.next - b.next;
            d.y = 0;
            const float r = a.radius + b.radius, dd = glm::dot(d, d);
            if (dd >= r * r) continue;
            const float dist = std::sqrt(dd);
            const glm::vec3 away = dist > 1e-4f ? d / dist : glm::vec3(i < a.neis[k] ? 1.0f : -1.0f, 0, 0);
            push += away * ((r - dist) * 0.5f);
        }
        disp_[size_t(i)] = push;
    }
    for (int i = 0; i < count_; ++i) {
        Agent& a = agents_[i];
        const glm::vec3 to = a.next + disp_[size_t(i)];
        a.corridor.movePosition(&to.x, q, f);
        a.pos = glm::vec3(a.corridor.getPos()[0], a.corridor.getPos()[1], a.corridor.getPos()[2]);
        // Corners move when the corridor does, the first one is reached or the agent moved.
        const bool near_corner = a.ncorners > 0 && dist2d_sq(a.pos, glm::vec3(a.corners[0], 0, a.corners[2])) <
                                                       a.radius * a.radius;
        const float drift = settings_.corner_refresh;
        if (a.has_target && (a.corridor.getFirstPoly() != a.corners_from ||
                             a.corridor.getPathCount() != a.corners_npath || near_corner ||
                             dist2d_sq(a.pos, a.corners_at) > drift * drift || a.ncorners == 0)) {
            a.corners_at = a.pos;
            a.ncorners = a.corridor.findCorners(a.corners, a.corner_flags, a.corner_polys, max_corners, q, f);
            a.corners_from = a.corridor.getFirstPoly();
            a.corners_npath = a.corridor.getPathCount();
        }
    }
}

}  // namespace aranea::nav
