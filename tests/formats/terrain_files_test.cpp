// The terrain reader called directly: every sector of a grid checked, so that one faulty
// sector does not hide the next, and the checked view of a sound one.

#include "formats/terrain_files.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

/// A triangle of three points, of terrain type `type`, its vertex list `vertices`.
terrain_file_sector triangle_sector(std::uint8_t type, std::vector<std::uint16_t> vertices) {
    terrain_file_sector sector;
    sector.points = {{0x8005, 0, 0}, {7, 10, 0}, {9, 0, 10}};
    sector.polygon_codes = {0x80 | 3};
    sector.vertex_indices = std::move(vertices);
    sector.type_runs = {0, type};
    return sector;
}

struct loaded_terrain {
    byte_buffer sector_file;
    byte_buffer terrain;
    byte_buffer rgb;
    explicit loaded_terrain(const terrain_map& map)
        : sector_file(encode_sector_file(map)), terrain(encode_terrain_file(map)), rgb(encode_rgb_file(map)) {
        problem_list problems;
        EXPECT_TRUE(load_terrain_from_bytes(sector_file, terrain, rgb, problems));
        EXPECT_TRUE(problems.messages.empty());
    }
    ~loaded_terrain() { free_terrain(); }
};

/// Checks every sector of the loaded grid into `problems`; returns how many passed.
int check_every_sector(problem_list& problems) {
    int passed = 0;
    for (int row = 0; row < row_count; ++row) {
        for (int column = 0; column < row_length; ++column) {
            if (check_sector(row, column, sector_check::triangles, problems)) ++passed;
            if (should_stop(problems)) return passed;
        }
    }
    return passed;
}

TEST(TerrainReader, EveryFaultySectorIsReported) {
    terrain_map map;
    map.row_count = 1;
    map.row_length = 4;
    map.sectors = {triangle_sector(5, {0, 1, 2}), triangle_sector(5, {0, 1, 9}),
                   triangle_sector(5, {0, 1, 2}), triangle_sector(0, {0, 1, 2})};
    const loaded_terrain terrain(map);

    const std::string bad_point =
        "terrain.ffp: polygon 0 of sector row 0, column 1 uses point 9, but the sector has only 3 points";
    const std::string bad_type =
        "terrain.ffp: polygon 0 of sector row 0, column 3 has terrain type 0, which names no surface (types "
        "1 "
        "to 61 do)";
    problem_list going_on = problems_that_keep_going();
    EXPECT_EQ(check_every_sector(going_on), 2);
    EXPECT_EQ(going_on.messages, (std::vector<std::string>{bad_point, bad_type}));

    problem_list stopping;
    check_every_sector(stopping);
    EXPECT_EQ(stopping.messages, std::vector<std::string>{bad_point});
}

TEST(TerrainReader, ArraysOutsideTheFileAndSectorsOutsideTheGrid) {
    terrain_map map;
    map.row_count = 1;
    map.row_length = 1;
    map.sectors = {triangle_sector(5, {0, 1, 2})};
    byte_buffer sector_file = encode_sector_file(map);
    // The point positions of sector (0, 0) start far past the end of "terrain.ffp".
    const std::string far = test::le32({1 << 20});
    std::copy(far.begin(), far.end(), sector_file.begin() + 16 + 20);
    const byte_buffer terrain = encode_terrain_file(map);
    const byte_buffer rgb = encode_rgb_file(map);
    problem_list problems = problems_that_keep_going();
    ASSERT_TRUE(load_terrain_from_bytes(sector_file, terrain, rgb, problems));
    EXPECT_FALSE(check_sector(0, 0, sector_check::points, problems));
    EXPECT_FALSE(check_sector(1, 0, sector_check::points, problems));
    EXPECT_EQ(problems.messages,
              (std::vector<std::string>{
                  "terrain.ffp: the point positions of sector row 0, column 0 start outside the file",
                  "no sector at row 1, column 0: the map has 1 rows of 1 sectors"}));
    free_terrain();
}

TEST(TerrainReader, CheckedViewGivesPointsAndTriangles) {
    terrain_map map;
    map.row_count = 1;
    map.row_length = 1;
    map.sectors = {triangle_sector(5, {0, 1, 2})};
    const loaded_terrain terrain(map);
    problem_list problems;
    const std::optional<sector_view> sector = check_sector(0, 0, sector_check::triangles, problems);
    ASSERT_TRUE(sector);
    EXPECT_EQ(sector_name(0, 0), "000x000");
    EXPECT_EQ(sector_name(5, 1234), "005x1234");
    // The marker bit of a height word is not part of the height.
    const sector_point first = sector_point_at(*sector, 0);
    EXPECT_EQ(first.height, 5u);
    EXPECT_EQ(sector_point_at(*sector, 2).z, 10);
    EXPECT_EQ(sector_triangle_count(*sector), 1u);
}

}  // namespace
