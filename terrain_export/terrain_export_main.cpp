/*
 * Command-line entry of terrain_export. It answers help or version, parses the optional sector
 * numbers and unit, and opens the terrain. It then resolves the request to a rectangle and a file
 * name, and writes that rectangle as one binary glTF file.
 */
#include "command_line.hpp"
#include "export_request.hpp"
#include "fail.hpp"
#include "terrain_glb.hpp"
#include "terrain_source.hpp"

namespace {

const program_description program = {
    "terrain_export",
    "usage: terrain_export [ROW COLUMN [LAST_ROW LAST_COLUMN]] [--unit-metres X]  (run in a map folder)",
    "Writes the map's terrain as a binary glTF 2.0 file: the whole terrain to terrain.glb, one\n"
    "sector to RRRxCCC.glb, or the rectangle of sectors between two corners to\n"
    "RRRxCCC-RRRxCCC.glb. Reads default.sec, terrain.ffp and default.rgb in the current folder.\n"
    "Positions are in metres with +Y up; --unit-metres X gives the metres of one terrain unit\n"
    "on x and z (default 1).\n"
    "Messages go to standard output; exit status 0, or 1 after one message.\n"
    "More in README.md, section terrain_export.\n",
};

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, program)) return 0;
    export_request request;
    // A malformed command line is refused with the usage text before any terrain file is touched.
    if (!parse_export_request(argc, argv, request)) fail("%s", program.usage);

    // resolve_request needs the grid's rows and columns, both for the whole-terrain default and
    // for the sector checks, so the terrain is opened first.
    const terrain_grid grid = open_terrain();
    sector_selection selection;
    std::string file_name;
    resolve_request(request, grid, selection, file_name);
    export_terrain_glb(grid, selection, request.unit_metres, file_name);
    return 0;
}
