/*
 * Writes "road_data_text.log" from "roads.dat" by giving the road graph reader three handlers,
 * each appending lines to the shared `graph_report` as the reader reaches the map sizes, the node
 * count and each node entry. `write_road_graph_report` opens the input, creates the report, runs
 * the reader, then ends the run on the first problem or an empty graph, and otherwise closes both
 * files and frees the graph. The handlers ignore their context and write only through
 * `graph_report`, so any caller of them must have that report open.
 */
#include "road_graph_report.hpp"

#include "fail.hpp"
#include "formats/road_graph_file.hpp"
#include "problems.hpp"
#include "program_inputs.hpp"
#include "report_files.hpp"

report_writer graph_report;

namespace {

constexpr const char* graph_report_name = "road_data_text.log";

stream_reader graph_input;
road_graph graph;

}  // namespace

void report_map_size(void*, int which, float size) {
    report_text(graph_report, "map size ");
    report_int(graph_report, which);
    report_text(graph_report, " = ");
    report_fixed(graph_report, size);
    report_text(graph_report, "\n");
}

void report_road_node_count(void*, std::int32_t count) {
    report_text(graph_report, "Number of road nodes = ");
    report_int(graph_report, count);
    report_text(graph_report, "\n\n");
}

void report_road_node(void*, std::int32_t k, const graph_node& record) {
    report_text(graph_report, "\n\t NODE ");
    report_int(graph_report, k);
    report_text(graph_report, "\n\nnode  ");
    report_int(graph_report, record.node);
    report_text(graph_report, "\nsafe_radius  ");
    report_int(graph_report, record.safe_radius);
    report_text(graph_report, "\nnumber_of_links  ");
    report_int(graph_report, record.number_of_links);
    report_text(graph_report, "\n\ncost\t\tnode\n\n");
    // One line per link, cost before node; a node with number_of_links 0 gets only the heading.
    for (std::uint32_t j = 0; j < record.number_of_links; ++j) {
        report_int(graph_report, record.links[j].cost);
        report_text(graph_report, "\t\t");
        report_int(graph_report, record.links[j].node);
        report_text(graph_report, "\n");
    }
}

int write_road_graph_report() {
    open_input_stream(graph_file_name, graph_input);
    // Created as soon as "roads.dat" is open, whatever the rest of it holds.
    open_network_report(graph_report, graph_report_name);

    problem_list problems;
    road_graph_handlers handlers;
    handlers.on_map_size = report_map_size;
    handlers.on_count = report_road_node_count;
    handlers.on_node = report_road_node;
    read_road_graph(graph_input, graph, handlers, problems);
    fail_on_problems(problems);
    // Checked after the reader's problems, so a faulty file reports its own problem first; by now
    // the count line is already in the report.
    if (graph.count == 0) fail("number_of_road_nodes == 0");
    close_stream_reader(graph_input);
    close_report(graph_report);
    free_road_graph(graph);
    return 0;
}
