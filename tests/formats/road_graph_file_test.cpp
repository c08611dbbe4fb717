// The reader of "roads.dat" called directly: what it hands over of a sound file, the problem
// of each faulty one in the words road_net_report prints, and a list that keeps going
// hearing of every faulty road node whose links are all there.

#include "formats/road_graph_file.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

using test::as_text;
using test::patched;

const road_graph_entry sample_graph{512.5f,
                                    1024.0f,
                                    {
                                        {16383, 77, {{0, -5}, {16383, 2147483647}}},
                                        {0, -1, {}},
                                        {42, 1000, {{7, -2147483647 - 1}}},
                                    }};

const std::string sample_graph_file = as_text(encode_road_graph_file(sample_graph));

std::size_t road_node_offset(const road_graph_entry& graph, std::size_t k) {
    std::size_t offset = 12;
    for (std::size_t n = 0; n < k; ++n) offset += 12 + 8 * graph.nodes[n].links.size();
    return offset;
}
std::size_t road_node_offset(std::size_t k) { return road_node_offset(sample_graph, k); }
std::size_t link_offset(std::size_t k, std::size_t j) { return road_node_offset(k) + 12 + 8 * j; }

/// What `read_road_graph` hands over, in order.
struct graph_seen {
    std::vector<int> map_size_numbers;
    std::vector<float> map_sizes;
    std::int32_t count = -1;
    std::vector<std::int32_t> numbers;
    std::vector<road_node_entry> nodes;  // ignored_value holds the safe radius
};

void see_map_size(void* context, int which, float size) {
    graph_seen& seen = *static_cast<graph_seen*>(context);
    seen.map_size_numbers.push_back(which);
    seen.map_sizes.push_back(size);
}

void see_count(void* context, std::int32_t count) { static_cast<graph_seen*>(context)->count = count; }

void see_node(void* context, std::int32_t k, const graph_node& node) {
    graph_seen& seen = *static_cast<graph_seen*>(context);
    seen.numbers.push_back(k);
    road_node_entry& entry = seen.nodes.emplace_back();
    entry.node = static_cast<std::int32_t>(node.node);
    entry.ignored_value = static_cast<std::int32_t>(node.safe_radius);
    EXPECT_EQ(node.node_preset_bits, node_preset_pattern);
    for (std::uint32_t j = 0; j < node.number_of_links; ++j) {
        entry.links.push_back({static_cast<std::int32_t>(node.links[j].node), node.links[j].cost});
        EXPECT_EQ(node.links[j].link_preset_bits, 0u);
    }
}

std::vector<std::string> read_graph(const std::string& bytes, bool keep_going, graph_seen& seen) {
    test::temp_dir dir;
    const std::string path = (dir.path / "input").string();
    test::write_file(path, bytes);
    stream_reader reader;
    EXPECT_TRUE(open_stream_reader(reader, path.c_str()));
    problem_list problems{keep_going, {}};
    road_graph graph;
    road_graph_handlers handlers;
    handlers.context = &seen;
    handlers.on_map_size = see_map_size;
    handlers.on_count = see_count;
    handlers.on_node = see_node;
    read_road_graph(reader, graph, handlers, problems);
    close_stream_reader(reader);
    free_road_graph(graph);
    return problems.messages;
}

TEST(RoadGraphFile, HandsOverEveryValueAsItIsRead) {
    graph_seen seen;
    EXPECT_EQ(read_graph(sample_graph_file + "trailing", false, seen), std::vector<std::string>{});
    EXPECT_EQ(seen.map_size_numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(seen.map_sizes, (std::vector<float>{512.5f, 1024.0f}));
    EXPECT_EQ(seen.count, 3);
    EXPECT_EQ(seen.numbers, (std::vector<std::int32_t>{0, 1, 2}));
    ASSERT_EQ(seen.nodes.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(seen.nodes[k].node, sample_graph.nodes[k].node);
        EXPECT_EQ(seen.nodes[k].ignored_value, 28);  // the safe radius
        ASSERT_EQ(seen.nodes[k].links.size(), sample_graph.nodes[k].links.size());
        for (std::size_t j = 0; j < seen.nodes[k].links.size(); ++j) {
            EXPECT_EQ(seen.nodes[k].links[j].node, sample_graph.nodes[k].links[j].node);
            EXPECT_EQ(seen.nodes[k].links[j].cost, sample_graph.nodes[k].links[j].cost);
        }
    }
}

// A graph without road nodes is a sound file: refusing it is the report's business.
TEST(RoadGraphFile, AGraphWithoutRoadNodesIsNoProblem) {
    graph_seen seen;
    EXPECT_EQ(read_graph(as_text(encode_road_graph_file({1, 2, {}})), false, seen),
              std::vector<std::string>{});
    EXPECT_EQ(seen.count, 0);
    EXPECT_TRUE(seen.nodes.empty());
}

// Each fault, and how far the reader got in handing over: map sizes, count, road nodes.
TEST(RoadGraphFile, ReportsEachFaultyFile) {
    const std::string& dat = sample_graph_file;
    const struct {
        std::string bytes;
        std::string message;
        std::size_t map_sizes;
        std::int32_t count;  // -1: not handed over
        std::size_t nodes;
    } cases[] = {
        {"", "roads.dat: file ends before map size 1", 0, -1, 0},
        {dat.substr(0, 6), "roads.dat: file ends before map size 2", 1, -1, 0},
        {dat.substr(0, 8), "roads.dat: file ends before the number of road nodes", 2, -1, 0},
        {patched(dat, 8, -1), "roads.dat: number of road nodes -1 is negative", 2, -1, 0},
        {patched(dat, 8, 6), "roads.dat: file too short for 6 road nodes", 2, -1, 0},
        {dat.substr(0, road_node_offset(2) + 4), "roads.dat: file ends inside road node 2", 2, 3, 2},
        {patched(dat, road_node_offset(0), -1),
         "roads.dat: road node 0 has node number -1, outside 0 to 16383", 2, 3, 0},
        {patched(dat, road_node_offset(1), 16384),
         "roads.dat: road node 1 has node number 16384, outside 0 to 16383", 2, 3, 1},
        {patched(dat, road_node_offset(1) + 8, -1),
         "roads.dat: road node 1 has a negative number of links (-1)", 2, 3, 1},
        {patched(dat, road_node_offset(2) + 8, 128), "roads.dat: road node 2 has 128 links, more than 127", 2,
         3, 2},
        {patched(dat, road_node_offset(2) + 8, 2), "roads.dat: file ends inside road node 2", 2, 3, 2},
        {patched(dat, link_offset(0, 1), 16384),
         "roads.dat: link 1 of road node 0 goes to node number 16384, outside 0 to 16383", 2, 3, 0},
        {patched(dat, link_offset(2, 0), -5),
         "roads.dat: link 0 of road node 2 goes to node number -5, outside 0 to 16383", 2, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        graph_seen seen;
        EXPECT_EQ(read_graph(c.bytes, false, seen), std::vector<std::string>{c.message});
        EXPECT_EQ(seen.map_sizes.size(), c.map_sizes);
        EXPECT_EQ(seen.count, c.count);
        EXPECT_EQ(seen.nodes.size(), c.nodes);
    }
}

// Faulty road nodes whose links are all there: a list that keeps going hears of each (one
// problem per node, its first fault), a list that stops of the first only. A negative number
// of links leaves the next node out of reach and ends the reading either way.
TEST(RoadGraphFile, AListThatKeepsGoingHearsOfEveryFaultyRoadNode) {
    const road_graph_entry graph{
        0,
        0,
        {
            {1, 0, {{2, 3}}},
            {20000, 0, std::vector<road_link_entry>(128, {-1, 0})},  // three faults: the first counts
            {2, 0, std::vector<road_link_entry>(128, {5, 6})},
            {3, 0, {{4, 5}, {16384, 1}, {-1, 2}}},
            {4, 0, {}},
            {5, 0, {{-7, 0}}},
        }};
    const std::string file = as_text(encode_road_graph_file(graph));
    const std::vector<std::string> all{
        "roads.dat: road node 1 has node number 20000, outside 0 to 16383",
        "roads.dat: road node 2 has 128 links, more than 127",
        "roads.dat: link 1 of road node 3 goes to node number 16384, outside 0 to 16383",
        "roads.dat: link 0 of road node 5 goes to node number -7, outside 0 to 16383",
    };
    graph_seen stopping;
    EXPECT_EQ(read_graph(file, false, stopping), std::vector<std::string>{all.front()});
    graph_seen going_on;
    EXPECT_EQ(read_graph(file, true, going_on), all);
    EXPECT_EQ(stopping.nodes.size(), 1u);
    EXPECT_EQ(going_on.nodes.size(), 1u);

    const std::string then_negative = patched(file, road_node_offset(graph, 4) + 8, -1);
    graph_seen cut_short;
    EXPECT_EQ(read_graph(then_negative, true, cut_short),
              (std::vector<std::string>{all[0], all[1], all[2],
                                        "roads.dat: road node 4 has a negative number of links (-1)"}));
}

// A read that fails (here a folder in the file's place, where the system lets one be opened)
// is a problem, found before anything read after it is handed over.
TEST(RoadGraphFile, AFailedReadIsAProblem) {
    test::temp_dir dir;
    const std::string folder = (dir.path / "folder").string();
    std::filesystem::create_directory(folder);
    stream_reader reader;
    if (!open_stream_reader(reader, folder.c_str())) GTEST_SKIP() << "a folder cannot be opened here";
    problem_list problems{true, {}};
    road_graph graph;
    graph_seen seen;
    road_graph_handlers handlers;
    handlers.context = &seen;
    handlers.on_map_size = see_map_size;
    read_road_graph(reader, graph, handlers, problems);
    close_stream_reader(reader);
    free_road_graph(graph);
    EXPECT_EQ(problems.messages, std::vector<std::string>{"cannot read " + folder + " (Is a directory)"});
    EXPECT_TRUE(seen.map_sizes.empty());
}

}  // namespace
