/*
 * Checks baking, querying and storing navigation meshes. The fixture bakes the test level once,
 * and its tests put routes, samples, rays and file round trips to that shared mesh. The
 * NavMeshBake tests build their own meshes, because they vary the input, the settings or the
 * bytes. Failures are expected to come back as a null mesh with a reason, so the rejection tests
 * look for a fragment of the message as well as the null result.
 */
#include "NavFileChecksum.h"
#include "NavTestGeometry.h"
#include "TempFolder.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using engine::nav::NavBuildSettings;
using engine::nav::NavMesh;
using engine::nav::NavMeshBuilder;
using engine::nav::NavPath;
using engine::nav::PathStatus;
using engine::nav::Vector3;
using test::TempFolder;

namespace {

// Measures in the ground plane only, since mesh heights may differ from the geometry by a fraction
// of a unit; the height is compared separately where it matters.
float Flat(const Vector3& a, const Vector3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

class NavMeshQueries : public ::testing::Test {
protected:
    // The tests only query this mesh, so one bake can serve them all. release() passes ownership
    // to the static pointer, and TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        const navtest::Soup soup = navtest::TestLevel();
        std::string error;
        s_mesh = NavMeshBuilder::Build(soup.Input(), NavBuildSettings{}, &error).release();
        ASSERT_NE(s_mesh, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete s_mesh;
        s_mesh = nullptr;
    }
    static inline NavMesh* s_mesh = nullptr;
};

TEST_F(NavMeshQueries, RouteAroundTheBoxIsCompleteAndKeepsClearOfIt) {
    const Vector3 from(-20, 0, 1), to(20, 0, -1);
    const NavPath path = s_mesh->CalculatePath(from, to);
    ASSERT_EQ(path.status, PathStatus::Complete);
    // Two corners would be a direct line from start to end, so a route that bends around something
    // needs at least three.
    ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the box";
    EXPECT_LT(Flat(path.corners.front(), from), 0.05f);
    EXPECT_LT(Flat(path.corners.back(), to), 0.05f);
    for (const Vector3& c : path.corners)
        EXPECT_NEAR(c.y, 0.0f, 0.3f);
    // Every point of every leg keeps (nearly) the agent radius from the box.
    for (size_t i = 1; i < path.corners.size(); ++i)
        for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
            // Checking the corners alone would miss a leg that cuts across the box between them.
            // On a leg of 40 units, a hundredth is one sample every 0.4 units.
            const Vector3 p = glm::mix(path.corners[i - 1], path.corners[i], t);
            EXPECT_GT(navtest::DistanceToCentreBox(p), 0.3f) << "leg " << i << " at t=" << t;
        }
    // The straight distance is about 40.05, so the range accepts a short way round and rejects a
    // long one.
    EXPECT_GT(path.Length(), 40.0f);
    EXPECT_LT(path.Length(), 48.0f);
}

TEST_F(NavMeshQueries, UnreachableTargetEndsAtTheNearestReachablePoint) {
    struct Case {
        const char* what;
        Vector3 target;
        Vector3 nearest; ///< just outside the wall or the plane edge, one agent radius off
    };
    // The wall constants mark the centre line of a wall. Half the thickness reaches its face, and
    // the agent radius of 0.5 reaches the nearest point where an agent can stand.
    const float outside = navtest::k_WallHalfThickness + 0.5f;
    // Each target is closest to a different edge, so the expected end shifts with it and an
    // arbitrary reachable point would not pass. In the last row the plane ends at x = 50, less the
    // radius of 0.5.
    const Case cases[] = {
        {"inside, near the south wall", {30, 0, 22}, {30, 0, navtest::k_WallMin - outside}},
        {"inside, near the north wall", {30, 0, 38}, {30, 0, navtest::k_WallMax + outside}},
        {"inside, near the east wall", {38, 0, 30}, {navtest::k_WallMax + outside, 0, 30}},
        {"beyond the edge of the plane", {80, 0, -10}, {49.5f, 0, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NavPath path = s_mesh->CalculatePath({-30, 0, -30}, c.target);
        // A partial route still has corners and can be followed to its end, unlike an invalid one,
        // whose corners are empty.
        EXPECT_EQ(path.status, PathStatus::Partial);
        ASSERT_FALSE(path.corners.empty());
        EXPECT_LT(Flat(path.corners.back(), c.nearest), 0.5f)
            << "ends at " << path.corners.back().x << ", " << path.corners.back().z;
    }
}

TEST_F(NavMeshQueries, StartOffTheMeshHasNoRoute) {
    // The three starts fail for different reasons: too far to the side, on ground that the box
    // blocks, and too high above walkable ground.
    const Vector3 starts[] = {{200, 0, 200}, {0, 0, 0} /* inside the box */, {-20, 30, -20} /* high above */};
    for (const Vector3& start : starts) {
        const NavPath path = s_mesh->CalculatePath(start, {-20, 0, -20});
        EXPECT_EQ(path.status, PathStatus::Invalid) << start.x << ", " << start.y << ", " << start.z;
        EXPECT_TRUE(path.corners.empty());
        // Written into a path that held a route, none of the old route stays.
        NavPath reused = s_mesh->CalculatePath({-20, 0, 1}, {20, 0, -1});
        ASSERT_FALSE(reused.corners.empty());
        // This overload fills a path supplied by the caller, so it has to clear the corners even
        // when it fails, or a caller that ignores the status would follow the old route.
        s_mesh->CalculatePath(start, {-20, 0, -20}, engine::nav::k_AllAreas, reused);
        EXPECT_EQ(reused.status, PathStatus::Invalid);
        EXPECT_TRUE(reused.corners.empty());
    }
}

TEST_F(NavMeshQueries, SamplePositionFindsTheNearestPointWithinReach) {
    auto above = s_mesh->SamplePosition({-10, 1.5f, 10}, 2.0f);
    ASSERT_TRUE(above);
    EXPECT_LT(Flat(above->position, {-10, 0, 10}), 0.01f);
    EXPECT_NEAR(above->position.y, 0.0f, 0.3f);
    // The reported distance includes height: the point hovers 1.5 above the ground and matches it
    // in x and z, with 0.3 allowed for the height of the mesh.
    EXPECT_NEAR(above->distance, 1.5f, 0.3f);
    EXPECT_EQ(above->area, 0);

    // The box's centre is 5.5 units from the nearest walkable ground.
    EXPECT_FALSE(s_mesh->SamplePosition({0, 0, 0}, 4.0f));
    // A reach of 4 is less than the 5.5 needed and finds nothing; 7 is enough. The radius limits
    // the search and does not alter the distance that is returned.
    auto inBox = s_mesh->SamplePosition({0, 0, 0}, 7.0f);
    ASSERT_TRUE(inBox);
    EXPECT_NEAR(inBox->distance, 5.5f, 0.4f);
}

TEST_F(NavMeshQueries, RaycastStopsAtTheBoxEdge) {
    const auto blocked = s_mesh->Raycast({-20, 0, 0}, {20, 0, 0});
    EXPECT_TRUE(blocked.hit);
    // The ray stops at the edge of the mesh, 5.5 units from the box's centre, after 20 - 5.5 =
    // 14.5 units. The normal points back towards the start.
    EXPECT_NEAR(blocked.position.x, -5.5f, 0.4f);
    EXPECT_NEAR(blocked.normal.x, -1.0f, 0.05f);
    EXPECT_NEAR(blocked.distance, 14.5f, 0.4f);

    const auto clear = s_mesh->Raycast({-20, 0, -20}, {10, 0, -20});
    EXPECT_FALSE(clear.hit);
    // An unobstructed ray reports its own end point as the position.
    EXPECT_LT(Flat(clear.position, {10, 0, -20}), 0.01f);
}

TEST_F(NavMeshQueries, SaveAndLoadGiveTheSameMeshAndQueries) {
    TempFolder folder;
    const auto file = folder.Path() / "island.nav";
    std::string error;
    ASSERT_TRUE(s_mesh->Save(file, &error)) << error;
    const auto loaded = NavMesh::Load(file);
    ASSERT_NE(loaded, nullptr);
    // Comparing the serialized bytes covers the whole mesh, and the queries below confirm that the
    // loaded copy also works the same.
    EXPECT_EQ(loaded->ToBytes(), s_mesh->ToBytes());
    EXPECT_EQ(loaded->Info().polygonCount, s_mesh->Info().polygonCount);
    EXPECT_FLOAT_EQ(loaded->Info().agentRadius, 0.5f);

    // The routes cover a detour around the box, a partial route towards the walled area and a long
    // diagonal.
    const std::pair<Vector3, Vector3> routes[] = {
        {{-20, 0, 1}, {20, 0, -1}}, {{-30, 0, -30}, {30, 0, 22}}, {{-45, 0, 45}, {45, 0, -45}}};
    for (const auto& [from, to] : routes) {
        const NavPath a = s_mesh->CalculatePath(from, to);
        const NavPath b = loaded->CalculatePath(from, to);
        EXPECT_EQ(a.status, b.status);
        // This has to be an assertion, because the loop below indexes both corner lists with the
        // same counter.
        ASSERT_EQ(a.corners.size(), b.corners.size());
        for (size_t i = 0; i < a.corners.size(); ++i)
            EXPECT_EQ(a.corners[i], b.corners[i]);
    }
    EXPECT_EQ(loaded->SamplePosition({3, 2, 7}, 3)->position, s_mesh->SamplePosition({3, 2, 7}, 3)->position);
}

TEST_F(NavMeshQueries, BadFilesAreRejectedWithOneErrorLine) {
    const std::string good = s_mesh->ToBytes();
    // Flips a single bit in a copy and keeps the length, so for the tile data neither the magic
    // nor the size checks notice, and the checksum has to.
    const auto flipped = [&](size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        return bytes;
    };
    std::string otherVersion = good;
    // The version follows the four bytes of magic, so this overwrites its lowest byte.
    otherVersion[4] = 9;
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The reasons also fix the order of the checks. Empty and foreign data are reported for their
    // magic, not for being too short, and a changed version or extra bytes are named as such
    // instead of as a checksum error.
    const Case cases[] = {
        {"empty", "", "wrong magic"},
        {"foreign", "{\"scene\": \"Island\"}\n", "wrong magic"},
        {"cut inside the header", good.substr(0, 40), "truncated"},
        {"cut after the header", good.substr(0, 90), "truncated"},
        {"cut one byte short", good.substr(0, good.size() - 1), "truncated"},
        {"trailing bytes", good + "xyz", "after the end"},
        {"another version", otherVersion, "version 9"},
        {"damaged tile", flipped(good.size() / 2), "checksum"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = folder.Path() / "bad.nav";
        ASSERT_TRUE(engine::io::WriteFileAtomic(file, c.bytes));
        engine::io::SetLogToStderr(false);
        // A new capture in each round starts from zero, so the count below belongs to this file
        // alone.
        engine::io::LogCapture log;
        EXPECT_EQ(NavMesh::Load(file), nullptr);
        engine::io::SetLogToStderr(true);
        // An assertion is needed here, since the next lines read the first log entry.
        ASSERT_EQ(log.Count(engine::io::LogLevel::Error), 1u);
        // The message must name the file as well as the reason, so that one line in the log is
        // enough to find the bad file.
        EXPECT_NE(log.Lines()[0].text.find("bad.nav"), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(c.reason), std::string::npos) << log.Lines()[0].text;
    }

    engine::io::SetLogToStderr(false);
    engine::io::LogCapture log;
    EXPECT_EQ(NavMesh::Load(folder.Path() / "missing.nav"), nullptr);
    engine::io::SetLogToStderr(true);
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u);
}

TEST(NavMeshBake, TileDataThatContradictsItselfIsRejectedDespiteAGoodChecksum) {
    // Detour trusts the counts in a tile's header; a file whose checksum matches bad tile data
    // (written by a broken tool, say) must still never reach it.
    const navtest::Soup soup = navtest::TestLevel();
    auto mesh = NavMeshBuilder::Build(soup.Input(), NavBuildSettings{});
    ASSERT_NE(mesh, nullptr);
    const std::string good = mesh->ToBytes();
    // The first tile's u32 size follows the header, then Detour's tile header, whose ints are
    // magic, version, x, y, layer, user id, polygon count, vertex count, ...
    const size_t tileHeader = engine::nav::k_NavFileHeaderBytes + 4;
    struct Case {
        const char* what;
        size_t intIndex;
        int32_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"more polygons than stored", 6, 5000, "polygons"},
        {"more vertices than stored", 7, 100000, "does not match"},
        {"no links", 8, 0, "links"},
        {"foreign tile magic", 0, 0x12345678, "magic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        // Field 6, for example, starts 24 bytes into the tile header. Copying bytes avoids writing
        // an int32_t through a pointer that may not be aligned.
        std::memcpy(bytes.data() + tileHeader + c.intIndex * 4, &c.value, 4);
        // The checksum covers everything after the file header. It is computed again and stored
        // over the old one, because otherwise the load would stop at the checksum and never reach
        // the tile checks under test.
        const uint64_t checksum =
            engine::nav::NavFileChecksum(std::string_view(bytes).substr(engine::nav::k_NavFileHeaderBytes));
        std::memcpy(bytes.data() + engine::nav::k_NavFileChecksumOffset, &checksum, 8);
        std::string error;
        EXPECT_EQ(NavMesh::FromBytes(bytes, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(NavMeshBake, TheResultDoesNotDependOnTheThreadCount) {
    const navtest::Soup soup = navtest::TestLevel();
    NavBuildSettings one;
    one.threads = 1;
    // Small tiles split the level into 7 x 7 = 49 pieces, enough work for six threads to finish in
    // varying order.
    one.tileSize = 48;
    // Copying the first settings leaves the thread count as the only difference between the two
    // bakes.
    NavBuildSettings many = one;
    many.threads = 6;
    engine::nav::NavBuildReport report;
    auto a = NavMeshBuilder::Build(soup.Input(), one, nullptr, &report);
    auto b = NavMeshBuilder::Build(soup.Input(), many);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(report.tilesX, 7);
    EXPECT_EQ(report.tilesZ, 7);
    // Equal bytes require the tiles to be stored in a fixed order, not in the order in which the
    // threads complete them.
    EXPECT_EQ(a->ToBytes(), b->ToBytes());
    // Small tiles still join up: a route across many of them is as good as on big tiles.
    EXPECT_EQ(a->CalculatePath({-45, 0, -45}, {45, 0, 45}).status, PathStatus::Complete);
}

TEST(NavMeshBake, AreasSetPolygonFlagsThatMasksSelect) {
    navtest::Soup soup;
    soup.AddGround(-10, -10, 10, 10, 0, 20, /*area*/ 3);
    auto mesh = NavMeshBuilder::Build(soup.Input(), NavBuildSettings{});
    ASSERT_NE(mesh, nullptr);
    // Area n is selected by bit n of the mask: 1u << 3 admits this ground, while 1u << 0 on the
    // next line excludes it. With no permitted polygon under the start, the result is Invalid, not
    // Partial.
    EXPECT_EQ(mesh->CalculatePath({-5, 0, -5}, {5, 0, 5}, 1u << 3).status, PathStatus::Complete);
    EXPECT_EQ(mesh->CalculatePath({-5, 0, -5}, {5, 0, 5}, 1u << 0).status, PathStatus::Invalid);
    EXPECT_EQ(mesh->SamplePosition({0, 0, 0}, 1)->area, 3);
}

TEST(NavMeshBake, BadInputIsRefusedWithAReason) {
    navtest::Soup ground;
    ground.AddGround(-10, -10, 10, 10, 0, 20);
    navtest::Soup flipped = ground;
    // Swapping two corners of each triangle turns its face downwards, which leaves no ground to
    // walk on although each index is still valid.
    for (size_t i = 0; i < flipped.indices.size(); i += 3)
        std::swap(flipped.indices[i + 1], flipped.indices[i + 2]);
    navtest::Soup outOfRange = ground;
    // Index 4 belongs to the second triangle, so the check has to go beyond the first one to find
    // it.
    outOfRange.indices[4] = 99;
    navtest::Soup badArea = ground;
    // Areas are chosen by the bits of a mask, and a 32-bit mask has no bit 40.
    badArea.areas[1] = 40;
    navtest::Soup fewAreas = ground;
    fewAreas.areas.pop_back();
    NavBuildSettings steep;
    steep.agentMaxSlope = 95;

    struct Case {
        const char* what;
        // Held by reference to avoid copying the soups. The temporary in the "empty" row stays
        // alive as long as the array, because brace initialization of an aggregate extends its
        // lifetime.
        const navtest::Soup& soup;
        NavBuildSettings settings;
        const char* reason;
    };
    const Case cases[] = {
        {"flipped winding", flipped, {}, "winding"},
        {"index out of range", outOfRange, {}, "uses vertex 99"},
        {"unknown area", badArea, {}, "area 40"},
        {"areas do not match triangles", fewAreas, {}, "areas for"},
        {"empty", navtest::Soup{}, {}, "no triangles"},
        {"impossible slope", ground, steep, "slope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(NavMeshBuilder::Build(c.soup.Input(), c.settings, &error), nullptr);
        // The fragments include the offending value where there is one, such as "uses vertex 99",
        // so a general message would not pass.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
