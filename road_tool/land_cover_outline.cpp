#include "land_cover_outline.hpp"

#include <cstdio>
#include <optional>

#include "fail.hpp"
#include "file_io.hpp"
#include "road_table.hpp"

namespace {

/// A corner in whole centimetres; the road's index names it in the message when the value
/// has no int32 form.
outline_vertex outline_corner(const road_point& corner, std::int32_t road_index) {
    const std::optional<std::int32_t> x = outline_centimetres(corner.x);
    const std::optional<std::int32_t> z = outline_centimetres(corner.z);
    if (!x || !z) {
        fail("%s: the outline of road %d has a corner that cannot be stored in centimetres",
             outline_file_name, road_index);
    }
    return {*x, *z};
}

}  // namespace

byte_buffer encode_land_cover_outline() {
    byte_buffer out;
    put_outline_count(out, road_count);
    // At most 2 * 511 + 2 corners a road.
    static outline_vertex vertices[2 * max_section_quads + 2];
    for (std::int32_t r = 0; r < road_count; ++r) {
        const road_record& road = roads[r];
        const std::int32_t n = road.section_count;
        // A road of one point has no section and so no quad: its outline is empty, and
        // the count says so.
        std::size_t count = 0;
        if (n > 0) {
            for (std::int32_t k = 0; k < n; ++k) vertices[count++] = outline_corner(road.quads[k].q, r);
            vertices[count++] = outline_corner(road.quads[n - 1].r, r);
            for (std::int32_t k = n - 1; k >= 0; --k) vertices[count++] = outline_corner(road.quads[k].s, r);
            vertices[count++] = outline_corner(road.quads[0].p, r);
        }
        put_outline_record(out, std::span<const outline_vertex>(vertices, count));
    }
    return out;
}

void write_land_cover_outline() {
    byte_buffer bytes = encode_land_cover_outline();
    output_file out;
    if (!try_open_output(outline_file_name, outline_file_name, out)) fail("%s", outline_file_name);
    std::printf("%s opened\n", outline_file_name);
    write_output(out, bytes.data(), bytes.size());
    commit_output(out);
}
