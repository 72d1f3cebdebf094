/*
 * Checks generated meshes by their geometry instead of against stored vertex lists. One
 * parameterised test takes a table of primitives, builds each in both shadings and compares
 * triangle count, bounds, normals and winding; every table row brings its own function for the
 * outward direction, so the same test body serves solids, a ring and an open plane. Separate tests
 * then cover height fields, baking with a mirrored transform, triangles added by hand and
 * transformed bounds. The last test works on the shared mesh cache, where a mesh's lifetime hangs
 * on who still holds a pointer to it.
 */
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace engine::render;
using engine::math::Vector3;

namespace {

/// Where "outward" points for a surface point: away from a centre, a line, or up.
using OutwardFn = std::function<Vector3(const Vector3&)>;

// The result is not normalised: the checks use only the sign of its dot product with a normal, so
// length does not matter.
Vector3 FromOrigin(const Vector3& p) {
    return p;
}
Vector3 Up(const Vector3&) {
    return Vector3(0, 1, 0);
}

// One row of the table. The expected triangle count and bounds hold for both shadings, so shading
// may change vertices and normals but not the surface.
struct PrimitiveCase {
    std::string name;
    std::function<std::shared_ptr<Mesh>(Shading)> make;
    size_t triangles;
    Vector3 min, max;
    OutwardFn outward;
};

class Primitive : public ::testing::TestWithParam<std::tuple<PrimitiveCase, Shading>> {};

TEST_P(Primitive, HasItsTrianglesBoundsAndOutwardUnitNormalsMatchingTheWinding) {
    const auto& [c, shading] = GetParam();
    const auto mesh = c.make(shading);
    EXPECT_EQ(mesh->TriangleCount(), c.triangles);
    const Bounds b = mesh->GetBounds();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(b.Min()[axis], c.min[axis], 1e-4f) << "axis " << axis;
        EXPECT_NEAR(b.Max()[axis], c.max[axis], 1e-4f) << "axis " << axis;
    }
    const auto& v = mesh->Vertices();
    const auto& idx = mesh->Indices();
    for (const Vertex& vertex : v) {
        EXPECT_NEAR(glm::length(vertex.normal), 1.0f, 1e-4f);
        // The small negative tolerance lets a normal at right angles to the outward direction pass
        // despite rounding.
        EXPECT_GT(glm::dot(vertex.normal, c.outward(vertex.position)), -1e-4f) << "inward normal";
    }
    for (size_t t = 0; t < idx.size(); t += 3) {
        const Vertex& a = v[idx[t]];
        const Vertex& bb = v[idx[t + 1]];
        const Vertex& cc = v[idx[t + 2]];
        // A triangle without area gives a zero vector here and fails the strict check below. That
        // check is an ASSERT, so the normalize further down never receives a zero vector.
        const Vector3 face = glm::cross(bb.position - a.position, cc.position - a.position);
        const Vector3 centroid = (a.position + bb.position + cc.position) / 3.0f;
        // Clockwise seen from outside: the winding's normal points outward.
        ASSERT_GT(glm::dot(face, c.outward(centroid)), 0.0f) << "triangle " << t / 3 << " faces inward";
        // Smooth meshes are left out because their corner normals may lean away from the facet's
        // own normal.
        if (shading == Shading::Flat) {
            EXPECT_NEAR(glm::dot(glm::normalize(face), a.normal), 1.0f, 1e-4f);
        }
    }
}

// Measures from the nearest point of the tube's centre circle, whose radius of 1 must match the
// Torus row. The origin would not do: at (0.75, 0, 0), on the inside of the hole, outward is -X,
// and this gives (-0.25, 0, 0). A point on the Y axis has no nearest point and must not be passed.
Vector3 AwayFromTorusRing(const Vector3& p) {
    const Vector3 ring = glm::normalize(Vector3(p.x, 0, p.z)) * 1.0f;
    return p - ring;
}

// The Capsule row has radius 0.5 and height 2, so its straight part runs from y = -0.5 to 0.5. On
// that part the result is horizontal; at the top pole (0, 1, 0) it is (0, 0.5, 0), measured from
// the cap's centre.
Vector3 AwayFromCapsuleAxis(const Vector3& p) {
    const float y = std::clamp(p.y, -0.5f, 0.5f);
    return p - Vector3(0, y, 0);
}

// Segment counts around round shapes are multiples of four, so that vertices land on both X and
// both Z extremes; with 9 segments the bounds would fall short on some side. The sphere's even
// ring count likewise puts a ring on its equator. The cone is measured from a point inside it,
// which every face of a convex solid looks away from.
const PrimitiveCase k_Cases[] = {
    {"Box", [](Shading s) { return meshes::Box(Vector3(2, 4, 6), s); }, 12, Vector3(-1, -2, -3),
     Vector3(1, 2, 3), FromOrigin},
    // A UV sphere loses one triangle per segment at each pole.
    {"Sphere", [](Shading s) { return meshes::Sphere(1.5f, 8, 6, s); }, 2 * 8 * 6 - 2 * 8, Vector3(-1.5f),
     Vector3(1.5f), FromOrigin},
    {"Capsule", [](Shading s) { return meshes::Capsule(0.5f, 2.0f, 8, 4, s); }, 2 * 8 * 5 - 2 * 8,
     Vector3(-0.5f, -1, -0.5f), Vector3(0.5f, 1, 0.5f), AwayFromCapsuleAxis},
    {"Cylinder", [](Shading s) { return meshes::Cylinder(1.0f, 3.0f, 12, s); }, 4 * 12,
     Vector3(-1, -1.5f, -1), Vector3(1, 1.5f, 1), FromOrigin},
    {"Cone", [](Shading s) { return meshes::Cone(1.0f, 2.0f, 12, s); }, 2 * 12, Vector3(-1, -1, -1),
     Vector3(1, 1, 1), [](const Vector3& p) { return p - Vector3(0, -0.2f, 0); }},
    {"Torus", [](Shading s) { return meshes::Torus(1.0f, 0.25f, 12, 4, s); }, 2 * 12 * 4,
     Vector3(-1.25f, -0.25f, -1.25f), Vector3(1.25f, 0.25f, 1.25f), AwayFromTorusRing},
    {"Plane", [](Shading s) { return meshes::Plane(engine::math::Vector2(4, 2), 3, s); }, 2 * 9,
     Vector3(-2, 0, -1), Vector3(2, 0, 1), Up},
};

// Test names must be unique and free of spaces and punctuation, so the row's name and the shading
// are simply joined, as in "BoxFlat".
std::string CaseName(const ::testing::TestParamInfo<std::tuple<PrimitiveCase, Shading>>& param) {
    return std::get<0>(param.param).name + (std::get<1>(param.param) == Shading::Flat ? "Flat" : "Smooth");
}

// Seven rows times two shadings make 14 tests.
INSTANTIATE_TEST_SUITE_P(Meshes, Primitive,
                         ::testing::Combine(::testing::ValuesIn(k_Cases),
                                            ::testing::Values(Shading::Flat, Shading::Smooth)),
                         CaseName);

TEST(Mesh, SmoothSphereNormalsPointRadially) {
    const auto mesh = meshes::Sphere(2.0f, 12, 8, Shading::Smooth);
    for (const Vertex& v : mesh->Vertices())
        EXPECT_NEAR(glm::dot(v.normal, glm::normalize(v.position)), 1.0f, 1e-4f);
}

// Twelve heights over 4 columns make 3 rows, with x running fastest. That is 3 x 2 cells, so 12
// triangles, reaching (4 - 1) * 2 = 6 along X and (3 - 1) * 1 = 2 along Z.
TEST(Mesh, HeightFieldCoversTheGridAndTiltsAwayFromTheSlope) {
    meshes::HeightField field;
    field.columns = 4;
    field.cellSize = engine::math::Vector2(2.0f, 1.0f);
    // Three rows rising along +X: a slope facing -X.
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 4; ++x)
            field.heights.push_back(static_cast<float>(x));
    for (Shading shading : {Shading::Flat, Shading::Smooth}) {
        const auto mesh = meshes::FromHeightField(field, shading);
        EXPECT_EQ(mesh->TriangleCount(), 2u * 3u * 2u);
        EXPECT_EQ(mesh->GetBounds().Min(), Vector3(0, 0, 0));
        EXPECT_EQ(mesh->GetBounds().Max(), Vector3(6, 3, 2));
        for (const Vertex& v : mesh->Vertices()) {
            // The ground rises 1 for every 2 along X, so the normal runs along (-1, 2, 0).
            EXPECT_GT(v.normal.y, 0.0f);
            EXPECT_LT(v.normal.x, 0.0f);
            EXPECT_NEAR(v.normal.z, 0.0f, 1e-5f);
        }
    }
    // A single column has no neighbour to form a cell with; the result must be an empty mesh, not
    // a null one.
    field.columns = 1;
    EXPECT_EQ(meshes::FromHeightField(field)->TriangleCount(), 0u);
}

TEST(Mesh, BakingMovesMeshesAndKeepsMirroredFacesOutward) {
    const auto box = meshes::Box(Vector3(1.0f));
    MeshBuilder builder;
    builder.Append(*box, engine::math::TRS(Vector3(10, 0, 0), engine::math::k_Identity, Vector3(1.0f)),
                   engine::math::Color::k_Red);
    // A negative scale on one axis reverses the winding, so the corner order has to be turned back
    // for the faces to stay outward.
    builder.Append(*box, engine::math::TRS(Vector3(-10, 0, 0), engine::math::k_Identity, Vector3(-1, 2, 1)));
    const auto baked = builder.Build(Shading::Smooth);
    EXPECT_EQ(baked->TriangleCount(), 24u);
    EXPECT_EQ(baked->GetBounds().Min(), Vector3(-10.5f, -1.0f, -0.5f));
    EXPECT_EQ(baked->GetBounds().Max(), Vector3(10.5f, 1.0f, 0.5f));
    const auto& v = baked->Vertices();
    const auto& idx = baked->Indices();
    for (size_t t = 0; t < idx.size(); t += 3) {
        const Vector3 a = v[idx[t]].position, b = v[idx[t + 1]].position, c = v[idx[t + 2]].position;
        const Vector3 centroid = (a + b + c) / 3.0f;
        // The boxes stand on either side of x = 0, so the sign of the centroid's x tells which box
        // a triangle belongs to.
        const Vector3 center(centroid.x > 0 ? 10.0f : -10.0f, 0, 0);
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), centroid - center), 0.0f);
        EXPECT_GT(glm::dot(v[idx[t]].normal, centroid - center), 0.0f);
    }
    // Relies on vertices keeping the order of the Append calls: the red box first, the one given
    // no colour last.
    EXPECT_EQ(v.front().color, engine::math::Color::k_Red);
    EXPECT_EQ(v.back().color, engine::math::Color::k_White);
}

TEST(Mesh, FlatTrianglesByCodeFaceTheirClockwiseSide) {
    MeshBuilder builder;
    // Seen from -Z (looking along +Z), (0,0) (0,1) (1,0) run clockwise: the face looks at -Z.
    builder.AddFlatTriangle(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0));
    const auto mesh = builder.Build();
    for (const Vertex& v : mesh->Vertices())
        EXPECT_EQ(v.normal, Vector3(0, 0, -1));
}

// Scaling makes the extents (0.5, 1, 0.5). Turned 45 degrees about Y, the X extent becomes 0.5 *
// cos 45 + 0.5 * sin 45 = 0.707, the square root of 0.5, and Z the same.
TEST(Bounds, TransformedBoxIsTheBoxAroundTheTurnedCorners) {
    const Bounds unit{Vector3(0.0f), Vector3(0.5f)};
    const Bounds turned = unit.Transformed(
        engine::math::TRS(Vector3(1, 2, 3), engine::math::Euler(0, 45, 0), Vector3(1, 2, 1)));
    EXPECT_NEAR(turned.center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.center.z, 3.0f, 1e-5f);
    EXPECT_NEAR(turned.extents.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(turned.extents.y, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.extents.z, std::sqrt(0.5f), 1e-5f);
}

} // namespace

namespace engine::render {
namespace {

TEST(SharedMeshes, LowMemoryForgetsTheOnesNobodyHoldsAndTheyComeBackTheSame) {
    const MeshPtr held = SharedMeshFor(MeshShape::Box, Vector3(1.25f), 0, 0, 0, 0, 0, Shading::Flat);
    MeshPtr dropped = SharedMeshFor(MeshShape::Sphere, Vector3(1), 0.7f, 0, 0, 10, 6, Shading::Smooth);
    // Copied, since the mesh itself is about to be destroyed.
    const std::vector<Vertex> vertices = dropped->Vertices();
    const std::vector<uint32_t> indices = dropped->Indices();
    // A weak pointer can watch the sphere without holding it; a second MeshPtr would keep it from
    // being released.
    const std::weak_ptr<const Mesh> old = dropped;
    dropped.reset();

    // Earlier tests may have left meshes in the cache, so the counts are compared with each other
    // and not with fixed numbers.
    const size_t before = SharedMeshCount();
    const size_t released = ReleaseUnheldSharedMeshes();
    EXPECT_GE(released, 1u);
    EXPECT_EQ(SharedMeshCount(), before - released);
    EXPECT_TRUE(old.expired()) << "the cache let go of the sphere";
    EXPECT_EQ(SharedMeshFor(MeshShape::Box, Vector3(1.25f), 0, 0, 0, 0, 0, Shading::Flat), held)
        << "a held mesh stays the same object";

    // The same arguments must build an equal mesh anew, so contents are compared here, not
    // pointers as for the held box.
    const MeshPtr again = SharedMeshFor(MeshShape::Sphere, Vector3(1), 0.7f, 0, 0, 10, 6, Shading::Smooth);
    EXPECT_EQ(again->Indices(), indices);
    ASSERT_EQ(again->Vertices().size(), vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_EQ(again->Vertices()[i].position, vertices[i].position) << i;
        EXPECT_EQ(again->Vertices()[i].normal, vertices[i].normal) << i;
    }
}

} // namespace
} // namespace engine::render
