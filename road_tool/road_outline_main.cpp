#include "bridges.hpp"
#include "command_line.hpp"
#include "file_io.hpp"
#include "land_cover_outline.hpp"
#include "quad_log.hpp"
#include "road_file.hpp"
#include "section_quads.hpp"

namespace {

const program_description program{
    "road_outline", "usage: road_outline (run in a map folder; no arguments)",
    "Reads \"Grand.ROAD\" and, when there is one, \"bridge.dat\" in the working folder, cuts the roads at\n"
    "the bridges and writes each road's ten-metre-wide outline to \"quad_points_text.log\" and \"map.LCOV\"\n"
    "there.\n"
    "Messages go to standard output; exit status 0, or 1 after one message.\n"
    "More in README.md, section road_outline.\n"};

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, program)) return 0;
    refuse_arguments(argc, argv, program);
    // Both outputs are renamed into place together, once the run has succeeded.
    hold_outputs();
    load_road_file(road_file_name);
    // Without "bridge.dat" the roads are cut at no bridge; the split still lists them.
    read_bridges();
    split_roads_at_bridges();
    build_section_quads();
    write_quad_log();
    write_land_cover_outline();
    commit_held_outputs();
    return 0;
}
