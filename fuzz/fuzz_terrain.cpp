// The terrain trio with the export of one chosen sector. The input is
//
//   i32            sector row       (little-endian, like every length below)
//   i32            sector column
//   u32 + bytes    "default.sec", its length first
//   u32 + bytes    "terrain.ffp", its length first
//   the rest       "default.rgb"
//
// The sector table is read from the bytes as the loader reads it from the files, the type
// table is built as the program builds it, every sector is checked, and the chosen sector is
// encoded as a LightWave object in memory when it passes. The heap tables are freed after every input.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/lwob_file.hpp"
#include "formats/terrain_files.hpp"
#include "formats/terrain_types.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_scratch_directory(argc, argv);
    build_terrain_types();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const input_scope scope;
    input_parts input{data, size};
    const int row = take_part_i32(input);
    const int column = take_part_i32(input);
    // Copies, so that a read past a file's end meets the end of its own allocation.
    const std::span<const unsigned char> sector_part = take_length_prefixed(input);
    const std::span<const unsigned char> terrain_part = take_length_prefixed(input);
    const std::span<const unsigned char> rgb_part = take_rest(input);
    const byte_buffer sector_file(sector_part.begin(), sector_part.end());
    const byte_buffer terrain_file(terrain_part.begin(), terrain_part.end());
    const byte_buffer rgb_file(rgb_part.begin(), rgb_part.end());
    // The reader reports and never ends the run: every sector of the grid is checked as the
    // map checker does, and the chosen one, once it passes, is encoded.
    problem_list problems = problems_that_keep_going();
    if (load_terrain_from_bytes(sector_file, terrain_file, rgb_file, problems)) {
        for (int r = 0; r < row_count; ++r) {
            for (int c = 0; c < row_length; ++c) check_sector(r, c, sector_check::triangles, problems);
        }
        problem_list chosen;
        if (const std::optional<sector_view> sector =
                check_sector(row, column, sector_check::triangles, chosen)) {
            encode_sector_lwo(*sector);
        }
    }
    free_terrain();
    return 0;
}
