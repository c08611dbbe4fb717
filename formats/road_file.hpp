#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "byte_order.hpp"
#include "problems.hpp"

// "Grand.ROAD", the map's road file: a flat sequence of little-endian int32 values, with
// no magic number, no version and no trailer.
//
//   road count                 number of road entries that follow
//   road entries, one after another:
//     attribute_1              two words kept unchanged, never interpreted
//     attribute_2
//     point count              number of point entries that follow
//     point entries:
//       x                      whole centimetres
//       z                      whole centimetres
//
// A file with R roads and P points in all is 4 + 12 R + 8 P bytes. The road tool's table
// holds at most `road_file_max_roads` roads of `road_file_max_points` points, so a file
// beyond either is refused, and so no file it can load is larger than
// `road_file_max_bytes`; bytes after the last entry are not read.

/// The road file's name.
inline constexpr const char* road_file_name = "Grand.ROAD";

inline constexpr int road_file_max_roads = 256;
inline constexpr int road_file_max_points = 512;
inline constexpr std::size_t road_file_max_bytes =
    4 + road_file_max_roads * (12 + road_file_max_points * std::size_t{8});

/// A point as the road file stores it, in whole centimetres.
struct road_file_point {
    std::int32_t x;
    std::int32_t z;
};

/// One road entry as stored.
struct road_file_road {
    std::int32_t attribute_1;
    std::int32_t attribute_2;
    std::int32_t point_count;
    road_file_point points[road_file_max_points];
};

/// Reads road file bytes: the road count (checked first), then `visit(index, road)` for
/// each road entry in file order. Problems, in the words the road tool prints: "Grand.ROAD:
/// file ends before the road count", "road count N is negative", "N roads, more than the
/// 256 the road table holds", "file ends inside road I", "road I has a negative point count
/// (N)", "road I has N points, more than the 512 a road holds". Going on after a problem,
/// it still checks every road whose place the file gives. Returns the road count, or -1
/// when the count itself is faulty.
std::int32_t read_road_file(std::span<const unsigned char> bytes, problem_list& problems,
                            const std::function<void(std::int32_t, const road_file_road&)>& visit);

/// Appends the road count that begins a road file.
void put_road_count(byte_buffer& out, std::int32_t count);

/// Appends one road entry: its attribute words, its point count and its points.
void put_road_entry(byte_buffer& out, std::int32_t attribute_1, std::int32_t attribute_2,
                    const road_file_point* points, std::int32_t point_count);

/// A coordinate in metres as the nearest whole centimetre, or nothing when that does not
/// fit an int32 (or the value is not a number).
std::optional<std::int32_t> centimetres_from_metres(double metres);
