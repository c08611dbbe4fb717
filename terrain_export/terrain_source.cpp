#include "terrain_source.hpp"

#include "byte_order.hpp"
#include "exporter.hpp"
#include "lwob_writer.hpp"
#include "terrain.hpp"
#include "terrain_types.hpp"

static_assert(terrain_type_limit == terrain_type_count);

terrain_grid open_terrain() {
    load_terrain();
    build_terrain_types();
    return {row_count, row_length, height_min, height_max};
}

void check_sector(int row, int column) { check_sector_export(row, column); }

std::string sector_name(int row, int column) {
    std::string name = sector_file_name(row, column);
    return name.substr(0, name.size() - 4);  // without ".lwo"
}

void read_sector_points(int row, int column, std::vector<terrain_point>& points) {
    const terrain_sector& sector = terrain_sectors[row][column];
    points.resize(sector.number_of_points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const unsigned char* xz = sector.point_xz + 4 * i;
        points[i].x = static_cast<std::int16_t>(get_u16_le(xz));
        points[i].z = static_cast<std::int16_t>(get_u16_le(xz + 2));
        points[i].height = static_cast<std::uint16_t>(get_u16_le(sector.heights + 2 * i) & 0x7FFF);
    }
}

void visit_sector_triangles(int row, int column,
                            const std::function<void(std::span<const terrain_triangle>)>& visit) {
    constexpr std::size_t batch_size = 4096;
    terrain_triangle batch[batch_size];
    std::size_t count = 0;
    for_each_sector_triangle(terrain_sectors[row][column],
                             [&](unsigned type, unsigned a, unsigned b, unsigned c) {
                                 batch[count++] = {a, b, c, static_cast<std::uint8_t>(type)};
                                 if (count == batch_size) {
                                     visit(std::span<const terrain_triangle>(batch, count));
                                     count = 0;
                                 }
                             });
    if (count > 0) visit(std::span<const terrain_triangle>(batch, count));
}

void terrain_type_colour(int type, unsigned char colour[3]) {
    for (int i = 0; i < 3; ++i) colour[i] = terrain_types[type].colour[i];
}
