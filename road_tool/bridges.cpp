/*
 * Cuts roads at bridges: wherever a bridge's first end lies in the box spanned by a road segment,
 * the current piece ends at that end and a new piece begins at the bridge's second end.
 * `cut_roads` replays the same walk for each use: once to count the pieces and check them against
 * the table capacities, once to fill `split_roads`, after which the pieces are copied back over
 * `roads`. Bridges come from a whole-file read decoded into `bridges` and `bridge_count`. Only x
 * and z of road points are carried through the cut.
 */
#include "bridges.hpp"

#include <cmath>
#include <cstdio>

#include "fail.hpp"
#include "file_io.hpp"

namespace {

/// A road point as the box test sees it: x and z rounded to 32-bit floats.
bridge_end as_float_end(const road_point& point) {
    // Both corners and the tested end are compared at float precision; y is set to zero, and the
    // box test never reads it.
    return bridge_end{static_cast<float>(point.x), 0.0f, static_cast<float>(point.z)};
}

// Value-initialized, so every field other than x and z is zero.
road_point as_road_point(const bridge_end& end) {
    road_point point{};
    point.x = end.x;
    point.z = end.z;
    return point;
}

/// Walks the cuts of every road in table order, calling `close_piece(piece, points)` as
/// each piece is finished and `add_point(piece, index, point)` for each of its points.
template <typename AddPoint, typename ClosePiece>
std::int32_t cut_roads(AddPoint add_point, ClosePiece close_piece) {
    // Starts at -1 so that the first road's increment makes it piece 0; piece + 1 at the end is
    // then the number of pieces.
    std::int32_t piece = -1;
    for (std::int32_t i = 0; i < road_count; ++i) {
        const road_record& road = roads[i];
        ++piece;
        std::int32_t length = 0;
        // A road without points still becomes one empty piece.
        if (road.point_count == 0) close_piece(piece, 0);
        for (std::int32_t j = 0; j < road.point_count; ++j) {
            add_point(piece, length, road.points[j]);
            ++length;
            // The last point only closes the piece; there is no segment after it to test.
            if (j == road.point_count - 1) {
                close_piece(piece, length);
                break;
            }
            const bridge_end start = as_float_end(road.points[j]);
            const bridge_end end = as_float_end(road.points[j + 1]);
            // Every bridge whose end1 lies in the segment's box cuts it, in bridge table order.
            // For example, with points p0, p1, p2 and one bridge in the box of p0 to p1, the walk
            // gives piece 0 = p0, end1 (2 points) and piece 1 = end2, p1, p2 (3 points).
            for (std::int32_t k = 0; k < bridge_count; ++k) {
                if (point_in_box(start, bridges[k].end1, end) != 1) continue;
                add_point(piece, length, as_road_point(bridges[k].end1));
                close_piece(piece, length + 1);
                ++piece;
                add_point(piece, 0, as_road_point(bridges[k].end2));
                // The road's next point follows end2 at index 1.
                length = 1;
            }
        }
    }
    return piece + 1;
}

void print_points(const road_record& road) {
    for (std::int32_t j = 0; j < road.point_count; ++j) {
        std::printf("%d  %f  %f\n", j, road.points[j].x, road.points[j].z);
    }
}

}  // namespace

// False only when the file cannot be read; a file that reads but holds problems ends the run
// inside decode_bridge_file.
bool read_bridges() {
    byte_buffer bytes;
    if (!read_whole_file(bridge_file_name, bridge_file_name, bytes, bridge_file_max_bytes)) {
        std::printf("cannot open %s\n", bridge_file_name);
        return false;
    }
    std::printf("%s opened\n", bridge_file_name);
    decode_bridge_file(bytes);
    std::printf("Bridge data read in\n");
    return true;
}

void decode_bridge_file(const byte_buffer& bytes) {
    problem_list problems;
    const std::int32_t count =
        read_bridge_file(bytes, problems, [](std::int32_t k, const bridge_file_entry& stored) {
            bridge_record& bridge = bridges[k];
            bridge.end1 = bridge_end{stored.end1_x, 0.0f, stored.end1_z};
            bridge.end2 = bridge_end{stored.end2_x, 0.0f, stored.end2_z};
        });
    fail_on_problems(problems);
    bridge_count = count;
}

// Returns 1 when b lies in the box with corners a and c, edges included, else 0. For example, a
// (0, 0), c (10, -5) and b (10, 0) give 1, since 10 <= 10 and 0 <= 0.
int point_in_box(bridge_end a, bridge_end b, bridge_end c) {
    const float low_x = a.x < c.x ? a.x : c.x;
    const float high_x = a.x < c.x ? c.x : a.x;
    const float low_z = a.z < c.z ? a.z : c.z;
    const float high_z = a.z < c.z ? c.z : a.z;
    if (low_x > b.x || b.x > high_x || low_z > b.z || b.z > high_z) return 0;
    return 1;
}

namespace {

/// Counts the pieces of the cuts and adds the problems of those that do not fit the road
/// table, in the words of the road tool; a list that does not keep going gets only the
/// first. The tables do not change.
std::int32_t check_cut_pieces(problem_list& problems) {
    bool said_too_many = false;
    // Passes an add_point that does nothing, so this walk writes no table.
    return cut_roads([](std::int32_t, std::int32_t, const road_point&) {},
                     [&](std::int32_t piece, std::int32_t points) {
                         // Once the list says to stop, later pieces add nothing.
                         if (should_stop(problems)) return;
                         // piece is an index, so piece == max_roads is the first piece that does
                         // not fit; every overflowing piece after it is skipped without a length
                         // check.
                         if (piece >= max_roads) {
                             if (!said_too_many) {
                                 add_problem(problems,
                                             "%s: cutting the roads at the bridges makes more than the %d "
                                             "roads the road table holds",
                                             bridge_file_name, max_roads);
                             }
                             said_too_many = true;
                             return;
                         }
                         // For a cut piece, points already counts the bridge end that closes it.
                         if (points > max_road_points) {
                             add_problem(problems,
                                         "%s: cutting the roads at the bridges makes road %d of %d points, "
                                         "more than the %d a road holds",
                                         bridge_file_name, piece, points, max_road_points);
                         }
                     });
}

/// Builds the pieces in `split_roads`; the caller has checked that they fit.
void fill_split_roads() {
    // Writes only x and z, at indices that check_cut_pieces has bounded.
    cut_roads(
        [](std::int32_t piece, std::int32_t index, const road_point& point) {
            split_roads[piece].points[index].x = point.x;
            split_roads[piece].points[index].z = point.z;
        },
        [](std::int32_t piece, std::int32_t points) { split_roads[piece].point_count = points; });
}

/// The pieces replace the roads.
void copy_back_split_roads(std::int32_t piece_count) {
    // Roads at or past piece_count keep their old contents.
    road_count = piece_count;
    for (std::int32_t i = 0; i < piece_count; ++i) {
        road_record& road = roads[i];
        road.point_count = split_roads[i].point_count;
        // One section fewer than points, since a section joins two consecutive points.
        road.section_count = road.point_count - 1;
        for (std::int32_t j = 0; j < road.point_count; ++j) {
            road.points[j].x = split_roads[i].points[j].x;
            road.points[j].z = split_roads[i].points[j].z;
        }
    }
}

}  // namespace

// Returns -1 with the problems when the pieces would not fit, leaving every table unchanged;
// otherwise the piece count, with the roads replaced.
std::int32_t cut_roads_at_bridges(problem_list& problems) {
    const std::int32_t piece_count = check_cut_pieces(problems);
    if (has_problems(problems)) return -1;
    fill_split_roads();
    copy_back_split_roads(piece_count);
    return piece_count;
}

void split_roads_at_bridges() {
    std::printf("Original road count = %d\n", road_count);

    // Count first, so that a cut beyond the table's capacities changes nothing.
    problem_list problems;
    // Ends the run on any problem, so the printing below always has pieces that fit.
    const std::int32_t piece_count = check_cut_pieces(problems);
    fail_on_problems(problems);
    fill_split_roads();

    // roads still holds the uncut roads here; only split_roads has been filled.
    for (std::int32_t i = 0; i < road_count; ++i) {
        std::printf("Road %d\n\n", i);
        print_points(roads[i]);
        std::printf("\n");
    }
    for (std::int32_t k = 0; k < bridge_count; ++k) {
        std::printf("Bridge %d\n\n", k);
        std::printf("end1 = %f  %f\n", static_cast<double>(bridges[k].end1.x),
                    static_cast<double>(bridges[k].end1.z));
        std::printf("end2 = %f  %f\n", static_cast<double>(bridges[k].end2.x),
                    static_cast<double>(bridges[k].end2.z));
        std::printf("\n");
    }
    for (std::int32_t i = 0; i < piece_count; ++i) {
        std::printf("Road %d\n\n", i);
        print_points(split_roads[i]);
        std::printf("\n");
    }
    std::printf("The new road count is %d\n", piece_count);
    // Copied back only after printing, so the first listing shows the roads as they were before
    // the cut.
    copy_back_split_roads(piece_count);
}
