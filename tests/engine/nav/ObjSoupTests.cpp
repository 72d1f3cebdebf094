/*
 * Feeds short texts to navbake::ReadObjSoup and compares the vertices, triangle indices and areas
 * it fills in, or the exact error message when a text must be refused.
 */
#include "ObjSoup.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjSoup, ReadsVerticesFacesAndAreas) {
    const char* text = "# ground\r\n"
                       "o Ground\n"
                       "v 0 0 0\nv 0 0 1\nv 1 0 1\nv 1 0.5 0\n"
                       "vn 0 1 0\n"
                       "f 1/1/1 2//1 3 4\n" // a quad: two triangles
                       "area none\n"
                       "f -1 -2 -3\n" // counted back from the last vertex
                       "area 7\n"
                       "f 1 2 3   # trailing comment\n";
    navbake::ObjSoup soup;
    std::string error;
    ASSERT_TRUE(navbake::ReadObjSoup(text, soup, error)) << error;
    ASSERT_EQ(soup.vertices.size(), 4u);
    EXPECT_EQ(soup.vertices[3], glm::vec3(1, 0.5f, 0));
    // File numbers start at 1 and indices at 0. The quad 1 2 3 4 fans out from its first corner
    // into 0 1 2 and 0 2 3. With four vertices read, -1 is index 3, so -1 -2 -3 becomes 3 2 1.
    EXPECT_EQ(soup.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 3, 2, 1, 0, 1, 2}));
    // There is one area per triangle, so the quad adds two zeros. An area statement applies to the
    // faces that follow it.
    EXPECT_EQ(soup.areas, (std::vector<uint8_t>{0, 0, navbake::k_NotWalkable, 7}));
}

TEST(ObjSoup, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"v 0 0\n", "line 1: a vertex needs x, y and z"},
        {"v 0 nan 0\n", "line 1: a vertex coordinate is not a finite number"},
        {"v 0 0 0x\n", "line 1: a vertex coordinate is not a finite number"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs at least three corners"},
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "line 3: vertex 3 does not exist (2 so far)"},
        {"v 0 0 0\nv 1 0 0\nv 1 0 1\nf 1 2 0\n", "line 4: '0' is not a vertex number"},
        {"v 0 0 0\nv 1 0 0\nv 1 0 1\nf 1 2 -4\n", "line 4: vertex -4 does not exist (3 so far)"},
        {"area 16\n", "line 1: area must be 0..15 or none"},
        {"\n\nbogus 1 2\n", "line 3: unknown statement 'bogus'"},
    };
    for (const Case& c : cases) {
        navbake::ObjSoup soup;
        std::string error;
        EXPECT_FALSE(navbake::ReadObjSoup(c.text, soup, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
