#pragma once

#include "byte_order.hpp"
#include "terrain.hpp"
#include "terrain_types.hpp"

// One terrain sector as a LightWave object: an IFF "FORM" of type "LWOB", big-endian
// throughout. With P the sector's points and T the triangles its polygons give:
//
//   "FORM"  u32 12 P + 10 T + 2590 (every byte after this field)  "LWOB"
//   "SRFS"  u32 488   61 surface names of 8 bytes, "0000001\0" to "0000061\0": the surface of
//                     terrain type t is the t-th name, so surface numbers are type numbers
//   "PNTS"  u32 12 P  per point f32 x, y, z: x and z from point_xz, y the stored height,
//                     all in terrain units as stored
//   "POLS"  u32 10 T  per triangle u16 3, three u16 point numbers, u16 surface number
//   61 x    "SURF" u32 26, the name, "COLR" u16 4, red, green, blue, 0, "LUMI" u16 2, u16 170
//
// A polygon of n vertices gives n - 2 triangles (none below 3): a fan type gives v0 v(i+1)
// v(i+2), a strip type vi v(i+1) v(i+2) for even i and vi v(i+2) v(i+1) for odd i, so that
// every triangle of a strip keeps one winding.

/// Calls `visit(type, a, b, c)` for every triangle of a sector that passed
/// `check_sector_export`, in the object's order and with the object's corners: the one
/// place that cuts polygons into triangles.
template <typename visit_function>
void for_each_sector_triangle(const terrain_sector& sector, visit_function visit);

/// Point number `entry` of the sector's vertex lists: a byte in a sector of up to 256
/// points, a 16-bit word above.
inline unsigned sector_vertex_entry(const terrain_sector& sector, std::size_t entry) {
    if (sector.number_of_points <= 256) return sector.vertex_indices[entry];
    return get_u16_le(sector.vertex_indices + 2 * entry);
}

/// Ends the run with a message unless terrain_sectors[row][column] exists and exporting it
/// reads only inside "terrain.ffp" and writes a valid object: each array the export reads
/// lies in the file, and every polygon that gives triangles has a type of 1 to 61 and point
/// numbers below the sector's number of points. Polygons that give no triangles are only
/// counted and stepped over, as the writer does.
void check_sector_export(int row, int column);

/// The object's bytes for a sector that passed `check_sector_export`. The triangles are
/// counted in a first pass over the polygon codes, so every size is known when written.
byte_buffer encode_sector_lwo(const terrain_sector& sector);

/// Checks the sector, then replaces `file_name` with its object, printing "<name> opened ...".
/// The old file stays as it was when anything fails.
void write_sector_lwo(int row, int column, const char* file_name);

template <typename visit_function>
void for_each_sector_triangle(const terrain_sector& sector, visit_function visit) {
    // The type position moves one entry on at each code with bit 7 set, before that polygon
    // takes its type; the vertex lists are stepped over whether or not a polygon gives
    // triangles.
    std::size_t type_position = 0;
    std::size_t first_entry = 0;
    for (int k = 0; k < sector.number_of_polygons; ++k) {
        const unsigned code = sector.polygon_codes[k];
        if ((code & 0x80) != 0) ++type_position;
        const unsigned vertex_count = code & 0x7F;
        if (vertex_count >= 3) {
            const unsigned type = sector.type_runs[type_position];
            const bool is_strip = terrain_types[type].is_strip != 0;
            auto v = [&](unsigned j) { return sector_vertex_entry(sector, first_entry + j); };
            for (unsigned i = 0; i + 2 < vertex_count; ++i) {
                if (!is_strip) {
                    visit(type, v(0), v(i + 1), v(i + 2));
                } else if (i % 2 == 0) {
                    visit(type, v(i), v(i + 1), v(i + 2));
                } else {
                    visit(type, v(i), v(i + 2), v(i + 1));
                }
            }
        }
        first_entry += vertex_count;
    }
}
