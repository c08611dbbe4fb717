/*
 * Runs road_net_report: answers help or version, refuses any argument, then writes the node, path
 * and road graph reports in that order, each step ending the run on failure.
 */
#include "command_line.hpp"
#include "node_path_report.hpp"
#include "road_graph_report.hpp"

namespace {

const program_description program{
    "road_net_report", "usage: road_net_report (run in a map folder; no arguments)",
    "Reads the road network \"ROADS.NDE\", \"ROADS.WP\" and \"roads.dat\" in the working folder and writes\n"
    "\"road_node_text.log\", \"road_path_text.log\" and \"road_data_text.log\" there.\n"
    "Messages go to standard output; exit status 0, or 1 after one message.\n"
    "More in README.md, section road_net_report.\n"};

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, program)) return 0;
    refuse_arguments(argc, argv, program);
    // Both reports exist before any input is opened, so a later failure writes them out as they
    // stand.
    open_node_and_path_reports();
    write_node_report();
    write_path_report();
    write_road_graph_report();
    close_node_and_path_reports();
    return 0;
}
