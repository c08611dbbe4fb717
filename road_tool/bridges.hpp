#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_order.hpp"
#include "formats/bridge_file.hpp"
#include "problems.hpp"
#include "road_table.hpp"

// The road tool's stages over "bridge.dat" (its layout: formats/bridge_file.hpp).

/// Stage: prints "bridge.dat opened" and reads "bridge.dat" from the working directory into
/// `bridges` and `bridge_count`, then prints "Bridge data read in". When the file cannot be
/// opened it prints "cannot open bridge.dat" and returns false, and the run goes on with
/// the bridge table as it was.
bool read_bridges();

/// Decodes "bridge.dat" bytes into the bridge table; the checks of `read_bridges`.
void decode_bridge_file(const byte_buffer& bytes);

/// 1 when `b` lies in the rectangle spanned by `a` and `c` on x and z, bounds included,
/// else 0; compared as 32-bit floats.
int point_in_box(bridge_end a, bridge_end b, bridge_end c);

/// Stage: cuts every road whose section holds a bridge's end1 in its bounding rectangle:
/// the piece ends at end1 and the next piece begins at end2. The pieces replace the roads
/// (each keeps the attribute words of the slot it lands in), and the console gets the old
/// roads, the bridges and the pieces. A cut that would make more roads than the table holds
/// ends the run with a message before the table changes. The quads are left stale.
void split_roads_at_bridges();

/// The cuts of `split_roads_at_bridges` without a line on the console: adds every piece that
/// does not fit the road table to `problems`, in the same words, and then changes nothing
/// and returns -1; else cuts the roads and returns the new road count.
std::int32_t cut_roads_at_bridges(problem_list& problems);
