#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What map_export writes, read from the map files in the working directory through the
// tools' own readers, as plain values: x east and z north in metres, the terrain in
// terrain units (scaled by the writer). This file and map_sources.cpp are the only places
// that know the readers.

struct source_point {
    double x;
    double z;
};

/// A node position or a path point as the network files store it: 32-bit float metres.
struct source_point3 {
    float x;
    float y;
    float z;
};

struct source_road {
    std::int32_t attribute_1;
    std::int32_t attribute_2;
    std::vector<source_point> points;  // metres
};

struct source_outline {
    std::int32_t code;
    std::vector<source_point> vertices;  // metres (the file's whole centimetres / 100)
};

struct source_bridge {
    source_point end1;
    source_point end2;
};

/// One path, handed out one at a time by `for_each_source_path`.
struct source_path {
    std::int32_t from_node;
    std::int32_t to_node;
    std::int32_t type;
    std::vector<source_point3> points;
    /// The sum of the whole-metre distances between consecutive points that road_net_report
    /// prints in its path report.
    std::int64_t distance_sum;
};

struct source_graph_link {
    std::int32_t node;
    std::int32_t cost;
};

struct source_graph_node {
    std::int32_t node;
    std::vector<source_graph_link> links;
};

/// One terrain sector that has points.
struct source_sector {
    std::string name;  // as sector_export names its object, without ".lwo": "005x012"
    int row;
    int column;
    std::int64_t point_count;
    std::int64_t triangle_count;
    double min_x;  // terrain units: the rectangle the points span
    double min_z;
    double max_x;
    double max_z;
    double lowest;  // metres: stored height x (height_max - height_min) / 32767 + height_min
    double mean;
    double highest;
};

/// Each `has_` flag says that the layer's input was present and read; a layer read from a
/// file that holds nothing is empty.
struct map_sources {
    bool has_roads = false;
    std::vector<source_road> roads;  // "Grand.ROAD"
    bool has_outlines = false;
    std::vector<source_outline> outlines;  // "map.LCOV"
    bool has_bridges = false;
    std::vector<source_bridge> bridges;  // "bridge.dat"
    bool has_nodes = false;
    std::vector<source_point3> nodes;  // "ROADS.NDE"
    bool has_paths = false;
    std::size_t path_count = 0;  // "ROADS.WP", handed out by for_each_source_path
    std::size_t path_point_count = 0;
    bool has_road_graph = false;
    std::vector<source_graph_node> road_graph;  // "roads.dat"
    bool has_terrain = false;
    int sector_rows = 0;
    int sector_columns = 0;
    std::size_t sectors_without_points = 0;
    std::vector<source_sector> sectors;  // row after row, sectors without points left out
};

/// Reads every map file that is present, in the order "Grand.ROAD", "map.LCOV", "bridge.dat",
/// "ROADS.NDE", "ROADS.WP", "roads.dat", then the terrain trio, printing one line for each:
/// "<name> opened" (and the terrain loader's progress lines) or "<name> absent". Every input
/// is checked whole here, every sector as sector_export checks it, so that nothing can be
/// refused once writing has begun. A present but faulty file ends the run with the message
/// of the program that owns its format; so does a folder with none of the inputs.
map_sources read_map_sources();

/// Hands each path of "ROADS.WP", read by `read_map_sources`, to `visit` in file order; the
/// path's points live only for the call.
void for_each_source_path(const std::function<void(const source_path&)>& visit);
