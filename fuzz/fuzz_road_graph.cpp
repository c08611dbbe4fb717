// "roads.dat" through its reader: the input is the file's bytes, read from the scratch
// directory once with a list that stops at the first problem and once with one that keeps
// going. The reader reports problems as values: a `fail` out of it (which throws in the fuzz
// build) escapes the target and is a finding, as is a list that stops but holds two problems,
// two lists that disagree on the first problem or on the road nodes handed over, or a node
// handed over with values outside the packed fields' ranges.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/road_graph_file.hpp"
#include "fuzz_support.hpp"

namespace {

stream_reader reader;

void take_node(void* context, std::int32_t k, const graph_node& node) {
    std::int32_t& next_node = *static_cast<std::int32_t*>(context);
    if (k != next_node || node.safe_radius != safe_radius_value ||
        node.node_preset_bits != node_preset_pattern)
        std::abort();
    for (std::uint32_t j = 0; j < node.number_of_links; ++j) {
        if (node.links[j].link_preset_bits != 0) std::abort();
    }
    ++next_node;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_scratch_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const input_scope scope;
    write_scratch_file("roads.dat", {data, size});
    std::string first_problems[2];
    std::int32_t handed_over[2] = {0, 0};
    for (const bool keep_going : {false, true}) {
        if (!open_stream_reader(reader, "roads.dat")) std::abort();
        problem_list problems{keep_going, {}};
        road_graph graph;
        std::int32_t next_node = 0;
        road_graph_handlers handlers;
        handlers.context = &next_node;
        handlers.on_node = take_node;
        read_road_graph(reader, graph, handlers, problems);
        close_stream_reader(reader);
        free_road_graph(graph);
        if (!keep_going && problems.messages.size() > 1) std::abort();
        if (!problems.messages.empty()) first_problems[keep_going] = problems.messages.front();
        handed_over[keep_going] = next_node;
    }
    if (first_problems[0] != first_problems[1] || handed_over[0] != handed_over[1]) std::abort();
    return 0;
}
