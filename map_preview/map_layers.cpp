/*
 * Reads the map files present in the working directory into map_layers for a picture. Roads,
 * outlines, bridges, nodes and paths become x/z points in metres, and the terrain becomes one cell
 * per sector with points plus a shaded raster. read_map_layers tries the five single files in
 * order, then the terrain trio, and refuses a folder where none is present. Network points whose x
 * or z is not finite are dropped, with one counted line per file. terrain_cell_of and
 * stale_outline_note are also offered on their own.
 */
#include "map_layers.hpp"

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
#include "formats/terrain_files.hpp"
#include "problems.hpp"
#include "program_inputs.hpp"
#include "road_file.hpp"
#include "road_table.hpp"
#include "terrain_raster.hpp"

namespace {

// One polyline per road, keeping only x and z of each point from the global table that
// decode_road_file fills.
void read_roads(map_layers& layers) {
    decode_road_file(read_input_file(road_file_name, road_file_max_bytes));
    layers.has_roads = true;
    for (std::int32_t i = 0; i < road_count; ++i) {
        map_polyline& road = layers.roads.emplace_back();
        for (std::int32_t j = 0; j < roads[i].point_count; ++j)
            road.push_back({roads[i].points[j].x, roads[i].points[j].z});
    }
}

// Each outline becomes one polyline in metres; its code is not kept.
void read_outlines(map_layers& layers) {
    problem_list problems;
    const std::vector<outline_record> outlines =
        read_land_cover_outline(read_input_file(outline_file_name, outline_file_max_bytes), problems);
    fail_on_problems(problems);
    layers.has_outlines = true;
    for (const outline_record& outline : outlines) {
        map_polyline& polygon = layers.outlines.emplace_back();
        // The file stores whole centimetres.
        for (const outline_vertex& vertex : outline.vertices)
            polygon.push_back({vertex.x / 100.0, vertex.z / 100.0});
    }
}

void read_bridge_layer(map_layers& layers) {
    decode_bridge_file(read_input_file(bridge_file_name, bridge_file_max_bytes));
    layers.has_bridges = true;
    for (std::int32_t k = 0; k < bridge_count; ++k) {
        const bridge_record& bridge = bridges[k];
        layers.bridges.push_back(
            {map_point{bridge.end1.x, bridge.end1.z}, map_point{bridge.end2.x, bridge.end2.z}});
    }
}

/// The network's readers take any float as a node position, and a not-a-number or an
/// infinity has no place in a picture: such points are left out and counted.
bool drawable(const network_point& point) { return std::isfinite(point.x) && std::isfinite(point.z); }

// Prints nothing when the count is zero, so a file whose points are all finite adds no line.
void say_left_out(const char* name, std::size_t count, const char* what) {
    if (count > 0) std::printf("%s: %s left out, not finite: %zu\n", name, what, count);
}

stream_reader network_input;

// Only x and z of each finite node position are kept; the table is freed after copying.
void read_nodes(map_layers& layers) {
    open_input_stream(node_file_name, network_input);
    node_table nodes;
    problem_list problems;
    read_node_table(network_input, nodes, problems);
    fail_on_problems(problems);
    close_stream_reader(network_input);
    layers.has_nodes = true;
    std::size_t left_out = 0;
    for (std::int32_t k = 0; k < nodes.count; ++k) {
        if (drawable(nodes.positions[k])) {
            layers.nodes.push_back({nodes.positions[k].x, nodes.positions[k].z});
        } else {
            ++left_out;
        }
    }
    free_node_table(nodes);
    say_left_out(node_file_name, left_out, "node positions");
}

void read_paths(map_layers& layers) {
    open_input_stream(path_file_name, network_input);
    path_table paths;
    problem_list problems;
    ::read_paths(network_input, paths, path_handlers{}, problems);
    fail_on_problems(problems);
    close_stream_reader(network_input);
    layers.has_paths = true;
    std::size_t left_out = 0;
    for (std::int32_t p = 0; p < paths.count; ++p) {
        const path_record& path = paths.paths[p];
        // The polyline is added before its points are tested, so a path whose points are all left
        // out still yields an empty polyline, and layers.paths keeps one entry per path in the
        // file.
        map_polyline& line = layers.paths.emplace_back();
        for (std::int32_t i = 0; i < path.count; ++i) {
            if (drawable(path.points[i])) {
                line.push_back({path.points[i].x, path.points[i].z});
            } else {
                ++left_out;
            }
        }
    }
    free_path_table(paths);
    say_left_out(path_file_name, left_out, "path points");
}

/// The picture of the loaded terrain, from the sectors whose cells were read.
terrain_image read_terrain_picture(const std::vector<terrain_cell>& cells) {
    std::uint64_t points = 0;
    // The points of every cell are totalled through terrain_sectors before the raster is started
    // with that total.
    for (const terrain_cell& cell : cells) points += terrain_sectors[cell.row][cell.column].number_of_points;
    terrain_raster raster = start_terrain_raster(cells, points);
    for (const terrain_cell& cell : cells) {
        // The cells were read from sectors whose points passed this check.
        problem_list problems;
        // The problems are never examined here. If check_sector refused a sector, it would simply
        // be missing from the raster.
        if (const std::optional<sector_view> sector =
                check_sector(cell.row, cell.column, sector_check::points, problems)) {
            add_sector_to_raster(raster, *sector);
        }
    }
    // One stored height unit in terrain units, from the header's bounds when they make sense.
    double height_unit = (static_cast<double>(height_max) - height_min) / 32767;
    // A span that is zero, negative or not finite falls back to 1/32 per unit. Bounds 0 and 1024
    // give 1024/32767, about 0.03125, while equal bounds give 0 and take 1/32.
    if (!std::isfinite(height_unit) || height_unit <= 0) height_unit = 1.0 / 32;
    return {raster.width, raster.height, raster.left,
            raster.top,   raster.pixel,  shade_terrain_raster(raster, height_unit)};
}

/// Through the exporter's own loader, with its progress lines and its messages.
void read_terrain(map_layers& layers) {
    problem_list problems;
    load_terrain(problems, print_progress_line);
    fail_on_problems(problems);
    layers.has_terrain = true;
    layers.sector_rows = row_count;
    layers.sector_columns = row_length;
    for (int row = 0; row < row_count; ++row) {
        for (int column = 0; column < row_length; ++column) {
            terrain_cell cell{};
            // terrain_cell_of returns false for sectors without points, so only sectors with
            // points become cells, in row-major order.
            if (terrain_cell_of(row, column, cell)) layers.cells.push_back(cell);
        }
    }
    // The picture is built before free_terrain because it reads the sectors again.
    layers.picture = read_terrain_picture(layers.cells);
    free_terrain();
}

}  // namespace

// Returns false for a sector without points, leaving cell untouched. Otherwise it fills cell with
// the rectangle its points span in terrain units and the mean of their stored heights, unscaled.
// Heights 100, 200 and 600, for example, give a mean of 300.
bool terrain_cell_of(int row, int column, terrain_cell& cell) {
    problem_list problems;
    const std::optional<sector_view> sector = check_sector(row, column, sector_check::points, problems);
    fail_on_problems(problems);
    const std::size_t points = sector->number_of_points;
    if (points == 0) return false;
    std::uint64_t height_sum = 0;
    // The starting extremes lie at the far ends of a 16-bit signed coordinate, so any point within
    // that range replaces them.
    int min_x = 32767, min_z = 32767, max_x = -32768, max_z = -32768;
    for (std::size_t i = 0; i < points; ++i) {
        const sector_point point = sector_point_at(*sector, i);
        height_sum += point.height;
        const int x = point.x;
        const int z = point.z;
        min_x = std::min(min_x, x);
        min_z = std::min(min_z, z);
        max_x = std::max(max_x, x);
        max_z = std::max(max_z, z);
    }
    cell = {row,
            column,
            static_cast<double>(min_x),
            static_cast<double>(min_z),
            static_cast<double>(max_x),
            static_cast<double>(max_z),
            static_cast<double>(height_sum) / static_cast<double>(points)};
    return true;
}

// Returns a note naming whichever of the road and bridge files was written after the outline file,
// such as "<outline> is older than <road> and <bridge>: run road_outline again". It returns an
// empty string when none is newer or the outline's time cannot be read. A road or bridge file
// whose time cannot be read is skipped.
std::string stale_outline_note() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_time_type outline_time = fs::last_write_time(outline_file_name, error);
    if (error) return {};
    std::string newer;
    for (const char* name : {road_file_name, bridge_file_name}) {
        // Reusing error is sound, because the error_code overload of last_write_time clears it on
        // success, so one file's failure does not carry over to the next.
        const fs::file_time_type time = fs::last_write_time(name, error);
        if (error || time <= outline_time) continue;
        if (!newer.empty()) newer += " and ";
        newer += name;
    }
    if (newer.empty()) return {};
    return std::string(outline_file_name) + " is older than " + newer + ": run road_outline again";
}

map_layers read_map_layers() {
    map_layers layers;
    struct single_input {
        const char* name;
        void (*read)(map_layers&);
    };
    for (const single_input& input :
         {single_input{road_file_name, read_roads}, single_input{outline_file_name, read_outlines},
          single_input{bridge_file_name, read_bridge_layer}, single_input{node_file_name, read_nodes},
          single_input{path_file_name, read_paths}}) {
        // Each pair of name and reader runs only when announce_optional_input reports the file
        // present, leaving an absent layer empty with its flag false.
        if (announce_optional_input(input.name)) input.read(layers);
    }

    // The terrain loader needs all three files.
    const char* const terrain_names[] = {sector_table_file_name, terrain_file_name, rgb_file_name};
    if (announce_input_trio(terrain_names, "terrain")) read_terrain(layers);

    // A present file that holds nothing still sets its flag, so only a folder with none of the
    // inputs reaches this refusal.
    if (!layers.has_roads && !layers.has_outlines && !layers.has_bridges && !layers.has_nodes &&
        !layers.has_paths && !layers.has_terrain) {
        fail("nothing to draw: none of %s, %s, %s, %s, %s is here, nor all of %s, %s and %s", road_file_name,
             outline_file_name, bridge_file_name, node_file_name, path_file_name, sector_table_file_name,
             terrain_file_name, rgb_file_name);
    }
    return layers;
}
