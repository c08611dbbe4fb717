#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_order.hpp"
#include "problems.hpp"
#include "terrain_types.hpp"

// The terrain of the map lies in three files in the working directory. Every number in them
// is little-endian; offsets count from the first byte of their file.
//
// "default.sec", the sector table: a 16-byte header, then row_count x row_length records of
// 48 bytes, row after row (all columns of row 0 in column order, then row 1, ...). Bytes
// after the last record are not read.
//
//   header   0  u32    not interpreted
//            4  u16    row_length: sectors in each row (the number of sector columns)
//            6  u16    row_count: sector rows
//            8  f32    height_min  \ one stored height unit is (height_max - height_min) / 32767;
//           12  f32    height_max  / the bounds are read, not applied
//   record   0  u16    number_of_points
//            2  u16    aux_words[0]
//            4  u16    number_of_polygons
//            6  u16    aux_words[1], 8 aux_words[2], 10 aux_words[3], 12 aux_words[4]
//           14  u16    read and dropped
//           16  i32    offset of heights         in "terrain.ffp"
//           20  i32    offset of point_xz        in "terrain.ffp"
//           24  i32    offset of vertex_indices  in "terrain.ffp"
//           28  i32    offset of polygon_codes   in "terrain.ffp"
//           32  i32    offset of type_runs       in "terrain.ffp"
//           36  i32    offset of aux_block       in "terrain.ffp"
//           40  i32    rgb_offset_1              in "default.rgb"
//           44  i32    rgb_offset_2              in "default.rgb"
//
// "terrain.ffp", the terrain geometry: a 32-bit word not interpreted, then the sectors'
// arrays wherever their records point:
//
//   heights         number_of_points u16: bits 0-14 the point's height in stored units
//                   (0 to 32767); bit 15 a marker that is masked off wherever a height is used
//   point_xz        number_of_points entries of i16 x, i16 z: the point's position in the
//                   horizontal plane, in terrain units
//   polygon_codes   number_of_polygons bytes: bits 0-6 the polygon's vertex count n (0 to 127);
//                   bit 7 set starts a new type run
//   type_runs       one terrain type number (a byte) per type run: polygon k has type
//                   type_runs[c], c being the number of polygons 0 to k (k included) whose code
//                   has bit 7 set, so a set bit on polygon 0 already gives it type_runs[1]
//   vertex_indices  the vertex lists of all polygons one after another, polygon k's n_k
//                   entries following those of polygons 0 to k - 1. An entry is a point number
//                   of the sector: an unsigned byte when number_of_points is 256 or less, a u16
//                   when it is 257 or more (`sector_vertex_entry_size`)
//   aux_block       not interpreted
//
// "default.rgb", the colour data: a 32-bit word not interpreted, then the blocks that
// rgb_offset_1 and rgb_offset_2 point at, which this tool only resolves.

/// The three files' names.
inline constexpr const char* sector_table_file_name = "default.sec";
inline constexpr const char* terrain_file_name = "terrain.ffp";
inline constexpr const char* rgb_file_name = "default.rgb";

/// One sector of the grid. Each reference points into `terrain_data` (or `rgb_data`) at the
/// record's offset for that array; it is null when the offset lies outside the file, so
/// that no pointer is ever formed outside a buffer. How much of an array really lies in the
/// file is checked by the code that reads it, for the sector it reads.
struct terrain_sector {
    std::int32_t rgb_offset_1;
    std::int32_t rgb_offset_2;
    std::uint16_t number_of_points;
    std::uint16_t number_of_polygons;
    std::uint16_t aux_words[5];
    const unsigned char* point_xz;
    const unsigned char* heights;
    const unsigned char* polygon_codes;
    const unsigned char* vertex_indices;
    const unsigned char* type_runs;
    const unsigned char* aux_block;
    const unsigned char* rgb_block_2;
    const unsigned char* rgb_block_1;
};

inline constexpr std::size_t sector_header_size = 16;
inline constexpr std::size_t sector_record_size = 48;

/// The whole of "terrain.ffp" and of "default.rgb" (mapped read-only by `load_terrain`).
extern std::span<const unsigned char> terrain_data;
extern std::span<const unsigned char> rgb_data;

extern std::uint16_t row_length;
extern std::uint16_t row_count;

/// The header's height bounds: one stored height unit is (height_max - height_min) / 32767
/// metres above height_min. The exporter writes stored units and never applies them.
extern float height_min;
extern float height_max;

/// `row_count` rows of `row_length` sectors: terrain_sectors[row][column].
extern terrain_sector** terrain_sectors;

inline constexpr unsigned polygon_new_run_bit = 0x80;
inline constexpr unsigned polygon_vertex_count_bits = 0x7F;
inline constexpr unsigned height_bits = 0x7FFF;

/// The loader's progress lines ("default.sec opened", "Allocating memory for terrain data
/// ...") go to the caller, which prints them or not.
using terrain_progress = void (*)(const char* line);

/// Opens the three terrain files, maps "terrain.ffp" and "default.rgb" and reads the sector
/// table, reporting each step to `progress` (when not null). Problems, each ending the load:
/// "cannot open default.sec" (and the others), "No memory for terrain data ..." / "No memory
/// for rgb data ..." (an empty file, or one that cannot be mapped), "cannot read NAME
/// (reason)", "default.sec: file ends inside the header", "default.sec: file ends before the
/// record of sector row R, column C is complete", "No memory for terrain_sectors ..." (no
/// rows), "No memory for terrain_sectors[R]" (no columns). True when the terrain is loaded.
bool load_terrain(problem_list& problems, terrain_progress progress);

/// The sector table part of `load_terrain` on bytes already in memory, for tests and fuzzing:
/// reads the header and records from `sector_file` and resolves their references into
/// `terrain` and `rgb`, which become `terrain_data` and `rgb_data` and must outlive the table.
bool load_terrain_from_bytes(std::span<const unsigned char> sector_file,
                             std::span<const unsigned char> terrain, std::span<const unsigned char> rgb,
                             problem_list& problems);

/// Frees the sector table and releases the mapped files; the tables are empty afterwards.
void free_terrain();

/// A sector's name, row and column with at least three digits each: "005x012".
std::string sector_name(int row, int column);

/// A sector whose arrays have been checked to lie inside "terrain.ffp": every read through
/// it stays inside the file.
struct sector_view {
    int row;
    int column;
    std::uint16_t number_of_points;
    std::uint16_t number_of_polygons;
    const unsigned char* heights;
    const unsigned char* point_xz;
    const unsigned char* polygon_codes;
    const unsigned char* vertex_indices;
    const unsigned char* type_runs;
};

/// How much is checked: the point arrays alone (to list or draw the points), or everything
/// that cutting the sector into triangles reads as well.
enum class sector_check { points, triangles };

/// Checks terrain_sectors[row][column] of the loaded terrain. Problems: "no sector at row R,
/// column C: the map has N rows of M sectors"; "terrain.ffp: the heights (point positions,
/// polygon codes, vertex lists, type runs) of sector row R, column C start outside the
/// file" or "... (N bytes at offset O) run past the end of the file"; for the triangles,
/// "terrain.ffp: polygon K of sector row R, column C has terrain type T, which names no
/// surface (types 1 to 61 do)" and "terrain.ffp: polygon K of sector row R, column C uses
/// point V, but the sector has only P points". Polygons of fewer than three vertices give
/// no triangle and are only stepped over. The view when the sector passed.
std::optional<sector_view> check_sector(int row, int column, sector_check what, problem_list& problems);

/// One point of a checked sector, in terrain units, with its stored height (the low 15
/// bits of its height word).
struct sector_point {
    int x;
    int z;
    unsigned height;
};

inline sector_point sector_point_at(const sector_view& sector, std::size_t i) {
    const unsigned char* xz = sector.point_xz + 4 * i;
    return {static_cast<std::int16_t>(get_u16_le(xz)), static_cast<std::int16_t>(get_u16_le(xz + 2)),
            get_u16_le(sector.heights + 2 * i) & height_bits};
}

/// Point numbers are bytes in a sector of up to 256 points, 16-bit words above.
inline std::size_t sector_vertex_entry_size(std::size_t number_of_points) {
    return number_of_points <= 256 ? 1 : 2;
}

/// The rectangle a checked sector's points span, in terrain units; `empty` for a sector
/// without points.
struct sector_span {
    bool empty;
    int min_x;
    int max_x;
    int min_z;
    int max_z;
};
sector_span sector_span_of(const sector_view& sector);

/// Point number `entry` of the sector's vertex lists.
inline unsigned sector_vertex_entry(const sector_view& sector, std::size_t entry) {
    if (sector_vertex_entry_size(sector.number_of_points) == 1) return sector.vertex_indices[entry];
    return get_u16_le(sector.vertex_indices + 2 * entry);
}

/// The triangles of a sector checked with `sector_check::triangles`: n - 2 for each polygon
/// of n >= 3 vertices.
std::uint32_t sector_triangle_count(const sector_view& sector);

/// Walks the polygons of a sector whose polygon codes, vertex lists and type runs lie in the
/// file, calling `visit(k, type_position, first_entry, vertex_count)` for polygon k: its
/// entry in the type runs and the first entry of its vertex list. The type position moves
/// one entry on at each code with bit 7 set, before that polygon takes its type; the vertex
/// lists are stepped over whether or not a polygon gives triangles.
template <typename visit_function>
void for_each_sector_polygon(const sector_view& sector, visit_function visit) {
    std::size_t type_position = 0;
    std::size_t first_entry = 0;
    for (int k = 0; k < sector.number_of_polygons; ++k) {
        const unsigned code = sector.polygon_codes[k];
        if ((code & polygon_new_run_bit) != 0) ++type_position;
        const unsigned vertex_count = code & polygon_vertex_count_bits;
        visit(k, type_position, first_entry, vertex_count);
        first_entry += vertex_count;
    }
}

/// Calls `visit(type, a, b, c)` for every triangle of a sector checked with
/// `sector_check::triangles`, in polygon order: the one place that cuts polygons into
/// triangles. A polygon of n >= 3 vertices gives n - 2 triangles: a fan type gives v0 v(i+1)
/// v(i+2), a strip type vi v(i+1) v(i+2) for even i and vi v(i+2) v(i+1) for odd i, so that
/// every triangle of a strip keeps one winding.
template <typename visit_function>
void for_each_sector_triangle(const sector_view& sector, visit_function visit) {
    for_each_sector_polygon(
        sector, [&](int, std::size_t type_position, std::size_t first_entry, unsigned vertex_count) {
            if (vertex_count < 3) return;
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
        });
}

// The writers, for the sample map, the tests and the fuzz seeds. They lay the arrays out
// one sector after another, each sector's in the order heights, point_xz, vertex_indices,
// polygon_codes, type_runs, aux_block in "terrain.ffp" and rgb block 1, rgb block 2 in
// "default.rgb", and point every record at its own sector's arrays.

struct terrain_file_point {
    std::uint16_t height_word;  // bits 0-14 the height, bit 15 the marker
    std::int16_t x;
    std::int16_t z;
};

struct terrain_file_sector {
    std::vector<terrain_file_point> points;     // their number is the record's number_of_points
    std::vector<std::uint8_t> polygon_codes;    // their number is the record's number_of_polygons
    std::vector<std::uint16_t> vertex_indices;  // stored as bytes when there are 256 points or fewer
    std::vector<std::uint8_t> type_runs;
    std::vector<std::uint8_t> aux_block;
    std::uint16_t aux_words[5] = {};
    std::uint16_t dropped_word = 0;  // the record's word at offset 14
    std::vector<std::uint8_t> rgb_block_1;
    std::vector<std::uint8_t> rgb_block_2;
};

struct terrain_map {
    std::uint32_t sector_file_word = 0;  // the leading words of the three files
    std::uint32_t terrain_file_word = 0;
    std::uint32_t rgb_file_word = 0;
    std::uint16_t row_length = 0;
    std::uint16_t row_count = 0;
    float height_min = 0;
    float height_max = 0;
    /// Written as records row after row, as many as there are, whatever the header says.
    std::vector<terrain_file_sector> sectors;
    /// Bytes after the last record.
    std::vector<std::uint8_t> sector_file_trailer;
};

/// "default.sec": the header, one record per sector, then the trailer.
byte_buffer encode_sector_file(const terrain_map& map);

/// "terrain.ffp": the leading word, then every sector's arrays.
byte_buffer encode_terrain_file(const terrain_map& map);

/// "default.rgb": the leading word, then every sector's two colour blocks.
byte_buffer encode_rgb_file(const terrain_map& map);

/// Where the record of sectors[index] points: the offsets of heights, point_xz,
/// vertex_indices, polygon_codes, type_runs and aux_block in "terrain.ffp", in that order.
struct terrain_sector_offsets {
    std::int32_t heights;
    std::int32_t point_xz;
    std::int32_t vertex_indices;
    std::int32_t polygon_codes;
    std::int32_t type_runs;
    std::int32_t aux_block;
};
terrain_sector_offsets terrain_offsets_of(const terrain_map& map, std::size_t index);
