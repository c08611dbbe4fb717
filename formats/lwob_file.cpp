/*
 * Writes one terrain sector as a big-endian LightWave LWOB object. encode_sector_lwo counts the
 * sector's triangles first, so the FORM length and every chunk length can be written before the
 * data they cover. It then appends the surface names, the points, the triangles that
 * for_each_sector_triangle gives, and one SURF chunk per terrain type. The helpers write the
 * four-letter chunk ids and the zero-padded surface names that SRFS and SURF share.
 */
#include "lwob_file.hpp"

#include <cstdio>
#include <cstring>

#include "terrain_types.hpp"

namespace {

/// Surfaces 1 to 61, one per terrain type but type 0.
constexpr std::uint32_t surface_count = terrain_type_count - 1;
constexpr std::uint32_t surface_name_size = 8;
// SURF body: 8-byte name, then COLR with its u16 length and 4 colour bytes (10), then LUMI with
// its u16 length and u16 value (8): 8 + 10 + 8 = 26.
constexpr std::uint32_t surface_chunk_size = 26;
constexpr std::uint32_t point_size = 12;
// Five u16 values per triangle: 3, three point numbers and a surface number.
constexpr std::uint32_t triangle_size = 10;
// "LWOB", the SRFS chunk, the PNTS and POLS headers and the surface chunks: what the form
// holds besides the points and triangles.
constexpr std::uint32_t form_fixed_size =
    4 + (8 + surface_count * surface_name_size) + 8 + 8 + surface_count * (8 + surface_chunk_size);
// 4 + (8 + 61 * 8) + 8 + 8 + 61 * (8 + 26) = 4 + 496 + 16 + 2074 = 2590.
static_assert(form_fixed_size == 2590);

void put_id(byte_buffer& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(id[i]));
}

void put_surface_name(byte_buffer& out, std::uint32_t surface) {
    char name[surface_name_size + 1];
    // %07u pads to seven digits: surface 5 becomes 0000005.
    std::snprintf(name, sizeof name, "%07u", static_cast<unsigned>(surface));
    // Seven digits and the terminating zero.
    out.insert(out.end(), name, name + surface_name_size);
}

}  // namespace

byte_buffer encode_sector_lwo(const sector_view& sector) {
    const std::uint32_t points = sector.number_of_points;
    const std::uint32_t triangles = sector_triangle_count(sector);
    byte_buffer out;
    out.reserve(8 + form_fixed_size + point_size * points + triangle_size * triangles);

    put_id(out, "FORM");
    // The FORM length leaves out the FORM id and this field: 100 points and 150 triangles give
    // 2590 + 1200 + 1500 = 5290.
    put_be32(out, form_fixed_size + point_size * points + triangle_size * triangles);
    put_id(out, "LWOB");

    put_id(out, "SRFS");
    put_be32(out, surface_count * surface_name_size);
    // Numbering starts at 1, so surface t is terrain type t and type 0 has no surface.
    for (std::uint32_t surface = 1; surface <= surface_count; ++surface) put_surface_name(out, surface);

    put_id(out, "PNTS");
    put_be32(out, point_size * points);
    for (std::uint32_t i = 0; i < points; ++i) {
        const sector_point point = sector_point_at(sector, i);
        // Every value is an integer of at most 16 bits, exact as a float.
        put_be_float(out, static_cast<float>(point.x));
        put_be_float(out, static_cast<float>(point.height));
        put_be_float(out, static_cast<float>(point.z));
    }

    put_id(out, "POLS");
    put_be32(out, triangle_size * triangles);
    // The terrain type is written as the surface number, which holds because surface names follow
    // type numbers.
    for_each_sector_triangle(sector, [&](unsigned type, unsigned a, unsigned b, unsigned c) {
        put_be16(out, 3);
        put_be16(out, a);
        put_be16(out, b);
        put_be16(out, c);
        put_be16(out, type);
    });

    for (std::uint32_t surface = 1; surface <= surface_count; ++surface) {
        put_id(out, "SURF");
        put_be32(out, surface_chunk_size);
        put_surface_name(out, surface);
        put_id(out, "COLR");
        put_be16(out, 4);
        // The colour comes from the terrain type with the surface's number; the zero after it pads
        // COLR to 4 bytes.
        out.insert(out.end(), terrain_types[surface].colour, terrain_types[surface].colour + 3);
        out.push_back(0);
        put_id(out, "LUMI");
        put_be16(out, 2);
        put_be16(out, 170);
    }
    return out;
}
