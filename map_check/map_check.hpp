#pragma once

#include <string>
#include <vector>

#include "findings.hpp"
#include "formats/network_files.hpp"
#include "program_inputs.hpp"

// map_check: reads every map file in the working folder through the formats' readers and the
// tools' own stages, with lists that keep going, and finds every problem. It writes nothing:
// derived outputs are made again in memory and compared with the files as they are made.

struct check_options {
    /// Metres per terrain unit, for comparing roads and network points with the terrain.
    double unit_metres = 1.0;
};

/// The horizontal extent of the terrain's points, in metres.
struct map_extent {
    bool known = false;
    double min_x = 0, max_x = 0, min_z = 0, max_z = 0;
};

inline bool inside_extent(const map_extent& extent, double x, double z) {
    return !extent.known ||
           (x >= extent.min_x && x <= extent.max_x && z >= extent.min_z && z <= extent.max_z);
}

/// The extent of a set of points, in metres, as they are added.
struct extent_builder {
    map_extent extent;
    void add(double x, double z) {
        if (!extent.known) {
            extent = {true, x, x, z, z};
            return;
        }
        extent.min_x = x < extent.min_x ? x : extent.min_x;
        extent.max_x = x > extent.max_x ? x : extent.max_x;
        extent.min_z = z < extent.min_z ? z : extent.min_z;
        extent.max_z = z > extent.max_z ? z : extent.max_z;
    }
};

/// "x 0 to 5760 m, z 0 to 5760 m"
std::string describe_extent(const map_extent& extent);

/// Present is anything by that name, or a name the file system cannot answer for (the
/// reader then says what is wrong with it).
bool file_present(const char* name);

/// True, with the error "cannot read <name> (Is a directory)" as the programs print it,
/// when `name` is a directory: read as a file it would end the run.
bool refuse_directory(check_report& report, const char* name);

/// A number for a summary: at most two decimals, no trailing zeros.
std::string short_number(double value);

/// The terrain trio and every sector, then every "*.lwo" named like a sector; returns the
/// terrain's extent in metres (not known without a terrain).
map_extent check_terrain(check_report& report, const check_options& options);

/// "Grand.ROAD", "ROAD.log", "bridge.dat", the cuts and the outlines, "quad_points_text.log",
/// "map.LCOV", and what road_merge reads below "drive_c".
void check_road_files(check_report& report, const map_extent& terrain);

/// The network's points, kept from `check_network_files` until they are measured against the
/// terrain's extent, which may still be in the making on another thread.
struct network_points {
    node_table nodes;  // "ROADS.NDE", when read whole
    path_table paths;  // "ROADS.WP", when read whole
};

/// Checks the road network's files and compares road_net_report's reports with the files;
/// keeps their points in `points` for `check_network_points`.
void check_network_files(check_report& report, network_points& points);

/// The network's points against the terrain's extent: a warning for each node position, and
/// for each path, with points outside it. Frees the tables.
void check_network_points(check_report& report, network_points& points, const map_extent& terrain);

/// Everything, in the working folder.
check_report check_map(const check_options& options);
