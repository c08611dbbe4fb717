/*
 * Reads and writes the road file. read_road_file checks the count, then reads each entry's two
 * attributes, point count and x, z pairs into one reused heap entry, and hands it to `visit` while
 * no problem is recorded. An entry over the point limit is stepped over when the list keeps going;
 * a fault that hides where the next entry starts ends the reading. The writers append the count
 * and then one entry per call. centimetres_from_metres rounds metres to whole int32 centimetres.
 */
#include "road_file.hpp"

#include <cmath>
#include <memory>

#include "byte_reader.hpp"

std::int32_t read_road_file(std::span<const unsigned char> bytes, problem_list& problems,
                            const std::function<void(std::int32_t, const road_file_road&)>& visit) {
    const char* name = road_file_name;
    byte_reader reader = make_byte_reader(bytes, name);
    auto left = [&] { return bytes_left(reader); };
    auto take = [&] { return take_i32_le(reader); };
    if (left() < 4) {
        add_problem(problems, "%s: file ends before the road count", name);
        return -1;
    }
    const std::int32_t count = take();
    if (count < 0) {
        add_problem(problems, "%s: road count %d is negative", name, count);
        return -1;
    }
    if (count > road_file_max_roads) {
        add_problem(problems, "%s: %d roads, more than the %d the road table holds", name, count,
                    road_file_max_roads);
        // When the list keeps going, the entries are still read and checked, though none is
        // visited, since a problem is now recorded.
        if (should_stop(problems)) return count;
    }
    // One entry at a time, 4 KiB of points: the caller keeps what it needs.
    const auto road = std::make_unique<road_file_road>();
    for (std::int32_t i = 0; i < count; ++i) {
        // 12 bytes: the two attributes and the point count.
        if (left() < 12) {
            add_problem(problems, "%s: file ends inside road %d", name, i);
            return count;
        }
        road->attribute_1 = take();
        road->attribute_2 = take();
        const std::int32_t points = take();
        if (points < 0) {
            // The entry's size is unknown: nothing after it can be found.
            add_problem(problems, "%s: road %d has a negative point count (%d)", name, i, points);
            return count;
        }
        // Divide, don't multiply: the count is checked against the bytes actually there.
        const bool cut_short = left() / 8 < static_cast<std::size_t>(points);
        // The point limit is checked before the cut, so an oversized road gets its own problem; if
        // the list goes on and its points are all there, they are stepped over and the next road
        // is read.
        if (points > road_file_max_points) {
            add_problem(problems, "%s: road %d has %d points, more than the %d a road holds", name, i, points,
                        road_file_max_points);
            if (should_stop(problems) || cut_short) return count;
            // 8 * points bytes, known to be present because cut_short is false.
            skip_checked_bytes(reader, 8 * static_cast<std::size_t>(points));
            continue;
        }
        if (cut_short) {
            add_problem(problems, "%s: file ends inside road %d", name, i);
            return count;
        }
        // Only counts up to road_file_max_points reach here.
        road->point_count = points;
        for (std::int32_t j = 0; j < points; ++j) {
            road->points[j].x = take();
            road->points[j].z = take();
        }
        // The same entry is overwritten by the next road, so `visit` must copy whatever it keeps.
        if (!has_problems(problems)) visit(i, *road);
    }
    // The file's count is returned even when reading stopped early; -1 means no count was read.
    return count;
}

std::optional<std::int32_t> centimetres_from_metres(double metres) {
    double centimetres = metres * 100.0;
    // Whatever rounds into the int32 range; false for not-a-number as well.
    if (!(centimetres > -2147483648.5 && centimetres < 2147483647.5)) return std::nullopt;
    // llround rounds halves away from zero: 0.125 m gives 12.5 and is stored as 13, and -0.125 m
    // as -13.
    return static_cast<std::int32_t>(std::llround(centimetres));
}

void put_road_count(byte_buffer& out, std::int32_t count) { put_i32_le(out, count); }

void put_road_entry(byte_buffer& out, std::int32_t attribute_1, std::int32_t attribute_2,
                    const road_file_point* points, std::int32_t point_count) {
    put_i32_le(out, attribute_1);
    put_i32_le(out, attribute_2);
    // point_count must be the number of entries in `points`; the entry takes 12 + 8 * point_count
    // bytes.
    put_i32_le(out, point_count);
    for (std::int32_t j = 0; j < point_count; ++j) {
        put_i32_le(out, points[j].x);
        put_i32_le(out, points[j].z);
    }
}
