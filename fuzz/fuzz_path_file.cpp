// "ROADS.WP" through its reader: the input is the file's bytes, read from the scratch
// directory once with a list that stops at the first problem and once with one that keeps
// going. The reader reports problems as values: a `fail` out of it (which throws in the fuzz
// build) escapes the target and is a finding, as is a list that stops but holds two problems,
// two lists that disagree on the first problem, or on the paths handed over (never one after
// a problem, so the same ones either way), or a path handed over that is not the table's.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/network_files.hpp"
#include "fuzz_support.hpp"

namespace {

stream_reader reader;

struct hand_over {
    const path_table* paths;
    std::int32_t count = -1;
    std::int32_t next_path = 0;  // the paths come in file order, none skipped
};

void take_count(void* context, std::int32_t count) { static_cast<hand_over*>(context)->count = count; }

void take_path(void* context, std::int32_t p, const path_record& path) {
    hand_over& seen = *static_cast<hand_over*>(context);
    if (p != seen.next_path || &path != seen.paths->paths + p || p >= seen.count) std::abort();
    ++seen.next_path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_scratch_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const input_scope scope;
    write_scratch_file("ROADS.WP", {data, size});
    std::string first_problems[2];
    std::int32_t handed_over[2] = {0, 0};
    for (const bool keep_going : {false, true}) {
        if (!open_stream_reader(reader, "ROADS.WP")) std::abort();
        problem_list problems{keep_going, {}};
        path_table paths;
        hand_over seen{&paths};
        read_paths(reader, paths, path_handlers{&seen, take_count, take_path}, problems);
        close_stream_reader(reader);
        free_path_table(paths);
        if (!keep_going && problems.messages.size() > 1) std::abort();
        if (!problems.messages.empty()) first_problems[keep_going] = problems.messages.front();
        handed_over[keep_going] = seen.next_path;
    }
    if (first_problems[0] != first_problems[1] || handed_over[0] != handed_over[1]) std::abort();
    return 0;
}
