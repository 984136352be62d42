#include "platform/nav/nav_mesh.h"

#include <cmath>
#include <cstring>

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/nav/nav_mesh_impl.h"

namespace aranea::nav {
namespace {

constexpr const char* where = "nav";
constexpr uint32_t file_magic = 0x5641'4e41;  // "ANAV" read little-endian
// Goes into both the header and the cache key. The key covers the inputs but not the build steps,
// so a change to build_data that alters its output needs a new number here, or meshes cached
// earlier would still be loaded.
constexpr uint32_t file_version = 2;
constexpr int max_query_nodes = 4096;
constexpr int max_path_polys = 512;
constexpr int max_grid_side = 4096;  // cells; a single-tile mesh keeps its vertex indices in 16 bits

// Written to disk as raw memory, so field order and sizes are the file layout: 4 + 4 + 8 + 8 + 8 =
// 32 bytes, with no padding between them.
struct FileHeader {
    uint32_t magic;
    uint32_t version;
    uint64_t key;
    uint64_t data_size;
    uint64_t data_digest;
};

// Running digest whose result depends on byte order and position. Touching either constant changes
// every cache key and every stored data digest.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) { h ^= b[i]; h *= 1099511628211ull; }
    }
    // Hashes the object's raw memory, so T must have no padding bytes, whose content would leak
    // into the digest.
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
};

uint64_t digest_bytes(const void* p, size_t n) { Fnv f; f.bytes(p, n); return f.h; }

// Owns Recast's intermediate products for one build.
struct RecastStage {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    // Runs on every return from build_data, so a failing stage needs no cleanup of its own. Stages
    // not reached are still null, which the free calls accept.
    ~RecastStage() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

// Takes ownership of data, which must come from dtAlloc: on success the mesh frees it, on failure
// it is released before returning.
core::Result<std::shared_ptr<NavMesh>> from_data(unsigned char* data, int size,
                                                 const NavBuildSettings& s) {
    auto impl = std::make_unique<NavMesh::Impl>();
    impl->settings = s;
    impl->mesh = dtAllocNavMesh();
    if (!impl->mesh) { dtFree(data); return core::Status::fail("out of memory for the mesh"); }
    if (dtStatusFailed(impl->mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);  // init failed: the mesh did not take ownership
        return core::Status::fail("mesh data rejected");
    }
    impl->query = dtAllocNavMeshQuery();
    // From here on a failure needs no dtFree: destroying impl frees the mesh, and the mesh frees
    // its data.
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, max_query_nodes)))
        return core::Status::fail("query init failed");
    // Closed gates keep walk_flag and nothing is excluded, so these queries pass through shut
    // gates; the crowd has a filter of its own that does not.
    impl->filter.setIncludeFlags(walk_flag);
    impl->filter.setExcludeFlags(0);
    // The const pointer is needed because dtNavMesh keeps its non-const getTile private.
    const dtNavMesh* m = impl->mesh;
    for (int i = 0; i < m->getMaxTiles(); ++i)
        if (const dtMeshTile* t = m->getTile(i); t && t->header) impl->polys += t->header->polyCount;
    return std::make_shared<NavMesh>(std::move(impl));
}

core::Result<std::vector<unsigned char>> build_data(const NavGeometry& g, const NavBuildSettings& s) {
    if (g.empty() || g.vertices.empty()) return core::Status::fail("no geometry");
    // Recast indexes the vertex array without checking, so a stray index has to be stopped here.
    for (uint32_t i : g.indices)
        if (i >= g.vertices.size()) return core::Status::fail("triangle index out of range");
    if (s.cell_size <= 0 || s.cell_height <= 0 || s.verts_per_poly < 3 ||
        s.verts_per_poly > DT_VERTS_PER_POLYGON)
        return core::Status::fail("bad build settings");

    rcContext ctx(false);
    const float* verts = &g.vertices[0].x;
    const int nv = int(g.vertices.size());
    const int nt = int(g.triangle_count());
    std::vector<int> tris(g.indices.begin(), g.indices.end());

    // Lengths become voxel counts, each rounded to the cautious side: headroom and clearance up,
    // climb down. With the defaults, 1.8 / 0.1 gives 18 cells of height, 0.45 / 0.1 gives a climb
    // of 4 cells (0.4 m), and 0.4 / 0.2 gives a radius of 2 cells.
    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.agent_max_slope;
    cfg.walkableHeight = int(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agent_max_climb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = int(s.edge_max_len / cfg.cs);
    cfg.maxSimplificationError = s.edge_max_error;
    // The settings give the side of a square while Recast wants its area: 8 becomes 64 cells and
    // 20 becomes 400.
    cfg.minRegionArea = int(s.region_min_size * s.region_min_size);
    cfg.mergeRegionArea = int(s.region_merge_size * s.region_merge_size);
    cfg.maxVertsPerPoly = s.verts_per_poly;
    // A step under 0.9 cells turns interior height sampling off; the default 6 becomes 6 * 0.2 =
    // 1.2 m.
    cfg.detailSampleDist = s.detail_sample_dist < 0.9f ? 0 : cfg.cs * s.detail_sample_dist;
    cfg.detailSampleMaxError = cfg.ch * s.detail_sample_max_error;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width < 1 || cfg.height < 1) return core::Status::fail("geometry has no horizontal extent");
    // At the default 0.2 m cell the limit of 4096 cells is about 819 m on a side.
    if (cfg.width > max_grid_side || cfg.height > max_grid_side)
        return core::Status::fail("geometry too wide for one tile at this cell size");

    RecastStage st;
    st.solid = rcAllocHeightfield();
    if (!st.solid || !rcCreateHeightfield(&ctx, *st.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                          cfg.cs, cfg.ch))
        return core::Status::fail("heightfield allocation failed");
    // Zero means unwalkable. The next call raises only triangles that face up and are within the
    // slope limit; the rest are still rasterised, so walls and ceilings block space without
    // offering ground.
    std::vector<unsigned char> areas(size_t(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, tris.data(), areas.data(), nt, *st.solid,
                              cfg.walkableClimb))
        return core::Status::fail("rasterisation failed");
    // Order matters: this pass can make low obstacles, such as kerbs within climb height,
    // walkable, and the two after it take away ledges and spots without headroom. Run last, it
    // could bring back spans they had cleared.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *st.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *st.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *st.solid);

    st.chf = rcAllocCompactHeightfield();
    if (!st.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *st.solid, *st.chf))
        return core::Status::fail("compact heightfield failed");
    // Shrinks the ground by the agent's radius, so that later queries can treat an agent as a
    // point and still keep its body clear of walls.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *st.chf)) return core::Status::fail("erosion failed");
    // Has to come before the regions are built: a region never mixes area ids, which is what gives
    // a gate polygons of its own. Spans already unwalkable stay so.
    for (const NavGate& gate : g.gates) rcMarkBoxArea(&ctx, &gate.min.x, &gate.max.x, gate_area, *st.chf);
    // The region builder grows its regions from this distance field, so it cannot run without it.
    if (!rcBuildDistanceField(&ctx, *st.chf)) return core::Status::fail("distance field failed");
    if (!rcBuildRegions(&ctx, *st.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return core::Status::fail("regions failed");
    st.cset = rcAllocContourSet();
    if (!st.cset || !rcBuildContours(&ctx, *st.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *st.cset))
        return core::Status::fail("contours failed");
    st.pmesh = rcAllocPolyMesh();
    if (!st.pmesh || !rcBuildPolyMesh(&ctx, *st.cset, cfg.maxVertsPerPoly, *st.pmesh))
        return core::Status::fail("polygon mesh failed");
    if (st.pmesh->npolys == 0) return core::Status::fail("nothing walkable in the geometry");
    st.dmesh = rcAllocPolyMeshDetail();
    if (!st.dmesh || !rcBuildPolyMeshDetail(&ctx, *st.pmesh, *st.chf, cfg.detailSampleDist,
                                            cfg.detailSampleMaxError, *st.dmesh))
        return core::Status::fail("detail mesh failed");
    // Polygons store 16-bit vertex indices, and 0xffff is reserved for an unused slot.
    if (st.pmesh->nverts >= 0xffff) return core::Status::fail("too many mesh vertices");

    // Recast leaves the flags at zero, and a polygon without an included flag is invisible to the
    // filters. Plain ground gets 1 and gate ground gets 1 | 2 = 3.
    for (int i = 0; i < st.pmesh->npolys; ++i)
        st.pmesh->flags[i] = st.pmesh->areas[i] == RC_WALKABLE_AREA ? walk_flag
                             : st.pmesh->areas[i] == gate_area    ? (walk_flag | gate_flag)
                                                                  : 0;

    // The pointers below borrow from the stage's storage, so st must live until
    // dtCreateNavMeshData has packed everything into its own block.
    dtNavMeshCreateParams p{};
    p.verts = st.pmesh->verts;
    p.vertCount = st.pmesh->nverts;
    p.polys = st.pmesh->polys;
    p.polyAreas = st.pmesh->areas;
    p.polyFlags = st.pmesh->flags;
    p.polyCount = st.pmesh->npolys;
    p.nvp = st.pmesh->nvp;
    p.detailMeshes = st.dmesh->meshes;
    p.detailVerts = st.dmesh->verts;
    p.detailVertsCount = st.dmesh->nverts;
    p.detailTris = st.dmesh->tris;
    p.detailTriCount = st.dmesh->ntris;
    // Detour wants these three in metres, so they come from the settings and not from cfg's voxel
    // counts: 1.8 here, not 18.
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.agent_max_climb;
    rcVcopy(p.bmin, st.pmesh->bmin);
    rcVcopy(p.bmax, st.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return core::Status::fail("mesh data creation failed");
    std::vector<unsigned char> out(data, data + size);
    dtFree(data);
    return out;
}

core::Result<std::shared_ptr<NavMesh>> mesh_from_bytes(const unsigned char* bytes, size_t n,
                                                       const NavBuildSettings& s) {
    // The mesh will release this block with dtFree and also writes its polygon links into it, so
    // it gets its own dtAlloc copy and the caller's bytes stay as they were.
    auto* copy = static_cast<unsigned char*>(dtAlloc(int(n), DT_ALLOC_PERM));
    if (!copy) return core::Status::fail("out of memory");
    std::memcpy(copy, bytes, n);
    return from_data(copy, int(n), s);
}

std::string to_hex(uint64_t v) {
    static const char* d = "0123456789abcdef";
    std::string s(16, '0');
    // Fills from the last digit backwards and keeps leading zeros, so names have a fixed width:
    // 0x1f gives fourteen zeros and then 1f.
    for (int i = 15; i >= 0; --i, v >>= 4) s[size_t(i)] = d[v & 15];
    return s;
}

}  // namespace

// Fields are listed by hand. A new setting must be added here, or changing it would leave the key
// as it was and an old cached mesh would be used.
uint64_t NavBuildSettings::digest() const {
    Fnv f;
    f.value(cell_size); f.value(cell_height); f.value(agent_radius); f.value(agent_height);
    f.value(agent_max_climb); f.value(agent_max_slope); f.value(region_min_size);
    f.value(region_merge_size); f.value(edge_max_len); f.value(edge_max_error);
    f.value(verts_per_poly); f.value(detail_sample_dist); f.value(detail_sample_max_error);
    return f.h;
}

// Sums the gaps between neighbouring corners; a path of zero or one corner has length 0.
float NavPath::length() const {
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i) d += glm::distance(corners[i - 1], corners[i]);
    return d;
}

NavMesh::Impl::~Impl() {
    // The query refers to the mesh, so it goes first. Either may be null after a failed from_data.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

dtPolyRef NavMesh::Impl::nearest(const glm::vec3& p, const glm::vec3& half, glm::vec3* on_mesh) const {
    dtPolyRef ref = 0;
    float pt[3] = {p.x, p.y, p.z};
    // The search succeeds with ref 0 when the box holds no accepted polygon, so callers test the
    // returned ref; on_mesh is written only when one was found.
    if (dtStatusFailed(query->findNearestPoly(&p.x, &half.x, &filter, &ref, pt))) return 0;
    if (ref && on_mesh) *on_mesh = {pt[0], pt[1], pt[2]};
    return ref;
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMesh::~NavMesh() = default;

bool NavMesh::loaded_from_cache() const { return impl_->from_cache; }
bool NavMesh::loaded_from_package() const { return impl_->from_package; }
const NavBuildSettings& NavMesh::settings() const { return impl_->settings; }
int NavMesh::polygon_count() const { return impl_->polys; }

core::Result<std::shared_ptr<NavMesh>> NavMesh::build(const NavGeometry& g, const NavBuildSettings& s) {
    auto data = build_data(g, s);
    if (!data) return core::Status::fail("navigation build: " + data.why());
    return mesh_from_bytes(data->data(), data->size(), s);
}

uint64_t NavMesh::cache_key(const NavGeometry& g, const NavBuildSettings& s) {
    Fnv f;
    f.value(file_version);
    f.value(s.digest());
    uint64_t nv = g.vertices.size(), ni = g.indices.size();
    // The counts are hashed ahead of the arrays so that bytes cannot shift from one array to the
    // next and give the same stream. The digest is of exact bytes, so the same triangles in
    // another order get another key.
    f.value(nv);
    f.value(ni);
    if (nv) f.bytes(g.vertices.data(), nv * sizeof(glm::vec3));
    if (ni) f.bytes(g.indices.data(), ni * sizeof(uint32_t));
    uint64_t ng = g.gates.size();
    f.value(ng);
    if (ng) f.bytes(g.gates.data(), ng * sizeof(NavGate));
    return f.h;
}

std::string NavMesh::cache_path(const std::string& dir, uint64_t key) {
    return dir + "/navmesh-" + to_hex(key) + ".bin";
}

namespace {

// The mesh in a file of the cache format, or why it cannot be trusted.
core::Result<std::shared_ptr<NavMesh>> mesh_from_file(const std::string& bytes, uint64_t key,
                                                      const NavBuildSettings& s) {
    FileHeader h{};
    if (bytes.size() < sizeof h) return core::Status::fail("shorter than its header");
    std::memcpy(&h, bytes.data(), sizeof h);
    const auto* body = reinterpret_cast<const unsigned char*>(bytes.data()) + sizeof h;
    const size_t body_size = bytes.size() - sizeof h;
    if (h.magic != file_magic || h.version != file_version) return core::Status::fail("not a mesh file of this version");
    if (h.key != key) return core::Status::fail("built from other geometry");
    if (h.data_size != body_size) return core::Status::fail("truncated");
    if (h.data_digest != digest_bytes(body, body_size)) return core::Status::fail("damaged (digest mismatch)");
    return mesh_from_bytes(body, body_size, s);
}

}  // namespace

std::string NavMesh::packaged_path(uint64_t key) { return "nav/navmesh-" + to_hex(key) + ".bin"; }

core::Result<std::shared_ptr<NavMesh>> NavMesh::load_or_build(const NavGeometry& g,
                                                              const NavBuildSettings& s,
                                                              const std::string& cache_dir) {
    const std::string dir = cache_dir.empty() ? core::DataDir::path() + "/navcache" : cache_dir;
    const uint64_t key = cache_key(g, s);
    const std::string path = cache_path(dir, key);

    // The package ships the meshes of its own zones, built with it from the same zone data:
    // the key names the geometry, so a zone changed since finds none and is built here.
    // Looked up as a plain file: this runs on a loader thread, where a miss through the
    // package's file layer leaves that thread's error text allocated for good.
    const std::string shipped = packaged_path(key);
    if (core::file_exists(core::Package::full_path(shipped))) {
        if (auto bytes = core::read_file(core::Package::full_path(shipped))) {
            auto m = mesh_from_file(*bytes, key, s);
            if (m) {
                m.value()->impl_->from_cache = true;
                m.value()->impl_->from_package = true;
                return m;
            }
            core::log_warning(where, shipped + ": packaged mesh ignored, " + m.why());
        }
    }
    if (auto bytes = core::read_file(path)) {
        auto m = mesh_from_file(*bytes, key, s);
        if (m) {
            m.value()->impl_->from_cache = true;
            return m;
        }
        core::log_warning(where, path + ": cached mesh ignored, " + m.why() + "; rebuilding");
    }

    auto data = build_data(g, s);
    if (!data) return core::Status::fail("navigation build: " + data.why());
    FileHeader h{file_magic, file_version, key, data->size(), digest_bytes(data->data(), data->size())};
    std::string file(reinterpret_cast<const char*>(&h), sizeof h);
    file.append(reinterpret_cast<const char*>(data->data()), data->size());
    if (!core::make_directories(dir)) {
        core::log_warning(where, dir + ": cannot create the cache directory");
    } else if (auto st = core::write_file_atomic(path, file); !st) {
        core::log_warning(where, path + ": cache not written, " + st.why());
    }
    return mesh_from_bytes(data->data(), data->size(), s);
}

core::Result<NavPath> NavMesh::find_path(const glm::vec3& a, const glm::vec3& b, float search_dist) const {
    const Impl& m = *impl_;
    glm::vec3 half(search_dist);
    glm::vec3 sa, sb;
    dtPolyRef ra = m.nearest(a, half, &sa), rb = m.nearest(b, half, &sb);
    if (!ra) return core::Status::fail("path start is off the mesh");
    if (!rb) return core::Status::fail("path end is off the mesh");
    dtPolyRef polys[max_path_polys];
    int npolys = 0;
    dtStatus st = m.query->findPath(ra, rb, &sa.x, &sb.x, &m.filter, polys, &npolys, max_path_polys);
    if (dtStatusFailed(st) || npolys == 0) return core::Status::fail("no path");
    NavPath path;
    glm::vec3 end = sb;
    // The search can succeed and still end elsewhere, when the goal is cut off or the polygon
    // buffer fills up, so both the last polygon and the partial bit are tested.
    path.complete = polys[npolys - 1] == rb && !(st & DT_PARTIAL_RESULT);
    if (!path.complete) {
        // Goal unreachable: aim for the closest point of the last polygon reached.
        m.query->closestPointOnPoly(polys[npolys - 1], &sb.x, &end.x, nullptr);
    }
    std::vector<float> pts(size_t(max_path_polys) * 3);
    int n = 0;
    // Pulls the polygon corridor tight into corner points. If this yields none, n stays 0 and the
    // path is reported as missing below.
    m.query->findStraightPath(&sa.x, &end.x, polys, npolys, pts.data(), nullptr, nullptr, &n,
                              max_path_polys);
    for (int i = 0; i < n; ++i) path.corners.push_back({pts[size_t(i) * 3], pts[size_t(i) * 3 + 1], pts[size_t(i) * 3 + 2]});
    if (path.corners.empty()) return core::Status::fail("no path");
    return path;
}

std::optional<glm::vec3> NavMesh::sample_position(const glm::vec3& p, float max_dist) const {
    if (max_dist <= 0) return std::nullopt;
    glm::vec3 on;
    if (!impl_->nearest(p, glm::vec3(max_dist), &on)) return std::nullopt;
    // The search volume is a box, so it can find points beyond the radius: with max_dist 1, a
    // point 0.9 away in both x and y passes the box but lies about 1.27 m off.
    if (glm::distance(on, p) > max_dist) return std::nullopt;
    return on;
}

std::optional<NavRayHit> NavMesh::raycast(const glm::vec3& a, const glm::vec3& b) const {
    const Impl& m = *impl_;
    glm::vec3 sa;
    // The start may be up to 0.5 m off sideways but 2 m off in height, which allows for a pivot
    // well above the floor.
    dtPolyRef ra = m.nearest(a, glm::vec3(0.5f, 2.0f, 0.5f), &sa);
    if (!ra) return std::nullopt;
    glm::vec3 end(b.x, sa.y, b.z);
    dtRaycastHit hit{};
    dtPolyRef visited[max_path_polys];
    hit.path = visited;
    hit.maxPath = max_path_polys;
    if (dtStatusFailed(m.query->raycast(ra, &sa.x, &end.x, &m.filter, 0, &hit))) return std::nullopt;
    NavRayHit out;
    // Detour reports a huge t when the end is reached, hence the test against 1 and the fixed
    // fraction. A boundary 3 m into a 10 m walk gives t = 0.3.
    out.hit = hit.t < 1.0f;
    out.fraction = out.hit ? hit.t : 1.0f;
    glm::vec3 p = sa + (end - sa) * out.fraction;
    // Lift the stop point onto the surface of the last polygon walked.
    if (hit.pathCount > 0) {
        float h = p.y;
        if (dtStatusSucceed(m.query->getPolyHeight(visited[hit.pathCount - 1], &p.x, &h))) p.y = h;
    }
    out.point = p;
    // The hit record starts zeroed, so the normal stays zero when no boundary was met.
    out.normal = {hit.hitNormal[0], hit.hitNormal[1], hit.hitNormal[2]};
    return out;
}

}  // namespace aranea::nav
