/*
 * Checks the exact text format_road_log builds from whatever road table set_roads installs: a road
 * count line, then for each road a heading and one line per point with x and z to six decimals. An
 * empty table gives only the count, and a road with no points still gets its heading.
 */
#include "road_log.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "road_table.hpp"
#include "test_support.hpp"

namespace {

using test::set_roads;

TEST(RoadLog, Text) {
    struct {
        const char* name;
        std::vector<test::road_points> roads;
        const char* expected;
    } cases[] = {
        {"two points",
         {{{1.5, 2.25}, {3, 4}}},
         "1 roads\n\nroad 0 has 2 points\n\n  1.500000   2.250000 \n  3.000000   4.000000 \n\n"},
        {"x goes through a float, z does not",
         {{{100.01, 100.01}}},
         "1 roads\n\nroad 0 has 1 points\n\n  100.010002   100.010000 \n\n"},
        {"negative", {{{-2.5, -0.25}}}, "1 roads\n\nroad 0 has 1 points\n\n  -2.500000   -0.250000 \n\n"},
        {"empty table", {}, "0 roads\n\n"},
        {"road without points",
         {{}, {{0, 0}}},
         "2 roads\n\nroad 0 has 0 points\n\n\nroad 1 has 1 points\n\n  0.000000   0.000000 \n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_roads(c.roads);
        // The float case shows the two coordinates take different paths: 100.01 prints as
        // 100.010002 for x but 100.010000 for z.
        EXPECT_EQ(format_road_log(), c.expected);
    }
}

}  // namespace
