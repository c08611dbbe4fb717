/*
 * Command-line entry of sector_export. It answers help or version and takes exactly two sector
 * numbers. It then loads the terrain files and the type table, and writes that one sector as a
 * LightWave object named after its row and column.
 */
#include "command_line.hpp"
#include "exporter.hpp"
#include "fail.hpp"
#include "formats/terrain_types.hpp"

namespace {

const program_description program{
    "sector_export", "usage: sector_export ROW COLUMN",
    "Writes the terrain sector at ROW, COLUMN (counted from 0) as a LightWave object named after it,\n"
    "\"005x012.lwo\" for 5 12, into the working folder, from \"default.sec\", \"terrain.ffp\" and\n"
    "\"default.rgb\" there. x and z are in terrain units, the height in stored units.\n"
    "Messages go to standard output; exit status 0, or 1 after one message.\n"
    "More in README.md, section sector_export.\n"};

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, program)) return 0;
    if (argc != 3) fail("%s", program.usage);
    const int row = sector_argument(argv[1], "row");
    const int column = sector_argument(argv[2], "column");

    // Both the sector table and the type table must be ready before write_sector_lwo, since
    // cutting polygons into triangles reads the sector's arrays and terrain_types.
    load_terrain_or_fail();
    build_terrain_types();
    const std::string file_name = sector_file_name(row, column);
    write_sector_lwo(row, column, file_name.c_str());
    return 0;
}
