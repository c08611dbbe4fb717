/*
 * Opens the terrain once, then hands out sectors checked the way sector_export checks them.
 * open_terrain loads the files, ends the run on any problem, builds the type table and returns the
 * grid and height bounds. Sector reads go through checked_sector, which keeps the last checked
 * sector so that reading points and then triangles of one sector walks its polygons only once.
 * Triangles reach the caller in fixed-size batches from a stack buffer.
 */
#include "terrain_source.hpp"

#include <optional>

#include "fail.hpp"
#include "formats/terrain_files.hpp"
#include "formats/terrain_types.hpp"
#include "problems.hpp"

// Keeps the header's type limit in step with the terrain format's type count.
static_assert(terrain_type_limit == terrain_type_count);

namespace {

/// The sector checked last: the export asks for the points and then the triangles of each
/// sector in turn, and a sector's check walks all its polygons.
struct checked_entry {
    int row = -1;
    int column = -1;
    sector_view view{};
};
// Row and column -1 never match a real sector, so an empty entry is never taken as cached.
checked_entry last_checked;

}  // namespace

terrain_grid open_terrain() {
    // Clears the cache so that a sector view from an earlier load is never handed out.
    last_checked = {};
    problem_list problems;
    load_terrain(problems, print_progress_line);
    fail_on_problems(problems);
    build_terrain_types();
    return {row_count, row_length, height_min, height_max};
}

namespace {

/// The sector as sector_export checks the one it exports; any problem ends the run.
sector_view checked_sector(int row, int column) {
    // Asking for the same sector again reuses its view without a second polygon walk.
    if (row == last_checked.row && column == last_checked.column) return last_checked.view;
    problem_list problems;
    const std::optional<sector_view> sector = check_sector(row, column, sector_check::triangles, problems);
    fail_on_problems(problems);
    last_checked = {row, column, *sector};
    return *sector;
}

}  // namespace

void check_export_sector(int row, int column) { checked_sector(row, column); }

void read_sector_points(int row, int column, std::vector<terrain_point>& points) {
    const sector_view sector = checked_sector(row, column);
    points.resize(sector.number_of_points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const sector_point point = sector_point_at(sector, i);
        points[i] = {static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.z),
                     static_cast<std::uint16_t>(point.height)};
    }
}

void visit_sector_triangles(int row, int column,
                            const std::function<void(std::span<const terrain_triangle>)>& visit) {
    // 4096 triangles of 16 bytes each fill a 64 KiB stack buffer; 10000 triangles reach `visit` as
    // batches of 4096, 4096 and 1808.
    constexpr std::size_t batch_size = 4096;
    terrain_triangle batch[batch_size];
    std::size_t count = 0;
    for_each_sector_triangle(checked_sector(row, column),
                             [&](unsigned type, unsigned a, unsigned b, unsigned c) {
                                 batch[count++] = {a, b, c, static_cast<std::uint8_t>(type)};
                                 if (count == batch_size) {
                                     visit(std::span<const terrain_triangle>(batch, count));
                                     count = 0;
                                 }
                             });
    // Hands over the last, partly filled batch; it is skipped when the count is an exact multiple
    // of the batch size.
    if (count > 0) visit(std::span<const terrain_triangle>(batch, count));
}

void terrain_type_colour(int type, unsigned char colour[3]) {
    for (int i = 0; i < 3; ++i) colour[i] = terrain_types[type].colour[i];
}
