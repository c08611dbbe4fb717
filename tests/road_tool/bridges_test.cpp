// Bridges: the bridge file reader, the box test and the cut of roads at bridges.

#include "bridges.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/bridge_file.hpp"
#include "road_table.hpp"
#include "test_support.hpp"

namespace {

using point_list = std::vector<std::pair<double, double>>;

// One bridge as the tests give it: x and z of each end, with no height.
struct bridge_ends {
    float x1, z1, x2, z2;
};

// Loads the roads and bridges. Each road in the table gets attribute_1 equal to its index plus
// one, so a test can tell which attribute word a piece carries. Every bridge end gets y = 0.
// bridge_count follows the number of ends.
void set_table(const std::vector<point_list>& table, const std::vector<bridge_ends>& ends) {
    test::set_roads(table);
    for (std::size_t i = 0; i < table.size(); ++i) roads[i].attribute_1 = static_cast<std::int32_t>(i) + 1;
    bridge_count = static_cast<std::int32_t>(ends.size());
    for (std::size_t k = 0; k < ends.size(); ++k) {
        bridges[k].end1 = {ends[k].x1, 0, ends[k].z1};
        bridges[k].end2 = {ends[k].x2, 0, ends[k].z2};
    }
}

// Reads the global road table back as point lists for comparison with the expected pieces. For
// each road it also checks that section_count is point_count - 1, which is -1 for a road of no
// points.
std::vector<point_list> road_table() {
    std::vector<point_list> table;
    for (std::int32_t i = 0; i < road_count; ++i) {
        EXPECT_EQ(roads[i].section_count, roads[i].point_count - 1);
        point_list points;
        for (std::int32_t j = 0; j < roads[i].point_count; ++j) {
            points.push_back({roads[i].points[j].x, roads[i].points[j].z});
        }
        table.push_back(points);
    }
    return table;
}

/// Splits and returns the console listing.
std::string split() {
    ::testing::internal::CaptureStdout();
    // The split prints its listing, so stdout is captured to keep it out of the test output and to
    // let ListingAndAttributes compare it.
    split_roads_at_bridges();
    return ::testing::internal::GetCapturedStdout();
}

// a and c are opposite corners of the box and b is the point tested. Bounds count as inside, only
// x and z are compared, and a box of zero height holds only points on its own z.
TEST(PointInBox, BoundsIncluded) {
    struct {
        bridge_end a, b, c;
        int inside;
    } cases[] = {
        {{0, 0, 0}, {5, 0, 5}, {10, 0, 10}, 1},
        {{10, 0, 10}, {5, 0, 5}, {0, 0, 0}, 1},   // corners in either order
        {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, 1},  // on a corner
        {{0, 0, 0}, {10.001f, 0, 5}, {10, 0, 10}, 0},
        {{0, 0, 0}, {5, 0, -0.001f}, {10, 0, 10}, 0},
        {{0, 0, 3}, {5, 0, 3}, {10, 0, 3}, 1},  // a box of no height holds only its own z
        {{0, 0, 3}, {5, 0, 3.0000002f}, {10, 0, 3}, 0},
        {{0, 0, 0}, {1, 99, 1}, {2, 0, 2}, 1},  // y plays no part
    };
    // Printing b's x and z tells which case failed.
    for (const auto& c : cases) EXPECT_EQ(point_in_box(c.a, c.b, c.c), c.inside) << c.b.x << ", " << c.b.z;
}

// Each case gives the roads, the bridges and the roads expected after the split. In "one cut", the
// bridge from 12 to 18 lies in section 10 to 20. The road stops at end1 (12, 0), and a new road
// starts at end2 (18, 0) and runs on to the old end (20, 0).
TEST(SplitRoads, Cuts) {
    struct {
        const char* name;
        std::vector<point_list> roads;
        std::vector<bridge_ends> bridges;
        std::vector<point_list> pieces;
    } cases[] = {
        {"one cut",
         {{{0, 0}, {10, 0}, {20, 0}}},
         {{12, 0, 18, 0}},
         {{{0, 0}, {10, 0}, {12, 0}}, {{18, 0}, {20, 0}}}},
        {"end1 at an inner point cuts twice",
         {{{0, 0}, {10, 0}, {20, 0}}},
         {{10, 0, 18, 0}},
         {{{0, 0}, {10, 0}}, {{18, 0}, {10, 0}, {10, 0}}, {{18, 0}, {20, 0}}}},
        {"two bridges in one section",
         {{{0, 0}, {100, 0}}},
         {{20, 0, 30, 0}, {60, 0, 70, 0}},
         {{{0, 0}, {20, 0}}, {{30, 0}, {60, 0}}, {{70, 0}, {100, 0}}}},
        {"end1 in no box, end2 on another road",
         {{{0, 0}, {10, 0}}, {{0, 50}, {10, 50}}},
         {{5, 1, 5, 50}},
         {{{0, 0}, {10, 0}}, {{0, 50}, {10, 50}}}},
        {"the box of a diagonal section is coarse",
         {{{0, 0}, {10, 10}}},
         {{9, 1, 0, 0}},
         {{{0, 0}, {9, 1}}, {{0, 0}, {10, 10}}}},
        {"roads of one and of no point",
         {{{5, 5}}, {}, {{0, 0}, {10, 0}}},
         {{5, 5, 7, 7}, {5, 0, 6, 0}},
         {{{5, 5}}, {}, {{0, 0}, {5, 0}}, {{6, 0}, {10, 0}}}},
        {"no bridge", {{{1, 2}, {3, 4}}, {}}, {}, {{{1, 2}, {3, 4}}, {}}},
        {"no road", {}, {{1, 1, 2, 2}}, {}},
    };
    // set_table reloads both tables, so no case sees another's roads or bridges.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_table(c.roads, c.bridges);
        split();
        EXPECT_EQ(road_table(), c.pieces);
    }
}

TEST(SplitRoads, ListingAndAttributes) {
    // end2 is off the road at z 0.5, and the second piece starts at (18, 0.5): a piece starts at
    // the bridge end itself, not at a point on the road.
    set_table({{{0, 0}, {10, 0}, {20, 0}}}, {{12, 0, 18, 0.5f}});

    // The listing gives the original count, every road, every bridge, the roads after the split
    // and then the new count. Coordinates are printed with six decimals.
    EXPECT_EQ(split(),
              "Original road count = 1\n"
              "Road 0\n\n0  0.000000  0.000000\n1  10.000000  0.000000\n2  20.000000  0.000000\n\n"
              "Bridge 0\n\nend1 = 12.000000  0.000000\nend2 = 18.000000  0.500000\n\n"
              "Road 0\n\n0  0.000000  0.000000\n1  10.000000  0.000000\n2  12.000000  0.000000\n\n"
              "Road 1\n\n0  18.000000  0.500000\n1  20.000000  0.000000\n\n"
              "The new road count is 2\n");
    // Pieces keep the attribute words of the slots they land in.
    EXPECT_EQ(roads[0].attribute_1, 1);
    // set_table numbered only slot 0 of this one-road table, so the piece in slot 1 reads 0.
    EXPECT_EQ(roads[1].attribute_1, 0);
}

// Each record gives x, y and z of end1, then x, y and z of end2, then four spare words.
TEST(BridgeFile, DecodesEndsAndDropsTheRest) {
    // The table is cleared first so that leftover bridges cannot pass for decoded ones.
    test::clear_road_table();
    bridges[2].end1.x = 99;  // beyond the count: left alone
    decode_bridge_file(encode_bridge_file(
        {{1.5f, 7, -2.25f, 3, 8, 4, {1, 2, 3, 4}}, {-1e6f, 0, 1e-3f, 0, 0, 0, {0xFFFFFFFF, 0, 0, 0}}}));

    ASSERT_EQ(bridge_count, 2);
    EXPECT_EQ(bridges[0].end1.x, 1.5f);
    // The file holds 7 here, but y is read as 0.
    EXPECT_EQ(bridges[0].end1.y, 0.0f);
    EXPECT_EQ(bridges[0].end1.z, -2.25f);
    EXPECT_EQ(bridges[0].end2.x, 3.0f);
    EXPECT_EQ(bridges[0].end2.z, 4.0f);
    EXPECT_EQ(bridges[1].end1.x, -1e6f);
    EXPECT_EQ(bridges[1].end1.z, 1e-3f);
    // The spare words 1 to 4 from the file are not kept.
    EXPECT_EQ(bridges[0].spare[0], 0);
    // Slot 2 lies beyond the decoded count of 2 and keeps its 99, so decoding writes only the
    // slots it counts.
    EXPECT_EQ(bridges[2].end1.x, 99.0f);
}

}  // namespace
