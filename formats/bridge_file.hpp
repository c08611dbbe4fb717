#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "byte_order.hpp"
#include "problems.hpp"

// "bridge.dat", the bridges at which roads are cut: little-endian, no magic number.
//
//   bridge count            int32   number of bridge entries that follow (at most 256)
//   per bridge, 40 bytes:
//     end1 x, y, z          float32 metres; the road is cut at end1 (the road tool keeps x, z)
//     end2 x, y, z          float32 metres; the road resumes at end2 (likewise)
//     four words            4 bytes each, not kept
//
// Bytes after the last entry are not read, so no file is read past `bridge_file_max_bytes`.

/// The bridge file's name.
inline constexpr const char* bridge_file_name = "bridge.dat";

inline constexpr int bridge_file_max_bridges = 256;
inline constexpr std::size_t bridge_entry_bytes = 40;
inline constexpr std::size_t bridge_file_max_bytes = 4 + bridge_file_max_bridges * bridge_entry_bytes;

struct bridge_file_entry {
    float end1_x, end1_y, end1_z;
    float end2_x, end2_y, end2_z;
    std::uint32_t trailing[4];
};

/// Reads "bridge.dat" bytes: the count, then `visit(k, bridge)` for each bridge in file
/// order. Problems, in the road tool's words: "bridge.dat: file ends before the bridge
/// count", "bridge count N is negative", "N bridges, more than the 256 the bridge table
/// holds", "file ends inside bridge K", "bridge K has an end that is not a finite number"
/// (x or z of either end; going on, every such bridge is named). Returns the count, or -1
/// when there is none.
std::int32_t read_bridge_file(std::span<const unsigned char> bytes, problem_list& problems,
                              const std::function<void(std::int32_t, const bridge_file_entry&)>& visit);

/// The bytes of a "bridge.dat" holding `bridges`, with their number as the count.
byte_buffer encode_bridge_file(const std::vector<bridge_file_entry>& bridges);
