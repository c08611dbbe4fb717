#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "byte_order.hpp"
#include "problems.hpp"

// "map.LCOV", the land-cover outline file: one closed polygon per road, in whole
// centimetres. Little-endian, no padding, no trailer.
//
//   road count              int32   number of outline records that follow
//   per road, in road table order:
//     outline code          int32   always 10
//     outline bytes         4 bytes always 0x80 0x40 0x00 0x00
//     vertex count          int32   2 * sections + 2; 0 for a road of fewer than two points
//     per vertex: x, z      int32   centimetres, the metres times 100.0 truncated toward zero
//
// The vertices of a road of n sections run out along the left-hand edge and back along the
// right-hand edge: q of quads 0 to n - 1, r of quad n - 1, s of quads n - 1 down to 0, p of
// quad 0. The polygon closes implicitly; the last vertex does not repeat the first.
//
// The reader keeps the code and the four bytes of each record as they stand (the road tool
// writes only 10 and 80 40 00 00), and ignores bytes after the last record.

/// The outline file's name.
inline constexpr const char* outline_file_name = "map.LCOV";

/// The largest "map.LCOV" the road tool writes: 256 outlines (its road table) of 1024
/// vertices (a road of 512 points). Readers read no more of the file, and counts that need
/// more are refused as a file too short for them.
inline constexpr std::size_t outline_file_max_bytes = 4 + 256 * (12 + 1024 * 8);

inline constexpr std::int32_t outline_code = 10;
inline constexpr unsigned char outline_bytes[4] = {0x80, 0x40, 0x00, 0x00};
inline constexpr std::size_t outline_header_bytes = 12;
inline constexpr std::size_t outline_vertex_bytes = 8;

/// One vertex of an outline, in whole centimetres as stored.
struct outline_vertex {
    std::int32_t x;
    std::int32_t z;
};

/// One outline record as stored.
struct outline_record {
    std::int32_t code;
    unsigned char bytes[4];
    std::vector<outline_vertex> vertices;
};

/// Reads "map.LCOV" bytes into one record per outline, in file order. Problems: "map.LCOV:
/// file ends before the road count", "road count N is negative", "file too short for N
/// outlines", "file ends inside outline R", "outline R has a negative vertex count (N)";
/// the records before the first problem are returned.
std::vector<outline_record> read_land_cover_outline(std::span<const unsigned char> bytes,
                                                    problem_list& problems);

/// Metres as the file stores them, whole centimetres truncated toward zero; nothing when
/// that is not a number or does not fit an int32.
std::optional<std::int32_t> outline_centimetres(double metres);

/// Appends the road count that begins the file.
void put_outline_count(byte_buffer& out, std::int32_t count);

/// Appends one record with the code 10, the four outline bytes and `vertices`.
void put_outline_record(byte_buffer& out, std::span<const outline_vertex> vertices);
