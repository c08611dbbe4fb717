#pragma once

#include "formats/network_files.hpp"
#include "report_writer.hpp"

// The two reports of the road network's node positions and paths (formats/network_files.hpp
// holds the files' layout), lines ending in one line feed:
//
// "road_node_text.log":
//   "number of nodes = %d\n\n"   N
//   "node  X  Z  Y\n\n"
//   "%d  %f  %f  %f\n"           per node position: k, X, Z, Y (the columns are X, Z, Y)
//
// "road_path_text.log":
//   "number of paths = %d\n\n"   M
//   per path p:
//     "path %d  from node %d  to node %d  type = %d  count = %d\n\n"
//     "points  X  Z  Y\n  Distance\n\n"
//     per point i: for i > 0 first "\t%d meters\n" with the distance from point i-1, then
//     "%d  %f  %f  %f\n" with i, X, Z, Y
//     "\n"
//
// The distance is measured in the X-Z plane between the points' X and Z truncated to whole
// metres. A file the reader finds a problem in ends the run with the first problem's
// message; the report then holds the lines of the entries before the faulty one.

extern report_writer node_report;
extern report_writer path_report;

/// Step: creates "road_node_text.log" and "road_path_text.log" (empty) before any input is
/// read. They stay open until `close_node_and_path_reports`, or are written out by a
/// failure.
void open_node_and_path_reports();

/// Step: reads "ROADS.NDE" and writes the node report.
void write_node_report();

/// Step: reads "ROADS.WP" and writes the path report, each path as the reader hands it over.
void write_path_report();

/// Step: writes out and closes both reports.
void close_node_and_path_reports();

// The reports' lines, for the steps above and for a caller that reads the files itself
// (map_check, which sends the reports to a sink that compares them with the files).

/// The node report's lines for `nodes`, into `node_report`.
void report_nodes(const node_table& nodes);

/// The path report's count line and each path's lines into `path_report`, as handlers of the
/// path reader (formats/network_files.hpp) take them.
void report_path_count(void* context, std::int32_t count);
void report_path(void* context, std::int32_t p, const path_record& path);

/// Stops the helper thread that formats long paths; after the last path.
void stop_path_formatter();
