// "ROADS.NDE" through its reader: the input is the file's bytes, read from the scratch
// directory once with a list that stops at the first problem and once with one that keeps
// going. The reader reports problems as values: a `fail` out of it (which throws in the fuzz
// build) escapes the target and is a finding, as is a list that stops but holds two problems,
// or two lists that disagree on whether the file has a problem.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/network_files.hpp"
#include "fuzz_support.hpp"

namespace {

stream_reader reader;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_scratch_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const input_scope scope;
    write_scratch_file("ROADS.NDE", {data, size});
    std::size_t problem_counts[2] = {0, 0};
    for (const bool keep_going : {false, true}) {
        if (!open_stream_reader(reader, "ROADS.NDE")) std::abort();
        problem_list problems{keep_going, {}};
        node_table nodes;
        read_node_table(reader, nodes, problems);
        close_stream_reader(reader);
        free_node_table(nodes);
        problem_counts[keep_going] = problems.messages.size();
    }
    if (problem_counts[0] > 1 || (problem_counts[0] == 0) != (problem_counts[1] == 0)) std::abort();
    return 0;
}
