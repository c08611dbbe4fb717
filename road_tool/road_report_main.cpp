/*
 * Loads the road file from the working folder and lists its roads in a log; any argument other
 * than help or version is refused before the file is read.
 */
#include "command_line.hpp"
#include "road_file.hpp"
#include "road_log.hpp"

namespace {

const program_description program{
    "road_report", "usage: road_report (run in a map folder; no arguments)",
    "Reads the road file \"Grand.ROAD\" in the working folder and lists its roads in \"ROAD.log\" there.\n"
    "Messages go to standard output; exit status 0, or 1 after one message.\n"
    "More in README.md, section road_report.\n"};

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, program)) return 0;
    refuse_arguments(argc, argv, program);
    load_road_file(road_file_name);
    write_road_log();
    return 0;
}
