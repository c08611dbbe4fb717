/*
 * Turns each map file present in the working directory into the plain values of map_sources,
 * through the tools' own decoders and readers. read_map_sources tries the six single files in a
 * fixed order, then the terrain trio, and refuses a folder where none is present. Roads and
 * bridges are copied out of their decoders' global tables, and nodes and the road graph out of
 * tables freed right after. The paths stay in the file-scope path table, so for_each_source_path
 * can build them one at a time during writing. All three network files share one stream reader,
 * opened and closed around each read.
 */
#include "map_sources.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "bridges.hpp"
#include "byte_order.hpp"
#include "fail.hpp"
#include "file_io.hpp"
#include "formats/land_cover_outline.hpp"
#include "formats/network_files.hpp"
#include "formats/road_graph_file.hpp"
#include "formats/terrain_files.hpp"
#include "formats/terrain_types.hpp"
#include "point_distance.hpp"
#include "problems.hpp"
#include "program_inputs.hpp"
#include "road_file.hpp"
#include "road_table.hpp"
#include "stream_reader.hpp"

namespace {

// decode_road_file fills the global road_count and roads table. Each road keeps its two attributes
// and only the x and z of its points.
void read_roads(map_sources& sources) {
    decode_road_file(read_input_file(road_file_name, road_file_max_bytes));
    sources.has_roads = true;
    for (std::int32_t i = 0; i < road_count; ++i) {
        source_road& road = sources.roads.emplace_back();
        road.attribute_1 = roads[i].attribute_1;
        road.attribute_2 = roads[i].attribute_2;
        for (std::int32_t j = 0; j < roads[i].point_count; ++j)
            road.points.push_back({roads[i].points[j].x, roads[i].points[j].z});
    }
}

// Each outline keeps its code, with its vertices turned into metres, so a stored 12345 becomes
// 123.45.
void read_outlines(map_sources& sources) {
    problem_list problems;
    const std::vector<outline_record> outlines =
        read_land_cover_outline(read_input_file(outline_file_name, outline_file_max_bytes), problems);
    fail_on_problems(problems);
    sources.has_outlines = true;
    for (const outline_record& record : outlines) {
        source_outline& outline = sources.outlines.emplace_back();
        outline.code = record.code;
        // The file stores whole centimetres.
        for (const outline_vertex& vertex : record.vertices)
            outline.vertices.push_back({vertex.x / 100.0, vertex.z / 100.0});
    }
}

// Each bridge becomes its two end points, x and z only, taken from the global table that
// decode_bridge_file fills.
void read_bridge_layer(map_sources& sources) {
    decode_bridge_file(read_input_file(bridge_file_name, bridge_file_max_bytes));
    sources.has_bridges = true;
    for (std::int32_t k = 0; k < bridge_count; ++k) {
        const bridge_record& bridge = bridges[k];
        sources.bridges.push_back({{bridge.end1.x, bridge.end1.z}, {bridge.end2.x, bridge.end2.z}});
    }
}

/// The network's files are read through a buffer, not whole; the first problem the reader
/// finds ends the run.
stream_reader network_input;

// All three coordinates of each node are copied as the file's floats, with no check that they are
// finite. The table is freed once copied.
void read_nodes(map_sources& sources) {
    open_input_stream(node_file_name, network_input);
    node_table nodes;
    problem_list problems;
    read_node_table(network_input, nodes, problems);
    fail_on_problems(problems);
    close_stream_reader(network_input);
    sources.has_nodes = true;
    for (std::int32_t k = 0; k < nodes.count; ++k)
        sources.nodes.push_back({nodes.positions[k].x, nodes.positions[k].y, nodes.positions[k].z});
    free_node_table(nodes);
}

/// The paths stay in the reader's tables, which hold them compactly, until the writer has
/// taken them one by one.
path_table paths;

void read_paths(map_sources& sources) {
    open_input_stream(path_file_name, network_input);
    problem_list problems;
    ::read_paths(network_input, paths, path_handlers{}, problems);
    fail_on_problems(problems);
    close_stream_reader(network_input);
    sources.has_paths = true;
    // Only the counts are copied here. The path table is deliberately left unfreed, because
    // for_each_source_path reads it afterwards.
    sources.path_count = static_cast<std::size_t>(paths.count);
    sources.path_point_count = paths.number_of_points;
}

void read_road_graph(map_sources& sources) {
    open_input_stream(graph_file_name, network_input);
    road_graph graph;
    problem_list problems;
    ::read_road_graph(network_input, graph, road_graph_handlers{}, problems);
    fail_on_problems(problems);
    close_stream_reader(network_input);
    // road_net_report refuses a graph without nodes, after its count line.
    if (graph.count == 0) fail("number_of_road_nodes == 0");
    sources.has_road_graph = true;
    for (std::int32_t k = 0; k < graph.count; ++k) {
        const graph_node& record = graph.nodes[k];
        source_graph_node& node = sources.road_graph.emplace_back();
        // Node numbers are cast to int32 for the output, and link costs are copied as they are.
        node.node = static_cast<std::int32_t>(record.node);
        for (std::uint32_t j = 0; j < record.number_of_links; ++j)
            node.links.push_back({static_cast<std::int32_t>(record.links[j].node), record.links[j].cost});
    }
    free_road_graph(graph);
}

/// A sector checked as sector_export checks the one it exports, with points.
source_sector sector_summary(const sector_view& sector) {
    const std::size_t points = sector.number_of_points;
    source_sector out{};
    out.name = sector_name(sector.row, sector.column);
    out.row = sector.row;
    out.column = sector.column;
    out.point_count = static_cast<std::int64_t>(points);
    out.triangle_count = sector_triangle_count(sector);

    std::uint64_t height_sum = 0;
    // The extremes start at the opposite ends of a 15-bit height and a 16-bit signed coordinate,
    // so any point within those ranges replaces them.
    unsigned lowest = 0x7FFF, highest = 0;
    int min_x = 32767, min_z = 32767, max_x = -32768, max_z = -32768;
    for (std::size_t i = 0; i < points; ++i) {
        const sector_point point = sector_point_at(sector, i);
        height_sum += point.height;
        lowest = std::min(lowest, point.height);
        highest = std::max(highest, point.height);
        min_x = std::min(min_x, point.x);
        min_z = std::min(min_z, point.z);
        max_x = std::max(max_x, point.x);
        max_z = std::max(max_z, point.z);
    }
    // Stored heights 0..32767 map linearly onto height_min..height_max. With height_min -100 and
    // height_max 227.67, one unit is 327.67/32767 = 0.01, so a stored 5000 gives 5000*0.01-100 =
    // -50.
    const double unit = (static_cast<double>(height_max) - static_cast<double>(height_min)) / 32767.0;
    const double base = static_cast<double>(height_min);
    out.min_x = min_x;
    out.min_z = min_z;
    out.max_x = max_x;
    out.max_z = max_z;
    out.lowest = lowest * unit + base;
    // points is not zero here, because read_terrain passes only sectors with points to
    // sector_summary.
    out.mean = static_cast<double>(height_sum) / static_cast<double>(points) * unit + base;
    out.highest = highest * unit + base;
    return out;
}

/// Through the terrain reader, with the loader's progress lines and its messages; every
/// sector is checked as sector_export checks the one it exports.
void read_terrain(map_sources& sources) {
    problem_list problems;
    load_terrain(problems, print_progress_line);
    fail_on_problems(problems);
    // The sector checks below run after build_terrain_types, once the load's problems have been
    // refused.
    build_terrain_types();
    sources.has_terrain = true;
    sources.sector_rows = row_count;
    sources.sector_columns = row_length;
    for (int row = 0; row < row_count; ++row) {
        for (int column = 0; column < row_length; ++column) {
            const std::optional<sector_view> sector =
                check_sector(row, column, sector_check::triangles, problems);
            fail_on_problems(problems);
            if (sector->number_of_points == 0) {
                // Sectors without points are only counted, so sectors holds the rest in row-major
                // order.
                ++sources.sectors_without_points;
            } else {
                sources.sectors.push_back(sector_summary(*sector));
            }
        }
    }
    // Only the summaries outlive the loaded terrain, which is freed here.
    free_terrain();
}

}  // namespace

// Each input pairs a file name with its reader. announce_optional_input decides whether that
// reader runs, so an absent file leaves its has_ flag false and its layer empty.
map_sources read_map_sources() {
    map_sources sources;
    struct single_input {
        const char* name;
        void (*read)(map_sources&);
    };
    for (const single_input& input :
         {single_input{road_file_name, read_roads}, single_input{outline_file_name, read_outlines},
          single_input{bridge_file_name, read_bridge_layer}, single_input{node_file_name, read_nodes},
          single_input{path_file_name, read_paths}, single_input{graph_file_name, read_road_graph}}) {
        if (announce_optional_input(input.name)) input.read(sources);
    }

    // The terrain loader needs all three files.
    const char* const terrain_names[] = {sector_table_file_name, terrain_file_name, rgb_file_name};
    // The terrain is read only when all three of its files are announced as present.
    if (announce_input_trio(terrain_names, "terrain")) read_terrain(sources);

    // A present file that holds nothing still sets its flag, so only a folder with no inputs at
    // all reaches this refusal.
    if (!sources.has_roads && !sources.has_outlines && !sources.has_bridges && !sources.has_nodes &&
        !sources.has_paths && !sources.has_road_graph && !sources.has_terrain) {
        fail("nothing to export: none of %s, %s, %s, %s, %s, %s is here, nor all of %s, %s and %s",
             road_file_name, outline_file_name, bridge_file_name, node_file_name, path_file_name,
             graph_file_name, sector_table_file_name, terrain_file_name, rgb_file_name);
    }
    return sources;
}

void for_each_source_path(const std::function<void(const source_path&)>& visit) {
    // One source_path is reused for every path. Clearing its points keeps the vector's storage, so
    // the visitor must copy whatever it keeps beyond the call.
    source_path path;
    for (std::int32_t p = 0; p < paths.count; ++p) {
        const path_record& record = paths.paths[p];
        path.from_node = record.from_node;
        path.to_node = record.to_node;
        path.type = record.type;
        path.points.clear();
        // distance_sum adds point_distance of consecutive points' whole-metre x and z, with y
        // taking no part. A path of one point sums to 0.
        path.distance_sum = 0;
        for (std::int32_t i = 0; i < record.count; ++i) {
            const network_point& point = record.points[i];
            path.points.push_back({point.x, point.y, point.z});
            // The reader has checked that every point of a path of two or more points has
            // whole metres that fit an int32.
            if (i > 0) {
                const network_point& earlier = record.points[i - 1];
                path.distance_sum += point_distance(*whole_metres(earlier.x), *whole_metres(point.x),
                                                    *whole_metres(earlier.z), *whole_metres(point.z));
            }
        }
        visit(path);
    }
}
