/*
 * Moves the road table to and from the road file's bytes. Loading reads the whole file, and the
 * format reader hands each stored road to a callback that fills its table slot, turning
 * centimetres into metres. Writing encodes the table and then a marker road made from the
 * screenshot markers, all in memory, before any output is opened.
 */
#include "road_file.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fail.hpp"
#include "file_io.hpp"
#include "road_table.hpp"

void load_road_file(const char* path, bool say_where) {
    std::printf("reading road file\n");
    byte_buffer bytes;
    if (!read_whole_file(path, road_file_name, bytes, road_file_max_bytes)) {
        // With `say_where` the message adds the path tried and errno's text; without it the short
        // message on the next line is used.
        if (say_where) fail("cannot open %s (%s: %s)", road_file_name, path, std::strerror(errno));
        fail("cannot open %s", road_file_name);
    }
    std::printf("%s opened\n", road_file_name);
    decode_road_file(bytes);
}

void decode_road_file(const byte_buffer& bytes) {
    problem_list problems;
    const std::int32_t count =
        read_road_file(bytes, problems, [](std::int32_t i, const road_file_road& stored) {
            road_record& road = roads[i];
            road.attribute_1 = stored.attribute_1;
            road.attribute_2 = stored.attribute_2;
            road.point_count = stored.point_count;
            // A road of n points has n - 1 sections: 5 points give 4, and a road of no points gets
            // -1.
            road.section_count = stored.point_count - 1;
            // A stored 12345 becomes 123.45 metres.
            for (std::int32_t j = 0; j < stored.point_count; ++j) {
                // The road file stores whole centimetres.
                road.points[j].x = stored.points[j].x / 100.0;
                road.points[j].z = stored.points[j].z / 100.0;
            }
        });
    // The callback has already written the slots, but `road_count` changes only once no problem
    // was found; any problem ends the run first.
    fail_on_problems(problems);
    road_count = count;
}

byte_buffer encode_road_file() {
    // The marker road makes one road more, and a file of more roads than the table holds
    // could not be loaded again.
    if (road_count >= max_roads) {
        fail("%s: the road table holds %d roads, which leaves no room for the marker road", road_file_name,
             road_count);
    }
    byte_buffer out;
    // Two roads in the table are written with a count of 3, the last being the marker road.
    put_road_count(out, road_count + 1);
    // One scratch array serves both the road points and the markers, so it is sized for the larger
    // of the two limits.
    road_file_point stored[max_road_points > max_markers ? max_road_points : max_markers];
    for (std::int32_t i = 0; i < road_count; ++i) {
        const road_record& road = roads[i];
        for (std::int32_t j = 0; j < road.point_count; ++j) {
            std::optional<std::int32_t> x = centimetres_from_metres(road.points[j].x);
            std::optional<std::int32_t> z = centimetres_from_metres(road.points[j].z);
            if (!x || !z)
                fail("%s: point %d of road %d cannot be stored in centimetres", road_file_name, j, i);
            stored[j] = {*x, *z};
        }
        put_road_entry(out, road.attribute_1, road.attribute_2, stored, road.point_count);
    }
    for (std::int32_t k = 0; k < marker_count; ++k) {
        // Markers are whole metres, so their centimetres are exact multiples of 100.
        std::optional<std::int32_t> x = centimetres_from_metres(markers[k].x);
        std::optional<std::int32_t> z = centimetres_from_metres(markers[k].z);
        if (!x || !z) fail("%s: marker %d cannot be stored in centimetres", road_file_name, k);
        stored[k] = {*x, *z};
    }
    // The marker road carries the attribute words of the last road; of none, zeros.
    const bool have_roads = road_count > 0;
    put_road_entry(out, have_roads ? roads[road_count - 1].attribute_1 : 0,
                   have_roads ? roads[road_count - 1].attribute_2 : 0, stored, marker_count);
    return out;
}

void write_road_file() {
    std::printf("writing road file\n");
    // Encoding comes before opening, so a point that cannot be stored ends the run with no output
    // opened.
    byte_buffer bytes = encode_road_file();
    output_file out = open_output(road_file_name, road_file_name);
    std::printf("%s opened\n", road_file_name);
    write_output(out, bytes.data(), bytes.size());
    commit_output(out);
}
