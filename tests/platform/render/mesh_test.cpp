// Procedural meshes: consistent arrays, outward faces, sizes as asked.
#include <gtest/gtest.h>

#include <functional>

#include "platform/render/mesh_factory.h"

using namespace aranea::render;

namespace {

// Builds meshes through the shape factories and checks their arrays, bounds, winding and normals.
// The parameterised test takes each ShapeCase, calls its make function and compares the result
// with the expected corners. Separate tests cover flat shapes, appending, validity and copying.
// With +z pointing ahead, a triangle listed clockwise as seen from its front has cross(b - a, c -
// a) pointing towards the viewer, and the winding checks rest on that.
struct ShapeCase {
    const char* name;
    std::function<MeshPtr()> make;
    glm::vec3 lo, hi;   // expected bounds
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, AreValidSizedAndWoundClockwiseSeenFromOutside) {
    const ShapeCase& c = GetParam();
    MeshPtr m = c.make();
    ASSERT_TRUE(m->valid());
    ASSERT_GT(m->triangle_count(), 0);
    EXPECT_EQ(m->normals.size(), m->positions.size());
    EXPECT_EQ(m->uvs.size(), m->positions.size());
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(m->bounds_min()[k], c.lo[k], 1e-3f) << c.name << " axis " << k;
        EXPECT_NEAR(m->bounds_max()[k], c.hi[k], 1e-3f) << c.name << " axis " << k;
    }
    // Convex shapes around the origin: every face's winding normal points away from the centre
    // and agrees with the stored normals.
    glm::vec3 centre = (c.lo + c.hi) * 0.5f;
    // Failures are counted and checked once after the loop, so a badly wound shape gives one
    // message rather than one a triangle.
    int wrong = 0, disagree = 0, faces = 0;
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
        glm::vec3 a = m->positions[m->indices[i]], b = m->positions[m->indices[i + 1]], d = m->positions[m->indices[i + 2]];
        glm::vec3 n = glm::cross(b - a, d - a);
        // A triangle with no area has no direction to test, so it is left out of the count.
        if (glm::length(n) < 1e-9f) continue;   // the poles of a sphere
        ++faces;
        glm::vec3 mid = (a + b + d) / 3.0f;
        if (glm::dot(n, mid - centre) <= 0) ++wrong;
        glm::vec3 sn = m->normals[m->indices[i]] + m->normals[m->indices[i + 1]] + m->normals[m->indices[i + 2]];
        if (glm::dot(n, sn) <= 0) ++disagree;
    }
    // Without this check, a mesh made only of skipped triangles would pass the two zero counts
    // below.
    EXPECT_GT(faces, 0);
    EXPECT_EQ(wrong, 0) << c.name;
    EXPECT_EQ(disagree, 0) << c.name;
}

// Sizes are full extents, so a height of 3 gives y from -1.5 to 1.5, and the capsule's 2 includes
// its caps. The cone stands on y = 0, which is why the test measures from the middle of the bounds
// and not from the origin.
INSTANTIATE_TEST_SUITE_P(
    Factories, Shapes,
    ::testing::Values(
        ShapeCase{"box", [] { return shapes::box({2, 4, 6}); }, {-1, -2, -3}, {1, 2, 3}},
        ShapeCase{"sphere", [] { return shapes::sphere(0.5f, 12, 8); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        ShapeCase{"cylinder", [] { return shapes::cylinder(1, 3, 16); }, {-1, -1.5f, -1}, {1, 1.5f, 1}},
        ShapeCase{"capsule", [] { return shapes::capsule(0.5f, 2, 16, 6); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        ShapeCase{"cone", [] { return shapes::cone(1, 2, 16); }, {-1, 0, -1}, {1, 2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mesh, PlaneFacesUpAndQuadFacesTheDefaultCamera) {
    MeshPtr p = shapes::plane(4, 2, 3, 2);
    ASSERT_TRUE(p->valid());
    // 3 * 2 cells with two triangles each make 12.
    EXPECT_EQ(p->triangle_count(), 12);
    for (size_t i = 0; i < p->indices.size(); i += 3) {
        glm::vec3 a = p->positions[p->indices[i]], b = p->positions[p->indices[i + 1]], c = p->positions[p->indices[i + 2]];
        EXPECT_GT(glm::cross(b - a, c - a).y, 0);
    }
    MeshPtr q = shapes::quad(1, 1);
    glm::vec3 a = q->positions[q->indices[0]], b = q->positions[q->indices[1]], c = q->positions[q->indices[2]];
    EXPECT_LT(glm::cross(b - a, c - a).z, 0) << "front side towards -z";
}

TEST(Mesh, RecalculatedNormalsFollowTheWindingAndAppendKeepsArraysFull) {
    Mesh m;
    m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    m.indices = {0, 1, 2};
    uint64_t v = m.version();
    m.recalculate_normals();
    EXPECT_GT(m.version(), v);
    ASSERT_EQ(m.normals.size(), 3u);
    EXPECT_NEAR(m.normals[0].z, -1, 1e-5f);

    Mesh coloured;
    coloured.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    coloured.colors = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    coloured.indices = {0, 1, 2};
    m.append(coloured, glm::mat4(1.0f));
    EXPECT_TRUE(m.valid());
    EXPECT_EQ(m.colors.size(), 6u);
    // m had no colours when the coloured mesh was appended, so its three vertices are filled with
    // white to keep one colour for each of the 6 positions.
    EXPECT_EQ(m.colors[0], glm::vec4(1)) << "the first part stays white";
    // Appended indices are shifted by the 3 vertices already there, so 0 becomes 3.
    EXPECT_EQ(m.indices[3], 3u);

    Mesh bad;
    bad.positions = {{0, 0, 0}};
    bad.indices = {0, 0, 5};
    // Index 5 points past the single position.
    EXPECT_FALSE(bad.valid());
}

TEST(Mesh, CopiesAreNewMeshes) {
    MeshPtr a = shapes::box();
    Mesh b = *a;
    // A copy has equal data but its own id, so the two can be told apart by id.
    EXPECT_NE(a->id(), b.id());
    EXPECT_EQ(a->positions, b.positions);
}

}  // namespace
