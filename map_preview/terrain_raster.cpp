#include "terrain_raster.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "byte_order.hpp"
#include "formats/terrain_types.hpp"
#include "problems.hpp"
#include "svg_format.hpp"

namespace {

/// The terrain type of each point of the sector, 0 where it is in no triangle of a type the
/// table gives a colour (types 1 to 46); all 0 when the sector's polygons do not pass the
/// exporter's checks (they are not drawn then, only the points).
std::vector<unsigned char> point_types(int row, int column) {
    problem_list problems;
    const std::optional<sector_view> sector = check_sector(row, column, sector_check::triangles, problems);
    if (!sector) return {};
    std::vector<unsigned char> types(sector->number_of_points, 0);
    for_each_sector_triangle(*sector, [&](unsigned type, unsigned a, unsigned b, unsigned c) {
        if (type > 46) return;
        for (unsigned point : {a, b, c}) types[point] = static_cast<unsigned char>(type);
    });
    return types;
}

constexpr double pi = 3.14159265358979323846;

}  // namespace

terrain_raster start_terrain_raster(const std::vector<terrain_cell>& cells, std::uint64_t points) {
    build_terrain_types();
    terrain_raster raster;
    if (cells.empty()) return raster;
    double min_x = cells[0].min_x, max_x = cells[0].max_x, min_z = cells[0].min_z, max_z = cells[0].max_z;
    double area = 0;
    for (const terrain_cell& cell : cells) {
        min_x = std::min(min_x, cell.min_x);
        max_x = std::max(max_x, cell.max_x);
        min_z = std::min(min_z, cell.min_z);
        max_z = std::max(max_z, cell.max_z);
        area += (cell.max_x - cell.min_x) * (cell.max_z - cell.min_z);
    }
    const double span_x = max_x - min_x;
    const double span_z = max_z - min_z;
    // A little coarser than the points lie, so that a regular grid of points leaves no
    // pixel empty; never more pixels than the picture shows.
    double pixel = 1.1 * std::sqrt(area / static_cast<double>(std::max<std::uint64_t>(points, 1)));
    pixel = std::max(pixel, std::max(span_x, span_z) / max_terrain_image_side);
    if (!(pixel > 0)) pixel = 1;
    raster.pixel = pixel;
    raster.width = std::min(static_cast<int>(std::floor(span_x / pixel)) + 1, max_terrain_image_side);
    raster.height = std::min(static_cast<int>(std::floor(span_z / pixel)) + 1, max_terrain_image_side);
    // Each point lies in the middle of its pixel's span on average: the grid overhangs the
    // points by the same on either side.
    raster.left = min_x - (raster.width * pixel - span_x) / 2;
    raster.top = max_z + (raster.height * pixel - span_z) / 2;
    const std::size_t size = static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height);
    raster.height_sum.assign(size, 0);
    raster.count.assign(size, 0);
    for (auto& channel : raster.colour_sum) channel.assign(size, 0);
    raster.typed.assign(size, 0);
    return raster;
}

void add_sector_to_raster(terrain_raster& raster, const sector_view& sector) {
    if (raster.width == 0) return;
    const std::vector<unsigned char> types = point_types(sector.row, sector.column);
    for (std::size_t i = 0; i < sector.number_of_points; ++i) {
        const sector_point point = sector_point_at(sector, i);
        const double x = point.x;
        const double z = point.z;
        const int column =
            std::clamp(static_cast<int>(std::floor((x - raster.left) / raster.pixel)), 0, raster.width - 1);
        const int row =
            std::clamp(static_cast<int>(std::floor((raster.top - z) / raster.pixel)), 0, raster.height - 1);
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(raster.width) +
                               static_cast<std::size_t>(column);
        raster.height_sum[at] += point.height;
        ++raster.count[at];
        if (!types.empty() && types[i] != 0) {
            for (int c = 0; c < 3; ++c) raster.colour_sum[c][at] += terrain_types[types[i]].colour[c];
            ++raster.typed[at];
        }
    }
}

std::vector<unsigned char> shade_terrain_raster(const terrain_raster& raster, double height_unit) {
    const int w = raster.width;
    const int h = raster.height;
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<double> heights(size, 0);
    std::vector<double> tint[3] = {std::vector<double>(size, 0), std::vector<double>(size, 0),
                                   std::vector<double>(size, 0)};
    std::vector<char> typed(size, 0), filled(size, 0);
    for (std::size_t i = 0; i < size; ++i) {
        if (raster.count[i] == 0) continue;
        filled[i] = 1;
        heights[i] = raster.height_sum[i] / raster.count[i];
        if (raster.typed[i] > 0) {
            typed[i] = 1;
            for (int c = 0; c < 3; ++c)
                tint[c][i] = static_cast<double>(raster.colour_sum[c][i]) / raster.typed[i];
        }
    }
    // Small gaps (between sectors, or where points lie sparser) take the mean of their
    // filled neighbours; a missing sector stays a hole.
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<char> next = filled;
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                const std::size_t at = static_cast<std::size_t>(r) * w + c;
                if (filled[at]) continue;
                double sum = 0, colours[3] = {0, 0, 0};
                int n = 0, n_typed = 0;
                for (auto [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    const int rr = r + dr, cc = c + dc;
                    if (rr < 0 || rr >= h || cc < 0 || cc >= w) continue;
                    const std::size_t near = static_cast<std::size_t>(rr) * w + cc;
                    if (!filled[near]) continue;
                    sum += heights[near];
                    ++n;
                    if (typed[near]) {
                        for (int k = 0; k < 3; ++k) colours[k] += tint[k][near];
                        ++n_typed;
                    }
                }
                if (n == 0) continue;
                heights[at] = sum / n;
                next[at] = 1;
                if (n_typed > 0) {
                    typed[at] = 1;
                    for (int k = 0; k < 3; ++k) tint[k][at] = colours[k] / n_typed;
                }
            }
        }
        filled.swap(next);
    }

    double lowest = 32767, highest = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (!filled[i]) continue;
        lowest = std::min(lowest, heights[i]);
        highest = std::max(highest, heights[i]);
    }
    // The slopes east and north of each pixel (rows run southward), in terrain units.
    std::vector<double> east(size, 0), north(size, 0), steepness;
    const double run = 2 * raster.pixel;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const std::size_t at = static_cast<std::size_t>(r) * w + c;
            if (!filled[at]) continue;
            auto height_at = [&](int rr, int cc) {
                if (rr < 0 || rr >= h || cc < 0 || cc >= w) return heights[at];
                const std::size_t near = static_cast<std::size_t>(rr) * w + cc;
                return filled[near] ? heights[near] : heights[at];
            };
            east[at] = (height_at(r, c + 1) - height_at(r, c - 1)) * height_unit / run;
            north[at] = (height_at(r - 1, c) - height_at(r + 1, c)) * height_unit / run;
            steepness.push_back(std::hypot(east[at], north[at]));
        }
    }
    // A map seen whole makes even steep hills gentle at a pixel's width: the slopes are
    // steepened so that the steepest hundredth rises at least one in two (at most fifty
    // times, so that a flat map stays flat).
    double exaggeration = 1;
    if (!steepness.empty()) {
        auto steep = steepness.begin() + static_cast<std::ptrdiff_t>(steepness.size() * 99 / 100);
        std::nth_element(steepness.begin(), steep, steepness.end());
        if (*steep > 0) exaggeration = std::clamp(0.5 / *steep, 1.0, 50.0);
    }
    // Lit from the north-west, 45 degrees up.
    const double altitude = pi / 4;
    const double azimuth = 7 * pi / 4;
    const double light[3] = {std::cos(altitude) * std::sin(azimuth), std::cos(altitude) * std::cos(azimuth),
                             std::sin(altitude)};
    std::vector<unsigned char> rgba(4 * size, 0);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const std::size_t at = static_cast<std::size_t>(r) * w + c;
            if (!filled[at]) continue;
            const double slope_east = east[at] * exaggeration;
            const double slope_north = north[at] * exaggeration;
            const double length = std::sqrt(slope_east * slope_east + slope_north * slope_north + 1);
            const double lit =
                std::max(0.0, (-slope_east * light[0] - slope_north * light[1] + light[2]) / length);
            const double brightness = 0.35 + 0.65 * lit / light[2];
            double base[3];
            if (typed[at]) {
                for (int k = 0; k < 3; ++k) base[k] = tint[k][at];
            } else {
                unsigned char shade[3];
                height_colour(highest > lowest ? (heights[at] - lowest) / (highest - lowest) : 0.5, shade);
                for (int k = 0; k < 3; ++k) base[k] = shade[k];
            }
            for (int k = 0; k < 3; ++k) {
                // Paled a little, so that the layers drawn over it stand out.
                const double value = 0.7 * std::min(255.0, base[k] * brightness) + 0.3 * 255;
                rgba[4 * at + k] = static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
            rgba[4 * at + 3] = 255;
        }
    }
    return rgba;
}
