#pragma once

#include "formats/road_graph_file.hpp"
#include "report_writer.hpp"

// "road_data_text.log", the report of "roads.dat" (formats/road_graph_file.hpp holds its
// layout), lines ending in one line feed:
//   "map size 1 = %f\n", "map size 2 = %f\n"
//   "Number of road nodes = %d\n\n"
//   per node entry, with its ordinal k from 0 in file order:
//     "\n\t NODE %d\n\n"          k
//     "node  %d\n"
//     "safe_radius  %d\n"         always 28
//     "number_of_links  %d\n"
//     "\ncost\t\tnode\n\n"
//     "%d\t\t%d\n"                per link: cost, node (the file stores the node first)
//
// A file without road nodes ends the run with "number_of_road_nodes == 0" after the count
// line. A file the reader finds a problem in ends the run with the first problem's message;
// the report then holds the lines of the node entries before the faulty one.

extern report_writer graph_report;

/// Step: reads "roads.dat" and writes "road_data_text.log", which is created once
/// "roads.dat" is open. Returns 0 with both files closed; every failure ends the run.
int write_road_graph_report();

/// The report's lines into `graph_report`, as handlers of the road graph reader
/// (formats/road_graph_file.hpp) take them, for the step above and for map_check.
void report_map_size(void* context, int which, float size);
void report_road_node_count(void* context, std::int32_t count);
void report_road_node(void* context, std::int32_t k, const graph_node& record);
