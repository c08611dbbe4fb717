// The readers of "ROADS.NDE" and "ROADS.WP" called directly: what they hand over of a sound
// file, the problem of each faulty one in the words road_net_report prints, and a list that
// keeps going hearing of every faulty path.

#include "formats/network_files.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

using test::as_text;
using test::patched;

namespace fs = std::filesystem;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

const std::vector<network_point_entry> sample_nodes{
    {1.5f, 2.25f, -3.75f}, {10.7f, 0.0f, -3.2f}, {-2000000000.0f, 100.125f, 0.001f}};

// Path 1 has no points, path 2 one (neither is measured), path 4 spans more metres than an
// int32 holds.
const std::vector<path_entry> sample_paths{
    {0, 2, 1, {{10.7f, 5.0f, -3.2f}, {13.9f, 6.0f, 0.5f}, {13.9f, 7.5f, 0.5f}}},
    {2, 0, -7, {}},
    {5, 6, 0, {{infinity, 8.5f, not_a_number}}},
    {1, 1, 3, {{-0.9f, 1.0f, 2.0f}, {0.9f, 1.0f, 2.0f}, {3.5f, 1.0f, -2.5f}}},
    {7, 8, 9, {{-2000000000.0f, 0.0f, -2000000000.0f}, {2000000000.0f, 0.5f, 2000000000.0f}}},
};

const std::string sample_node_file = as_text(encode_node_position_file(sample_nodes));
const std::string sample_path_file = as_text(encode_path_file(sample_paths));

std::size_t path_offset(std::size_t p) {
    std::size_t offset = 4;
    for (std::size_t k = 0; k < p; ++k) offset += 16 + 12 * sample_paths[k].points.size();
    return offset;
}
std::size_t point_offset(std::size_t p, std::size_t i) { return path_offset(p) + 16 + 12 * i; }

bool same_point(const network_point& a, const network_point_entry& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/// A file of the given bytes in a directory of its own, opened for a reader.
struct opened_file {
    test::temp_dir dir;
    stream_reader reader;

    std::string path = (dir.path / "input").string();

    explicit opened_file(const std::string& bytes) {
        test::write_file(path, bytes);
        EXPECT_TRUE(open_stream_reader(reader, path.c_str()));
    }
    ~opened_file() { close_stream_reader(reader); }
};

std::vector<std::string> read_nodes(const std::string& bytes, node_table& nodes) {
    opened_file file(bytes);
    problem_list problems;
    read_node_table(file.reader, nodes, problems);
    return problems.messages;
}

/// What `read_paths` hands over, in order.
struct paths_seen {
    std::int32_t count = -1;
    std::vector<std::int32_t> numbers;
    std::vector<path_entry> paths;
};

void see_count(void* context, std::int32_t count) { static_cast<paths_seen*>(context)->count = count; }

void see_path(void* context, std::int32_t p, const path_record& path) {
    paths_seen& seen = *static_cast<paths_seen*>(context);
    seen.numbers.push_back(p);
    seen.paths.push_back({path.from_node, path.to_node, path.type, {path.points, path.points + path.count}});
}

std::vector<std::string> read_path_file(const std::string& bytes, bool keep_going, paths_seen& seen) {
    opened_file file(bytes);
    problem_list problems{keep_going, {}};
    path_table paths;
    read_paths(file.reader, paths, path_handlers{&seen, see_count, see_path}, problems);
    free_path_table(paths);
    return problems.messages;
}

TEST(NetworkFiles, ReadsTheNodeTable) {
    node_table nodes;
    EXPECT_EQ(read_nodes(sample_node_file + "trailing", nodes), std::vector<std::string>{});
    ASSERT_EQ(nodes.count, 3);
    for (std::size_t k = 0; k < sample_nodes.size(); ++k)
        EXPECT_TRUE(same_point(nodes.positions[k], sample_nodes[k]));
    free_node_table(nodes);
    EXPECT_EQ(nodes.positions, nullptr);
}

TEST(NetworkFiles, HandsOverEveryPathWithItsPoints) {
    paths_seen seen;
    EXPECT_EQ(read_path_file(sample_path_file + "trailing", false, seen), std::vector<std::string>{});
    EXPECT_EQ(seen.count, 5);
    EXPECT_EQ(seen.numbers, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(seen.paths.size(), sample_paths.size());
    for (std::size_t p = 0; p < sample_paths.size(); ++p) {
        SCOPED_TRACE(p);
        const path_entry& got = seen.paths[p];
        const path_entry& want = sample_paths[p];
        EXPECT_EQ(got.from_node, want.from_node);
        EXPECT_EQ(got.to_node, want.to_node);
        EXPECT_EQ(got.type, want.type);
        ASSERT_EQ(got.points.size(), want.points.size());
        for (std::size_t i = 0; i < want.points.size(); ++i)
            EXPECT_TRUE(same_point(got.points[i], want.points[i]));
    }
}

TEST(NetworkFiles, ReportsEachFaultyNodeFile) {
    const std::string& nde = sample_node_file;
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"", "ROADS.NDE: file ends before the number of nodes"},
        {test::le32({-1}), "ROADS.NDE: number of nodes -1 is negative"},
        {test::le32({-2147483647 - 1}), "ROADS.NDE: number of nodes -2147483648 is negative"},
        {patched(nde, 0, 4), "ROADS.NDE: file ends inside node position 3"},
        {nde.substr(0, nde.size() - 1), "ROADS.NDE: file ends inside node position 2"},
        {test::le32({2147483647}), "ROADS.NDE: file ends inside node position 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        node_table nodes;
        EXPECT_EQ(read_nodes(c.bytes, nodes), std::vector<std::string>{c.message});
        EXPECT_EQ(nodes.count, 0);
        free_node_table(nodes);
    }
}

// Each fault, and the paths handed over before it: a fault in a header is found by the first
// pass, before any path is handed over.
TEST(NetworkFiles, ReportsEachFaultyPathFile) {
    const std::string& wp = sample_path_file;
    const struct {
        std::string bytes;
        std::string message;
        std::int32_t count_handed_over;  // -1: none
        std::size_t paths_handed_over;
    } cases[] = {
        {"", "ROADS.WP: file ends before the number of paths", -1, 0},
        {test::le32({-1}), "ROADS.WP: number of paths -1 is negative", -1, 0},
        {patched(wp, 0, 2147483647), "ROADS.WP: file too short for 2147483647 paths", -1, 0},
        {wp.substr(0, path_offset(4) + 8), "ROADS.WP: file ends inside path 4", 5, 0},
        {patched(wp, path_offset(3) + 12, -1), "ROADS.WP: path 3 has a negative count (-1)", 5, 0},
        {patched(wp, path_offset(3) + 12, 2147483647), "ROADS.WP: file ends inside path 3", 5, 0},
        {patched(wp, point_offset(4, 1), not_a_number),
         "ROADS.WP: X of point 1 of path 4 is not a finite number", 5, 4},
        {patched(wp, point_offset(3, 2), -infinity),
         "ROADS.WP: X of point 2 of path 3 is not a finite number", 5, 3},
        {patched(wp, point_offset(0, 0) + 8, 3e9f),
         "ROADS.WP: Z of point 0 of path 0 (3000000000.000000) does not fit a 32-bit integer", 5, 0},
        {patched(wp, point_offset(4, 0), 2147483648.0f),
         "ROADS.WP: X of point 0 of path 4 (2147483648.000000) does not fit a 32-bit integer", 5, 4},
        {patched(wp, point_offset(4, 0), -2147483904.0f),
         "ROADS.WP: X of point 0 of path 4 (-2147483904.000000) does not fit a 32-bit integer", 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        for (const bool keep_going : {false, true}) {
            SCOPED_TRACE(keep_going ? "keeps going" : "stops");
            paths_seen seen;
            EXPECT_EQ(read_path_file(c.bytes, keep_going, seen), std::vector<std::string>{c.message});
            EXPECT_EQ(seen.count, c.count_handed_over);
            EXPECT_EQ(seen.paths.size(), c.paths_handed_over);
        }
    }
}

// Two faulty paths with a sound one between them: the list that keeps going hears of both and
// the paths before the first are all that is handed over; a cut header found by the first
// pass comes first, then the points of the paths before it.
TEST(NetworkFiles, AListThatKeepsGoingHearsOfEveryFaultyPath) {
    const std::string two_bad_paths =
        patched(patched(sample_path_file, point_offset(3, 1) + 8, infinity), point_offset(4, 1), 3e9f);
    const std::string bad_path_then_cut =
        patched(sample_path_file, point_offset(0, 2), not_a_number).substr(0, path_offset(4) + 20);
    const std::string path_3 = "ROADS.WP: Z of point 1 of path 3 is not a finite number";
    const std::string path_4 =
        "ROADS.WP: X of point 1 of path 4 (3000000000.000000) does not fit a 32-bit integer";
    const std::string path_0 = "ROADS.WP: X of point 2 of path 0 is not a finite number";
    const std::string cut = "ROADS.WP: file ends inside path 4";
    const struct {
        const std::string& bytes;
        std::vector<std::string> stopping;
        std::vector<std::string> going_on;
        std::size_t paths_handed_over;
    } cases[] = {
        {two_bad_paths, {path_3}, {path_3, path_4}, 3},
        {bad_path_then_cut, {cut}, {cut, path_0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.going_on.back());
        paths_seen stopping;
        EXPECT_EQ(read_path_file(c.bytes, false, stopping), c.stopping);
        paths_seen going_on;
        EXPECT_EQ(read_path_file(c.bytes, true, going_on), c.going_on);
        EXPECT_EQ(stopping.paths.size(), c.paths_handed_over);
        EXPECT_EQ(going_on.paths.size(), c.paths_handed_over);
    }
}

// A list that holds a problem already (of another file) gets nothing handed over, and a
// list that keeps going still reads the whole file.
TEST(NetworkFiles, NothingIsHandedOverToAListWithAProblem) {
    opened_file file(patched(sample_path_file, point_offset(4, 0), infinity));
    problem_list problems{true, {"earlier problem"}};
    path_table paths;
    paths_seen seen;
    read_paths(file.reader, paths, path_handlers{&seen, see_count, see_path}, problems);
    EXPECT_EQ(seen.count, -1);
    EXPECT_TRUE(seen.paths.empty());
    EXPECT_EQ(problems.messages,
              (std::vector<std::string>{"earlier problem",
                                        "ROADS.WP: X of point 0 of path 4 is not a finite number"}));
    EXPECT_EQ(paths.count, 5);
    free_path_table(paths);
}

// A read that fails (here a folder in the file's place, where the system lets one be opened)
// is a problem, found before anything read after it is handed over.
TEST(NetworkFiles, AFailedReadIsAProblem) {
    test::temp_dir dir;
    const std::string folder = (dir.path / "folder").string();
    fs::create_directory(folder);
    stream_reader reader;
    if (!open_stream_reader(reader, folder.c_str())) GTEST_SKIP() << "a folder cannot be opened here";
    const std::vector<std::string> expected{"cannot read " + folder + " (Is a directory)"};
    node_table nodes;
    problem_list node_problems;
    read_node_table(reader, nodes, node_problems);
    close_stream_reader(reader);
    EXPECT_EQ(node_problems.messages, expected);
    free_node_table(nodes);

    for (const bool keep_going : {false, true}) {
        ASSERT_TRUE(open_stream_reader(reader, folder.c_str()));
        problem_list problems{keep_going, {}};
        path_table paths;
        paths_seen seen;
        read_paths(reader, paths, path_handlers{&seen, see_count, see_path}, problems);
        close_stream_reader(reader);
        EXPECT_EQ(problems.messages, expected);
        EXPECT_EQ(seen.count, -1);
        free_path_table(paths);
    }
}

}  // namespace
