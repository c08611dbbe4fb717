/*
 * Parses a folder and optional --scale and --grid pairs, creates the folder, derives the map
 * layout and writes every sample file into it. Each bad argument ends the run with the usage line.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "command_line.hpp"
#include "fail.hpp"
#include "sample_map.hpp"

namespace {

constexpr const char* usage_format =
    "usage: sample_map DIR [--scale N] [--grid G]  (N from 1 to %d, default 1; G sectors per side, 1 to %d, "
    "default from N)";

// The usage line is built once at start-up. It is defined before `program`, which keeps a pointer
// to its text, so it is ready when `program` is initialised.
const std::string usage = [] {
    char line[256];
    std::snprintf(line, sizeof line, usage_format, max_sample_scale, max_sample_grid);
    return std::string(line);
}();

const program_description program{
    "sample_map", usage.c_str(),
    "Writes a small synthetic map into the folder DIR (made when missing): \"Grand.ROAD\", \"bridge.dat\",\n"
    "the terrain \"default.sec\", \"terrain.ffp\", \"default.rgb\", the road network \"ROADS.NDE\",\n"
    "\"ROADS.WP\", \"roads.dat\", and below DIR/drive_c/ what road_merge reads. --scale N makes it larger\n"
    "in every dimension; --grid G sets the number of terrain sectors along each side.\n"
    "Messages go to standard output; exit status 0, or 1 after one message.\n"
    "More in README.md, section sample_map.\n"};

[[noreturn]] void fail_usage() { fail("%s", program.usage); }

int parse_number(const char* text, int low, int high) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Rejects an empty number, trailing characters, an overflow and anything outside low to high,
    // so "12x", or "0" for --scale, ends the run.
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) fail_usage();
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, program)) return 0;
    // The program name, the folder and whole option-value pairs make an even count; an odd count
    // means an option lacks its value.
    if (argc < 2 || argc % 2 != 0) fail_usage();
    // An option where the folder belongs is an option this program does not know, not a
    // folder name.
    if (argv[1][0] == '-') fail_usage();
    int scale = 1;
    int grid = 0;
    // A repeated option keeps its last value; a grid of 0 leaves the number of sectors to the
    // scale.
    for (int i = 2; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--scale") == 0) {
            scale = parse_number(argv[i + 1], 1, max_sample_scale);
        } else if (std::strcmp(argv[i], "--grid") == 0) {
            grid = parse_number(argv[i + 1], 1, max_sample_grid);
        } else {
            fail_usage();
        }
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(dir, error);
    if (error) fail("cannot create %s (%s)", dir.string().c_str(), error.message().c_str());

    const sample_layout layout = make_sample_layout(scale, grid);
    std::printf("sample map, scale %d: %.0f m square, %d x %d terrain sectors of %d x %d points\n", scale,
                layout.extent, layout.grid_side, layout.grid_side, layout.sector_side, layout.sector_side);
    write_sample_map(dir, layout);
    return 0;
}
