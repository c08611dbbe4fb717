// The readers of the road tool's files called directly: "Grand.ROAD", "bridge.dat", the
// screenshot marker files and "map.LCOV". For each, a table of faulty files with the problem
// the reader reports first (the message the programs print when they refuse the file), and
// files with two independent faults, of which a list that keeps going hears both.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/bridge_file.hpp"
#include "formats/land_cover_outline.hpp"
#include "formats/marker_file.hpp"
#include "formats/road_file.hpp"
#include "land_cover_outline.hpp"
#include "road_table.hpp"
#include "section_quads.hpp"
#include "test_support.hpp"

namespace {

using namespace std::string_literals;
using test::le32;

// Copies each character of the text into a byte_buffer, so files built from le32 words or from
// strings with embedded NUL bytes keep their full length.
byte_buffer bytes_of(const std::string& text) { return byte_buffer(text.begin(), text.end()); }

// One faulty file and the messages each kind of list should hold after reading it; first and all
// differ only where the reader can go on past its first fault and find another.
struct fault_case {
    const char* name;
    std::string file;
    std::vector<std::string> first;  // what a list that stops hears
    std::vector<std::string> all;    // what a list that keeps going hears
};

// Reads each case twice: once into a default-constructed problem_list, which the cases expect to
// stop after its first problem, and once into problems_that_keep_going(). Each list's messages are
// compared with the case.
template <typename read_function>
void check_faults(const std::vector<fault_case>& cases, read_function read) {
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.name);
        problem_list stopping;
        read(bytes_of(c.file), stopping);
        EXPECT_EQ(stopping.messages, c.first);
        problem_list going_on = problems_that_keep_going();
        read(bytes_of(c.file), going_on);
        EXPECT_EQ(going_on.messages, c.all);
    }
}

// ---------------------------------------------------------------------------------------
// "Grand.ROAD"

std::int32_t read_roads(const byte_buffer& bytes, problem_list& problems,
                        std::vector<road_file_road>* visited = nullptr) {
    // Wraps read_road_file with a visitor that ignores the road number and copies each road handed
    // over when visited is given. It returns what read_road_file returns, which is the road count
    // for a sound file.
    return read_road_file(bytes, problems, [&](std::int32_t, const road_file_road& road) {
        if (visited != nullptr) visited->push_back(road);
    });
}

TEST(RoadFileReader, HandsOverEveryRoadOfASoundFile) {
    problem_list problems;
    std::vector<road_file_road> visited;
    const std::int32_t count =
        read_roads(bytes_of(le32({2, 7, -8, 2, -250, 1234, 100001, -1, 1, 2, 0})), problems, &visited);
    EXPECT_TRUE(problems.messages.empty());
    ASSERT_EQ(count, 2);
    ASSERT_EQ(visited.size(), 2u);
    EXPECT_EQ(visited[0].attribute_1, 7);
    EXPECT_EQ(visited[0].attribute_2, -8);
    ASSERT_EQ(visited[0].point_count, 2);
    EXPECT_EQ(visited[0].points[1].x, 100001);
    EXPECT_EQ(visited[0].points[1].z, -1);
    EXPECT_EQ(visited[1].point_count, 0);
}

TEST(RoadFileReader, ProblemsOfFaultyFiles) {
    // A road header of two attributes and a point count of 513, then 513 zeroed points of 8 bytes
    // each. That is one point past the 512 a road holds. longer_road is the same with 600.
    std::string long_road = le32({0, 0, 513}) + std::string(513 * 8, '\0');
    std::string longer_road = le32({0, 0, 600}) + std::string(600 * 8, '\0');
    // In "more roads than the table holds" the list that keeps going reads on past the limit and
    // then finds no road 0. In "two roads too long" the sound one-point road 1 sits between the
    // faulty ones.
    const std::vector<fault_case> cases{
        {"empty",
         "",
         {"Grand.ROAD: file ends before the road count"},
         {"Grand.ROAD: file ends before the road count"}},
        {"negative count",
         le32({-1}),
         {"Grand.ROAD: road count -1 is negative"},
         {"Grand.ROAD: road count -1 is negative"}},
        {"more roads than the table holds",
         le32({257}),
         {"Grand.ROAD: 257 roads, more than the 256 the road table holds"},
         {"Grand.ROAD: 257 roads, more than the 256 the road table holds",
          "Grand.ROAD: file ends inside road 0"}},
        {"cut in a road header",
         le32({1, 5}),
         {"Grand.ROAD: file ends inside road 0"},
         {"Grand.ROAD: file ends inside road 0"}},
        {"negative point count",
         le32({1, 0, 0, -2}),
         {"Grand.ROAD: road 0 has a negative point count (-2)"},
         {"Grand.ROAD: road 0 has a negative point count (-2)"}},
        {"cut in the points",
         le32({1, 0, 0, 2, 1, 2}),
         {"Grand.ROAD: file ends inside road 0"},
         {"Grand.ROAD: file ends inside road 0"}},
        {"two roads too long",
         le32({3}) + long_road + le32({0, 0, 1, 5, 5}) + longer_road,
         {"Grand.ROAD: road 0 has 513 points, more than the 512 a road holds"},
         {"Grand.ROAD: road 0 has 513 points, more than the 512 a road holds",
          "Grand.ROAD: road 2 has 600 points, more than the 512 a road holds"}},
    };
    // The returned count is dropped and no visited list is passed; only the problems are checked
    // here.
    check_faults(cases,
                 [](const byte_buffer& bytes, problem_list& problems) { read_roads(bytes, problems); });
}

// Even a list that keeps going is handed no road once a problem is reported. The sound road after
// the faulty one is not handed over either.
TEST(RoadFileReader, NoRoadIsHandedOverAfterAProblem) {
    problem_list problems = problems_that_keep_going();
    std::vector<road_file_road> visited;
    // Count 2; road 0 has 513 points, one too many; road 1 has a single point (5, 5).
    read_roads(bytes_of(le32({2, 0, 0, 513}) + std::string(513 * 8, '\0') + le32({0, 0, 1, 5, 5})), problems,
               &visited);
    EXPECT_EQ(problems.messages.size(), 1u);
    EXPECT_TRUE(visited.empty());
}

// ---------------------------------------------------------------------------------------
// "bridge.dat"

TEST(BridgeFileReader, ProblemsOfFaultyFiles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Three bridges: bridge 0 has a NaN as end1_x, bridge 2 an infinite end2_z, and bridge 1
    // between them is sound.
    const byte_buffer two_bad =
        encode_bridge_file({{nan, 0, 0, 1, 0, 1, {}}, {1, 2, 3, 4, 5, 6, {}}, {1, 0, 1, 1, 0, infinity, {}}});
    const std::vector<fault_case> cases{
        {"empty",
         "",
         {"bridge.dat: file ends before the bridge count"},
         {"bridge.dat: file ends before the bridge count"}},
        {"negative count",
         le32({-3}),
         {"bridge.dat: bridge count -3 is negative"},
         {"bridge.dat: bridge count -3 is negative"}},
        {"more bridges than the table holds",
         le32({257}),
         {"bridge.dat: 257 bridges, more than the 256 the bridge table holds"},
         {"bridge.dat: 257 bridges, more than the 256 the bridge table holds",
          "bridge.dat: file ends inside bridge 0"}},
        {"cut in the second bridge",
         le32({2}) + std::string(40 + 12, '\0'),
         {"bridge.dat: file ends inside bridge 1"},
         {"bridge.dat: file ends inside bridge 1"}},
        {"two ends that are not numbers",
         std::string(two_bad.begin(), two_bad.end()),
         {"bridge.dat: bridge 0 has an end that is not a finite number"},
         {"bridge.dat: bridge 0 has an end that is not a finite number",
          "bridge.dat: bridge 2 has an end that is not a finite number"}},
    };
    // The visitor discards every bridge; only the reported problems matter to this table.
    check_faults(cases, [](const byte_buffer& bytes, problem_list& problems) {
        read_bridge_file(bytes, problems, [](std::int32_t, const bridge_file_entry&) {});
    });
}

// The one bridge must come back field for field as encoded, the trailing words included.
TEST(BridgeFileReader, HandsOverEveryBridgeAsStored) {
    const byte_buffer bytes = encode_bridge_file({{1.5f, 2, 3, 4, 5, 6.25f, {7, 8, 9, 10}}});
    problem_list problems;
    std::vector<bridge_file_entry> visited;
    EXPECT_EQ(read_bridge_file(bytes, problems,
                               [&](std::int32_t, const bridge_file_entry& b) { visited.push_back(b); }),
              1);
    EXPECT_TRUE(problems.messages.empty());
    ASSERT_EQ(visited.size(), 1u);
    EXPECT_EQ(visited[0].end1_x, 1.5f);
    EXPECT_EQ(visited[0].end2_z, 6.25f);
    EXPECT_EQ(visited[0].trailing[3], 10u);
}

// ---------------------------------------------------------------------------------------
// Screenshot marker files

TEST(MarkerFileReader, ValuesAndProblems) {
    // marker holds the expected position, or nullopt where the reader refuses the file; first and
    // all are the messages for a list that stops and one that keeps going.
    struct marker_case {
        const char* name;
        std::vector<std::string> lines;
        std::optional<marker_position> marker;
        std::vector<std::string> first;
        std::vector<std::string> all;
    };
    const std::string x_fault = "IMAGE000.TXT: the x value is not a number the road file can store";
    const std::string z_fault = "IMAGE000.TXT: the z value is not a number the road file can store";
    // The x value is on the first line and z on the third. Values are cut toward zero: 12.9 gives
    // 12 and -7.5 gives -7. Text with no number, and an empty line, read as 0. With both values
    // bad, only the list that keeps going hears of z.
    const std::vector<marker_case> cases{
        {"whole metres, truncated", {"12.9", "0", "-7.5", "0", "0"}, marker_position{12, -7}, {}, {}},
        {"no number reads as 0", {"abc", "0", "", "0", "0"}, marker_position{0, 0}, {}, {}},
        {"x too large", {"99999999", "0", "5", "0", "0"}, std::nullopt, {x_fault}, {x_fault}},
        {"both not numbers", {"nan", "0", "inf", "0", "0"}, std::nullopt, {x_fault}, {x_fault, z_fault}},
    };
    // One directory serves every case; the file is rewritten for each case with CRLF line endings.
    test::temp_dir dir;
    const std::string path = (dir.path / "IMAGE000.TXT").string();
    for (const marker_case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(dir.path / "IMAGE000.TXT", test::marker_file_text(c.lines, "\r\n"));
        for (const bool keep_going : {false, true}) {
            text_stream stream;
            // The stream is opened afresh for each keep_going value, since a read consumes it.
            ASSERT_TRUE(open_text_stream(path.c_str(), stream, marker_file_max_bytes));
            problem_list problems;
            // Set after default construction; the default list is the one that stops.
            problems.keep_going = keep_going;
            const std::optional<marker_position> marker = read_marker_file(stream, "IMAGE000.TXT", problems);
            EXPECT_EQ(problems.messages, keep_going ? c.all : c.first);
            ASSERT_EQ(marker.has_value(), c.marker.has_value());
            if (marker) {
                EXPECT_EQ(marker->x, c.marker->x);
                EXPECT_EQ(marker->z, c.marker->z);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// "map.LCOV"

TEST(LandCoverOutlineReader, ProblemsOfFaultyFiles) {
    // The four bytes that follow the code in every outline record, as ReadsTheWorkedExample
    // checks.
    const std::string header = "\x80\x40\0\0"s;
    // Each record is a code word, the four header bytes, a vertex count, and then two int32 words
    // per vertex. "too short for the count" holds one whole 12-byte record for a count of 2, and
    // it is refused before any outline is read. "cut in a record's vertices" claims 2 vertices but
    // gives only (1, 2).
    const std::vector<fault_case> cases{
        {"empty",
         "",
         {"map.LCOV: file ends before the road count"},
         {"map.LCOV: file ends before the road count"}},
        {"negative count",
         le32({-1}),
         {"map.LCOV: road count -1 is negative"},
         {"map.LCOV: road count -1 is negative"}},
        {"too short for the count",
         le32({2, 10}) + header + le32({0}),
         {"map.LCOV: file too short for 2 outlines"},
         {"map.LCOV: file too short for 2 outlines"}},
        {"cut in a record's vertices",
         le32({1, 10}) + header + le32({2, 1, 2}),
         {"map.LCOV: file ends inside outline 0"},
         {"map.LCOV: file ends inside outline 0"}},
        {"negative vertex count",
         le32({1, 10}) + header + le32({-4}),
         {"map.LCOV: outline 0 has a negative vertex count (-4)"},
         {"map.LCOV: outline 0 has a negative vertex count (-4)"}},
    };
    check_faults(cases, [](const byte_buffer& bytes, problem_list& problems) {
        read_land_cover_outline(bytes, problems);
    });
}

TEST(LandCoverOutlineReader, ReadsTheWorkedExample) {
    // The bend (0, 0), (0, 100), (100, 100) as the road tool writes it.
    const std::string file = le32({1, 10}) + "\x80\x40\0\0"s +
                             le32({6, -500, 0, -500, 10500, 10000, 10500, 10000, 9500, 500, 9500, 500, 0});
    const std::vector<outline_record> outlines = test::read_outlines(byte_buffer(file.begin(), file.end()));
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].code, 10);
    EXPECT_EQ(std::vector<unsigned char>(outlines[0].bytes, outlines[0].bytes + 4),
              (std::vector<unsigned char>{0x80, 0x40, 0x00, 0x00}));
    const std::vector<std::pair<int, int>> expected{{-500, 0},     {-500, 10500}, {10000, 10500},
                                                    {10000, 9500}, {500, 9500},   {500, 0}};
    ASSERT_EQ(outlines[0].vertices.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(outlines[0].vertices[k].x, expected[k].first);
        EXPECT_EQ(outlines[0].vertices[k].z, expected[k].second);
    }
}

TEST(LandCoverOutlineReader, ReadsBackWhatTheWriterWrites) {
    // A bend, a road of one point (no outline) and a road without points.
    test::set_roads({{{0, 0}, {0, 100}, {100, 100}, {250.55, -30.25}}, {{7, 7}}, {}});
    // build_section_quads prints to standard output; the capture keeps that out of the test log,
    // and the text is discarded.
    testing::internal::CaptureStdout();
    build_section_quads();
    testing::internal::GetCapturedStdout();

    const byte_buffer bytes = encode_land_cover_outline();
    const std::vector<outline_record> outlines = test::read_outlines(bytes);
    ASSERT_EQ(outlines.size(), 3u);
    // roads is filled by set_roads and then given quads by build_section_quads.
    const road_record& bend = roads[0];
    // q of each quad, r of the last, s of each quad back to the first, p of the first.
    std::vector<road_point> corners;
    for (int k = 0; k < 3; ++k) corners.push_back(bend.quads[k].q);
    corners.push_back(bend.quads[2].r);
    for (int k = 2; k >= 0; --k) corners.push_back(bend.quads[k].s);
    corners.push_back(bend.quads[0].p);
    ASSERT_EQ(outlines[0].vertices.size(), corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k) {
        // The writer scales each corner by 100 and truncates through the int32 cast. For example,
        // 12.345 m becomes 1234.
        EXPECT_EQ(outlines[0].vertices[k].x, static_cast<std::int32_t>(corners[k].x * 100.0));
        EXPECT_EQ(outlines[0].vertices[k].z, static_cast<std::int32_t>(corners[k].z * 100.0));
    }
    for (const outline_record& outline : outlines) {
        EXPECT_EQ(outline.code, outline_code);
        EXPECT_EQ(std::memcmp(outline.bytes, outline_bytes, 4), 0);
    }
    // The one-point road and the road without points still get a record each, with no vertices, so
    // the outline count stays equal to the road count of three.
    EXPECT_TRUE(outlines[1].vertices.empty());
    EXPECT_TRUE(outlines[2].vertices.empty());
}

}  // namespace
