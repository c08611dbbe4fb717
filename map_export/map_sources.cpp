#include "map_sources.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "bridges.hpp"
#include "byte_order.hpp"
#include "exporter.hpp"
#include "fail.hpp"
#include "file_io.hpp"
#include "land_cover_outline.hpp"
#include "lwob_writer.hpp"
#include "node_path_report.hpp"
#include "point_distance.hpp"
#include "road_file.hpp"
#include "road_graph_report.hpp"
#include "road_table.hpp"
#include "terrain.hpp"
#include "terrain_types.hpp"

namespace {

/// Present is anything by that name, or a name the file system cannot answer for: the
/// reader then says what is wrong with it.
bool present(const char* name) {
    std::error_code error;
    return std::filesystem::exists(name, error) || error;
}

/// The whole file, which must be present: a file that cannot be opened after all ends the
/// run with "cannot open <name>".
byte_buffer read_input(const char* name) {
    byte_buffer bytes;
    if (!read_whole_file(name, name, bytes)) fail("cannot open %s", name);
    std::printf("%s opened\n", name);
    return bytes;
}

void read_roads(map_sources& sources) {
    decode_road_file(read_input(road_file_name));
    sources.has_roads = true;
    for (std::int32_t i = 0; i < road_count; ++i) {
        source_road& road = sources.roads.emplace_back();
        road.attribute_1 = roads[i].attribute_1;
        road.attribute_2 = roads[i].attribute_2;
        for (std::int32_t j = 0; j < roads[i].point_count; ++j)
            road.points.push_back({roads[i].points[j].x, roads[i].points[j].z});
    }
}

void read_outlines(map_sources& sources) {
    const std::vector<outline_record> outlines = decode_land_cover_outline(read_input(outline_file_name));
    sources.has_outlines = true;
    for (const outline_record& record : outlines) {
        source_outline& outline = sources.outlines.emplace_back();
        outline.code = record.code;
        // The file stores whole centimetres.
        for (const outline_vertex& vertex : record.vertices)
            outline.vertices.push_back({vertex.x / 100.0, vertex.z / 100.0});
    }
}

void read_bridge_layer(map_sources& sources) {
    decode_bridge_file(read_input(bridge_file_name));
    sources.has_bridges = true;
    for (std::int32_t k = 0; k < bridge_count; ++k) {
        const bridge_record& bridge = bridges[k];
        sources.bridges.push_back({{bridge.end1.x, bridge.end1.z}, {bridge.end2.x, bridge.end2.z}});
    }
}

void read_nodes(map_sources& sources) {
    load_node_positions();
    sources.has_nodes = true;
    for (std::int32_t k = 0; k < number_of_nodes; ++k)
        sources.nodes.push_back({node_positions[k].x, node_positions[k].y, node_positions[k].z});
}

/// The paths stay in the reader's tables, which hold them compactly, until the writer has
/// taken them one by one.
void read_paths(map_sources& sources) {
    load_paths(false);
    sources.has_paths = true;
    sources.path_count = static_cast<std::size_t>(number_of_paths);
    sources.path_point_count = number_of_points;
}

void read_road_graph(map_sources& sources) {
    load_road_graph();
    sources.has_road_graph = true;
    for (std::int32_t k = 0; k < number_of_road_nodes; ++k) {
        const graph_node& record = road_nodes[k];
        source_graph_node& node = sources.road_graph.emplace_back();
        node.node = static_cast<std::int32_t>(record.node);
        for (std::uint32_t j = 0; j < record.number_of_links; ++j)
            node.links.push_back({static_cast<std::int32_t>(record.links[j].node), record.links[j].cost});
    }
    release_road_graph();
}

/// A sector that passed `check_sector_export` and has points.
source_sector sector_summary(int row, int column) {
    const terrain_sector& sector = sector_at(row, column);
    const std::size_t points = sector.number_of_points;
    source_sector out{};
    out.name = sector_file_name(row, column);
    out.name.resize(out.name.size() - 4);  // without ".lwo"
    out.row = row;
    out.column = column;
    out.point_count = static_cast<std::int64_t>(points);
    for_each_sector_triangle(sector,
                             [&out](unsigned, unsigned, unsigned, unsigned) { ++out.triangle_count; });

    std::uint64_t height_sum = 0;
    unsigned lowest = 0x7FFF, highest = 0;
    int min_x = 32767, min_z = 32767, max_x = -32768, max_z = -32768;
    for (std::size_t i = 0; i < points; ++i) {
        // Bit 15 of a height word is a marker, not part of the height.
        const unsigned height = get_u16_le(sector.heights + 2 * i) & 0x7FFFu;
        height_sum += height;
        lowest = std::min(lowest, height);
        highest = std::max(highest, height);
        const unsigned char* xz = sector.point_xz + 4 * i;
        const int x = static_cast<std::int16_t>(get_u16_le(xz));
        const int z = static_cast<std::int16_t>(get_u16_le(xz + 2));
        min_x = std::min(min_x, x);
        min_z = std::min(min_z, z);
        max_x = std::max(max_x, x);
        max_z = std::max(max_z, z);
    }
    const double unit = (static_cast<double>(height_max) - static_cast<double>(height_min)) / 32767.0;
    const double base = static_cast<double>(height_min);
    out.min_x = min_x;
    out.min_z = min_z;
    out.max_x = max_x;
    out.max_z = max_z;
    out.lowest = lowest * unit + base;
    out.mean = static_cast<double>(height_sum) / static_cast<double>(points) * unit + base;
    out.highest = highest * unit + base;
    return out;
}

/// Through the exporter's own loader, with its progress lines and its messages; every
/// sector is checked as sector_export checks the one it exports.
void read_terrain(map_sources& sources) {
    load_terrain();
    build_terrain_types();
    sources.has_terrain = true;
    sources.sector_rows = row_count;
    sources.sector_columns = row_length;
    for (int row = 0; row < row_count; ++row) {
        for (int column = 0; column < row_length; ++column) {
            check_sector_export(row, column);
            if (terrain_sectors[row][column].number_of_points == 0) {
                ++sources.sectors_without_points;
            } else {
                sources.sectors.push_back(sector_summary(row, column));
            }
        }
    }
    free_terrain();
}

}  // namespace

map_sources read_map_sources() {
    map_sources sources;
    struct single_input {
        const char* name;
        void (*read)(map_sources&);
    };
    for (const single_input& input :
         {single_input{road_file_name, read_roads}, single_input{outline_file_name, read_outlines},
          single_input{bridge_file_name, read_bridge_layer}, single_input{node_file_name, read_nodes},
          single_input{path_file_name, read_paths}, single_input{road_graph_file_name, read_road_graph}}) {
        if (present(input.name)) {
            input.read(sources);
        } else {
            std::printf("%s absent\n", input.name);
        }
    }

    // The terrain loader needs all three files.
    const char* const terrain_names[] = {sector_table_file_name, terrain_file_name, rgb_file_name};
    bool whole_terrain = true;
    for (const char* name : terrain_names) whole_terrain = whole_terrain && present(name);
    if (whole_terrain) {
        read_terrain(sources);
    } else {
        for (const char* name : terrain_names) {
            if (present(name)) {
                std::printf("%s not read: the terrain needs %s, %s and %s\n", name, sector_table_file_name,
                            terrain_file_name, rgb_file_name);
            } else {
                std::printf("%s absent\n", name);
            }
        }
    }

    if (!sources.has_roads && !sources.has_outlines && !sources.has_bridges && !sources.has_nodes &&
        !sources.has_paths && !sources.has_road_graph && !sources.has_terrain) {
        fail("nothing to export: none of %s, %s, %s, %s, %s, %s is here, nor all of %s, %s and %s",
             road_file_name, outline_file_name, bridge_file_name, node_file_name, path_file_name,
             road_graph_file_name, sector_table_file_name, terrain_file_name, rgb_file_name);
    }
    return sources;
}

void for_each_source_path(const std::function<void(const source_path&)>& visit) {
    source_path path;
    for (std::int32_t p = 0; p < number_of_paths; ++p) {
        const path_record& record = path_records[p];
        path.from_node = record.from_node;
        path.to_node = record.to_node;
        path.type = record.type;
        path.points.clear();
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
