#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_order.hpp"
#include "problems.hpp"
#include "stream_reader.hpp"

// "roads.dat", the road network as a graph, little-endian, no magic number:
//   float32 map_size_1, float32 map_size_2
//   int32   number_of_road_nodes n
//   n node entries back to back, 12 + 8 L bytes each:
//     int32 node                  the node's number, 0 to 16383
//     int32 ignored_value         read and dropped
//     int32 number_of_links L     0 to 127
//     L links, each:
//       int32 node                the linked node's number, 0 to 16383
//       int32 cost
// Within a link the node number comes first and the cost second. The number ranges are
// those of the packed records below. Bytes after the last entry are ignored.
//
// The reader reports a file that is cut short, holds a negative count or a value outside
// the ranges above, in messages naming the file ("roads.dat: file ends inside road node 2").

inline constexpr const char* graph_file_name = "roads.dat";

/// node, ignored_value and number_of_links of a node entry.
inline constexpr std::size_t road_node_header_size = 12;
inline constexpr std::size_t road_link_size = 8;

/// One link, packed into two 32-bit words.
struct graph_link {
    std::int32_t cost;
    std::uint32_t node : 14;
    std::uint32_t : 2;
    std::uint32_t link_preset_bits : 5;  // always 0
    std::uint32_t : 11;
};

/// One road node, packed into two 32-bit words and the reference to its links.
struct graph_node {
    std::uint32_t node : 14;
    std::uint32_t safe_radius : 14;  // always 28
    std::uint32_t : 4;
    std::uint32_t number_of_links : 7;
    std::uint32_t node_preset_bits : 7;  // always 1100100 in binary
    std::uint32_t : 18;
    /// Room for `number_of_links` + 1 links: one more than the node receives, left unset.
    graph_link* links;
};

inline constexpr std::int32_t max_graph_node_number = (1 << 14) - 1;
inline constexpr std::int32_t max_number_of_links = (1 << 7) - 1;
inline constexpr std::uint32_t safe_radius_value = 28;
inline constexpr std::uint32_t node_preset_pattern = 0b1100100;

/// "roads.dat" as read, on the heap until `free_road_graph`: the road nodes in file order.
struct road_graph {
    float map_size_1 = 0;
    float map_size_2 = 0;
    std::int32_t count = 0;
    graph_node* nodes = nullptr;
};

/// What `read_road_graph` hands over as it reads; any function may be null.
struct road_graph_handlers {
    void* context = nullptr;
    /// Map size 1, then map size 2, each as soon as it is read.
    void (*on_map_size)(void* context, int which, float size) = nullptr;
    /// The number of road nodes, once the file is known to have room for their headers.
    void (*on_count)(void* context, std::int32_t count) = nullptr;
    /// Road node `k`, links included, once every value of it is checked.
    void (*on_node)(void* context, std::int32_t k, const graph_node& node) = nullptr;
};

/// Reads "roads.dat" from `reader`, opened on it, into `graph`, handing each value over as it
/// is read. A node entry with a node number out of range, more than 127 links, or a link to a
/// node number out of range is a problem of that entry (its first fault only); a list that
/// keeps going goes on with the next entry. A negative number of links or a cut ends the
/// reading. Nothing is handed over after a problem.
void read_road_graph(stream_reader& reader, road_graph& graph, const road_graph_handlers& handlers,
                     problem_list& problems);

/// Frees the node table and the link arrays.
void free_road_graph(road_graph& graph);

// The writer, with the counts taken from the vectors given.

/// Within a link the file stores the node number first and the cost second.
struct road_link_entry {
    std::int32_t node;
    std::int32_t cost;
};

struct road_node_entry {
    std::int32_t node;
    std::int32_t ignored_value;
    std::vector<road_link_entry> links;
};

struct road_graph_entry {
    float map_size_1;
    float map_size_2;
    std::vector<road_node_entry> nodes;
};

/// The bytes of a "roads.dat" holding `graph`.
byte_buffer encode_road_graph_file(const road_graph_entry& graph);
