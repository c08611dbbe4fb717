/*
 * Checks the three road network inputs through the readers of formats/: node_file_name first, then
 * graph_file_name, then path_file_name. Each one adds findings and a summary to a check_report.
 * When all three read cleanly, road_net_report's three logs are rebuilt and compared with the
 * files present. One stream_reader and one file_comparison are shared, and each is used for one
 * file at a time. check_network_files leaves the node and path tables it read cleanly in the
 * caller's network_points, and check_network_points must then run to measure them against the
 * terrain and free them.
 */
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "file_compare.hpp"
#include "formats/network_files.hpp"
#include "formats/road_graph_file.hpp"
#include "map_check.hpp"
#include "node_path_report.hpp"
#include "road_graph_report.hpp"
#include "stream_reader.hpp"
#include "text_format.hpp"

// The road network through the readers of formats/, and road_net_report's three reports made
// again by its own report code into sinks that compare them with the files as they come.

namespace {

// The logs of road_net_report that are compared when they are present.
constexpr const char* node_report_name = "road_node_text.log";
constexpr const char* path_report_name = "road_path_text.log";
constexpr const char* graph_report_name = "road_data_text.log";

// Opened and closed once per input, never for two inputs at once.
stream_reader network_input;
// Only one comparison is active at a time: the path log's during the path read, then the node
// log's, then the graph log's.
file_comparison report_comparison;

// Gives e.g. "2048 bytes", or "not read" when the size cannot be had.
std::string size_text(const char* name) {
    std::error_code error;
    const auto size = std::filesystem::file_size(name, error);
    return error ? std::string("not read") : std::to_string(size) + " bytes";
}

/// Opens a network input; false, with road_net_report's error, when it cannot be.
bool open_input(check_report& report, const char* name) {
    // A directory in place of the file stops the read before any attempt to open it.
    if (refuse_directory(report, name)) return false;
    if (open_stream_reader(network_input, name)) return true;
    set_summary(report, name, "not read");
    add_finding(report, name, severity::error, std::string("cannot open ") + name, "");
    return false;
}

// NaN or infinite coordinates are left out of extents and count as outside the terrain.
bool finite_point(const network_point& point) { return std::isfinite(point.x) && std::isfinite(point.z); }

/// Starts comparing the report `name` with its file, when there is one: the report's writer
/// goes to the comparing sink.
bool start_report_comparison(report_writer& writer, const char* name) {
    // When the log is absent or the comparison cannot begin, the writer is left alone and false
    // tells the caller to write nothing to it.
    if (!input_present(name) || !begin_comparison(report_comparison, name)) return false;
    open_report_to_sink(writer, name, compare_sink, &report_comparison);
    return true;
}

void finish_report_comparison(check_report& report, report_writer& writer, const char* name,
                              const char* inputs) {
    // The writer is closed before the comparison ends.
    close_report(writer);
    // A mismatch is a warning that names the inputs from which the log would be made again.
    if (!end_comparison(report_comparison)) {
        add_finding(report, name, severity::warning,
                    formatted_text("%s no longer matches %s: run road_net_report again", name, inputs), "");
    }
}

/// What the path reader hands over, checked as it comes and sent on to the report.
struct path_check {
    check_report* report;
    // Path ends are checked only when this is 0 or more.
    std::int32_t node_count;  // -1 when "ROADS.NDE" gives none
    // True only when the path log's comparison has started.
    bool reporting;
    // Summed as 64 bits, so large path counts cannot overflow the total.
    std::uint64_t points;
    extent_builder extent;
};

// Reader callback: the context is the path_check that check_network_files set up.
void check_path_count(void* context, std::int32_t count) {
    path_check& check = *static_cast<path_check*>(context);
    if (check.reporting) report_path_count(nullptr, count);
}

void check_path(void* context, std::int32_t p, const path_record& path) {
    path_check& check = *static_cast<path_check*>(context);
    if (check.reporting) report_path(nullptr, p, path);
    check.points += static_cast<std::uint64_t>(path.count);
    const std::string entry = "path " + std::to_string(p);
    if (check.node_count >= 0) {
        // Both ends are checked. With node_count 10, a to_node of 10 gives a warning that names
        // nodes 0 to 9.
        for (const auto& [which, node] :
             {std::pair{"from_node", path.from_node}, std::pair{"to_node", path.to_node}}) {
            if (node >= 0 && node < check.node_count) continue;
            add_finding(*check.report, path_file_name, severity::warning,
                        formatted_text("%s: path %d has %s %d, which is no node of %s (nodes 0 to %d)",
                                       path_file_name, p, which, node, node_file_name, check.node_count - 1),
                        entry);
        }
    }
    for (std::int32_t i = 0; i < path.count; ++i) {
        if (finite_point(path.points[i])) check.extent.add(path.points[i].x, path.points[i].z);
    }
}

/// The graph's own consistency: node numbers that two road nodes have, and links to a node
/// number that no road node has.
void check_graph_links(check_report& report, const road_graph& graph) {
    // Indexed by node number, holding the first road node with that number or -1. Node numbers are
    // used as indices without a check, so this runs only after a clean read.
    std::vector<std::int32_t> holder(max_graph_node_number + 1, -1);
    for (std::int32_t k = 0; k < graph.count; ++k) {
        const std::int32_t node = static_cast<std::int32_t>(graph.nodes[k].node);
        // The first holder is kept, and each later one is reported against it.
        if (holder[node] >= 0) {
            add_finding(report, graph_file_name, severity::warning,
                        formatted_text("%s: road node %d has node number %d, which road node %d has too",
                                       graph_file_name, k, node, holder[node]),
                        "road node " + std::to_string(k));
        } else {
            holder[node] = k;
        }
    }
    // A second pass, once holder is complete, so a link to a node number that appears later in the
    // table is still found.
    for (std::int32_t k = 0; k < graph.count; ++k) {
        const graph_node& record = graph.nodes[k];
        for (std::uint32_t j = 0; j < record.number_of_links; ++j) {
            const std::int32_t target = static_cast<std::int32_t>(record.links[j].node);
            if (holder[target] >= 0) continue;
            add_finding(
                report, graph_file_name, severity::warning,
                formatted_text("%s: link %u of road node %d goes to node number %d, which no road node has",
                               graph_file_name, j, k, target),
                formatted_text("link %u of road node %d", j, k));
        }
    }
}

}  // namespace

void check_network_files(check_report& report, network_points& points) {
    const bool have_nodes = input_present(node_file_name);
    const bool have_paths = input_present(path_file_name);
    const bool have_graph = input_present(graph_file_name);
    // With none of the three present, the network adds nothing to the report.
    if (!have_nodes && !have_paths && !have_graph) return;
    // road_net_report needs all three; its reports are compared only when it would complete.
    bool all_fine = have_nodes && have_paths && have_graph;
    // One of them missing is what road_net_report refuses.
    for (const auto& [name, present] :
         {std::pair{node_file_name, have_nodes}, std::pair{path_file_name, have_paths},
          std::pair{graph_file_name, have_graph}}) {
        // Each missing file is an error of its own.
        if (!present) add_finding(report, name, severity::error, std::string("cannot open ") + name, "");
    }

    // "ROADS.NDE" and its report; its points are measured against the terrain later.
    node_table& nodes = points.nodes;
    bool nodes_read = false;
    // A failed open leaves nodes_read false, so all_fine becomes false and no log is compared.
    if (have_nodes && open_input(report, node_file_name)) {
        problem_list problems = problems_that_keep_going();
        read_node_table(network_input, nodes, problems);
        close_stream_reader(network_input);
        add_problem_errors(report, node_file_name, problems);
        std::string summary = size_text(node_file_name);
        // On any reader problem the table is kept out of the summary and freed at the end.
        if (!has_problems(problems)) {
            nodes_read = true;
            extent_builder extent;
            for (std::int32_t k = 0; k < nodes.count; ++k) {
                if (finite_point(nodes.positions[k])) extent.add(nodes.positions[k].x, nodes.positions[k].z);
            }
            summary += ", " + std::to_string(nodes.count) + " nodes";
            if (extent.extent.known) summary += ", " + describe_extent(extent.extent);
        }
        set_summary(report, node_file_name, summary);
    }
    all_fine = all_fine && nodes_read;

    // "roads.dat", read before the paths so that the path report's comparison knows whether
    // road_net_report would complete.
    road_graph graph;
    bool graph_read = false;
    if (have_graph && open_input(report, graph_file_name)) {
        problem_list problems = problems_that_keep_going();
        read_road_graph(network_input, graph, road_graph_handlers{}, problems);
        close_stream_reader(network_input);
        add_problem_errors(report, graph_file_name, problems);
        std::string summary = size_text(graph_file_name);
        if (!has_problems(problems)) {
            // An empty graph is an error even when the reader found no problem, and graph_read
            // stays false.
            if (graph.count == 0) {
                add_finding(report, graph_file_name, severity::error, "number_of_road_nodes == 0", "");
            } else {
                graph_read = true;
                std::uint64_t links = 0;
                // 64-bit total, so the sum of per-node link counts cannot overflow.
                for (std::int32_t k = 0; k < graph.count; ++k) links += graph.nodes[k].number_of_links;
                summary += ", " + std::to_string(graph.count) + " road nodes, " + std::to_string(links) +
                           " links, map size " + short_number(graph.map_size_1) + " by " +
                           short_number(graph.map_size_2);
                // Links are checked only after a clean, non-empty read.
                check_graph_links(report, graph);
            }
        }
        set_summary(report, graph_file_name, summary);
    }
    all_fine = all_fine && graph_read;

    // "ROADS.WP" in one pass: every path checked and, when the inputs are sound, sent to the
    // path report's comparison as the reader hands it over; its points are measured against
    // the terrain later.
    path_table& paths = points.paths;
    bool paths_read = false;
    if (have_paths && open_input(report, path_file_name)) {
        // -1 when the nodes are unusable, so path ends are not measured against a bad table.
        path_check check{&report, nodes_read ? nodes.count : -1, false, 0, {}};
        // At this point all_fine covers only presence, the nodes and the graph; the paths are
        // checked as they stream in.
        check.reporting = all_fine && start_report_comparison(path_report, path_report_name);
        path_handlers handlers;
        handlers.context = &check;
        handlers.on_count = check_path_count;
        handlers.on_path = check_path;
        problem_list problems = problems_that_keep_going();
        read_paths(network_input, paths, handlers, problems);
        close_stream_reader(network_input);
        stop_path_formatter();
        add_problem_errors(report, path_file_name, problems);
        paths_read = !has_problems(problems);
        std::string summary = size_text(path_file_name);
        if (paths_read) {
            summary +=
                ", " + std::to_string(paths.count) + " paths, " + std::to_string(check.points) + " points";
            if (check.extent.extent.known) summary += ", " + describe_extent(check.extent.extent);
        }
        set_summary(report, path_file_name, summary);
        // When the paths fail, the log is closed and the comparison ended without a warning, since
        // a mismatch would say nothing then.
        if (check.reporting) {
            if (paths_read) {
                finish_report_comparison(report, path_report, path_report_name, "ROADS.NDE and ROADS.WP");
            } else {
                close_report(path_report);
                end_comparison(report_comparison);
            }
        }
        // On success the table stays in points for check_network_points.
        if (!paths_read) free_path_table(paths);
    }
    all_fine = all_fine && paths_read;

    // The node and graph logs are compared only after the paths, because all_fine also needs
    // paths_read.
    if (all_fine && start_report_comparison(node_report, node_report_name)) {
        report_nodes(nodes);
        finish_report_comparison(report, node_report, node_report_name, "ROADS.NDE");
    }
    if (all_fine && start_report_comparison(graph_report, graph_report_name)) {
        // Written in order: map sizes 1 and 2, the road node count, then each road node.
        report_map_size(nullptr, 1, graph.map_size_1);
        report_map_size(nullptr, 2, graph.map_size_2);
        report_road_node_count(nullptr, graph.count);
        for (std::int32_t k = 0; k < graph.count; ++k) report_road_node(nullptr, k, graph.nodes[k]);
        finish_report_comparison(report, graph_report, graph_report_name, "roads.dat");
    }
    // Any present log still without a summary gets its size; when the inputs were unsound, the
    // note says why it was not compared.
    for (const char* name : {node_report_name, path_report_name, graph_report_name}) {
        if (!input_present(name)) continue;
        std::string summary = size_text(name);
        if (!all_fine) summary += ", not compared: road_net_report would refuse its inputs";
        if (section_of(report, name).summary.empty()) set_summary(report, name, summary);
    }
    // Node positions read cleanly stay for check_network_points; the graph is always freed because
    // nothing later uses it.
    if (!nodes_read) free_node_table(nodes);
    free_road_graph(graph);
}

// Expects check_network_files to have filled points, and frees both tables at the end, so it runs
// once per check.
void check_network_points(check_report& report, network_points& points, const map_extent& terrain) {
    const node_table& nodes = points.nodes;
    for (std::int32_t k = 0; k < nodes.count; ++k) {
        const network_point& point = nodes.positions[k];
        if (finite_point(point) && inside_extent(terrain, point.x, point.z)) continue;
        add_finding(report, node_file_name, severity::warning,
                    formatted_text("%s: node position %d lies outside the terrain (%s)", node_file_name, k,
                                   describe_extent(terrain).c_str()),
                    "node position " + std::to_string(k));
    }
    const path_table& paths = points.paths;
    for (std::int32_t p = 0; p < paths.count; ++p) {
        const path_record& path = paths.paths[p];
        std::int32_t outside = 0;
        std::int32_t first = -1;
        for (std::int32_t i = 0; i < path.count; ++i) {
            const network_point& point = path.points[i];
            if (finite_point(point) && inside_extent(terrain, point.x, point.z)) continue;
            // first keeps the index of the first point outside: if points 3 and 7 lie outside,
            // outside is 2 and first is 3.
            if (outside++ == 0) first = i;
        }
        if (outside == 0) continue;
        add_finding(report, path_file_name, severity::warning,
                    formatted_text("%s: path %d has %d point%s outside the terrain (%s), the first point %d",
                                   path_file_name, p, outside, outside == 1 ? "" : "s",
                                   describe_extent(terrain).c_str(), first),
                    "path " + std::to_string(p));
    }
    // After this, the tables in points must not be read again.
    free_node_table(points.nodes);
    free_path_table(points.paths);
}
