#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_order.hpp"
#include "problems.hpp"
#include "stream_reader.hpp"

// The node positions and paths of the road network. All values are little-endian; int32 is
// signed two's complement, float32 IEEE single precision, and coordinates are metres.
// Neither file has a magic number; bytes after the last entry are ignored.
//
// "ROADS.NDE", node positions, 4 + 12 N bytes:
//   int32   number_of_nodes N
//   N node positions, numbered from 0 in file order, 12 bytes each:
//     float32 X, float32 Y, float32 Z
//
// "ROADS.WP", paths:
//   int32   number_of_paths M
//   M path entries back to back, 16 + 12 C bytes each:
//     int32 from_node, int32 to_node, int32 type    taken as they stand, never looked up
//     int32 count C                                 the number of points
//     C points: float32 X, float32 Y, float32 Z     same layout as a node position
//
// Any float is a node position. A path of two or more points is measured between its
// points' X and Z truncated to whole metres, so every point of such a path needs an X and a
// Z whose whole part fits an int32.
//
// The readers report a file that is cut short, holds a negative count, or such a point, in
// messages naming the file ("ROADS.WP: file ends inside path 3").

inline constexpr const char* node_file_name = "ROADS.NDE";
inline constexpr const char* path_file_name = "ROADS.WP";

/// A node position or a path point.
inline constexpr std::size_t network_point_size = 12;
/// from_node, to_node, type and count of a path.
inline constexpr std::size_t path_header_size = 16;

/// A node position, or a point of a path, in metres, in the files' order X, Y, Z.
struct network_point {
    float x;
    float y;
    float z;
};

/// The node positions of "ROADS.NDE" in file order, on the heap until `free_node_table`.
struct node_table {
    std::int32_t count = 0;
    network_point* positions = nullptr;
};

/// One path; `points` refers to its slice of the table's point block.
struct path_record {
    std::int32_t from_node;
    std::int32_t to_node;
    std::int32_t type;
    std::int32_t count;
    network_point* points;
};

/// The paths of "ROADS.WP", on the heap until `free_path_table`.
struct path_table {
    std::int32_t count = 0;
    path_record* paths = nullptr;
    /// The points of all paths, path after path in file order.
    network_point* point_block = nullptr;
    std::size_t number_of_points = 0;
};

/// What `read_paths` hands over as it reads; either function may be null.
struct path_handlers {
    void* context = nullptr;
    /// The number of paths, once the file is known to have room for their headers.
    void (*on_count)(void* context, std::int32_t count) = nullptr;
    /// Path `p`, once its points are read and checked.
    void (*on_path)(void* context, std::int32_t p, const path_record& path) = nullptr;
};

/// Reads "ROADS.NDE" from `reader`, opened on it, into `nodes`. The file holds nothing that
/// lets a reader go on after a fault, so the first problem ends the reading.
void read_node_table(stream_reader& reader, node_table& nodes, problem_list& problems);

void free_node_table(node_table& nodes);

/// Reads "ROADS.WP" from `reader`, opened on it, into `paths`, in two passes: the first over
/// the path headers only sizes the point block, the second reads the points of each path into
/// its slice and hands the path over. A path with a point that cannot be measured is a
/// problem of that path; a list that keeps going goes on with the next path. A cut or a
/// negative count in a header is found by the first pass, before the points of any path: a
/// list that keeps going then still hears of the points of the paths before it. Nothing is
/// handed over after a problem.
void read_paths(stream_reader& reader, path_table& paths, const path_handlers& handlers,
                problem_list& problems);

void free_path_table(path_table& paths);

// Writers, with the counts taken from the vectors given.

/// A node position or path point to write.
using network_point_entry = network_point;

struct path_entry {
    std::int32_t from_node;
    std::int32_t to_node;
    std::int32_t type;
    std::vector<network_point_entry> points;
};

/// The bytes of a "ROADS.NDE" holding `nodes`.
byte_buffer encode_node_position_file(const std::vector<network_point_entry>& nodes);

/// The bytes of a "ROADS.WP" holding `paths`.
byte_buffer encode_path_file(const std::vector<path_entry>& paths);
