#pragma once

#include <cstdint>
#include <vector>

#include "formats/terrain_files.hpp"
#include "map_layers.hpp"

// The terrain as a picture at the resolution of its own points: each pixel takes the mean
// height and the mean colour of the points that fall in it; pixels that no point falls in
// (between sectors, or where points lie sparser) take a neighbour's. The heights are then
// hill-shaded, lit from the north-west, over the colour of each point's terrain type (a
// point in no polygon of a known type is tinted by its height, pale green through sand to
// brown).

/// The pixel grid over the terrain's extent: at most `max_terrain_image_side` pixels on the
/// long side, and no finer than the points lie. Pixel (0, 0) is the north-west corner.
struct terrain_raster {
    int width = 0;
    int height = 0;
    double left = 0;   // x of the western edge
    double top = 0;    // z of the northern edge
    double pixel = 1;  // terrain units per pixel, each way
    std::vector<double> height_sum;
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> colour_sum[3];
    std::vector<std::uint32_t> typed;  // points with a terrain type colour
};

inline constexpr int max_terrain_image_side = 1000;

/// The grid for the cells read, which hold `points` points in all.
terrain_raster start_terrain_raster(const std::vector<terrain_cell>& cells, std::uint64_t points);

/// Adds the points of a sector checked for its points. The colour of its terrain types is
/// taken only when its polygons pass the exporter's checks too; otherwise its points are
/// tinted by height.
void add_sector_to_raster(terrain_raster& raster, const sector_view& sector);

/// The finished picture, `width` x `height` pixels of red, green, blue, row after row from
/// the north. `height_unit` is the size of one stored height unit in terrain units (for the
/// slopes of the shading).
std::vector<unsigned char> shade_terrain_raster(const terrain_raster& raster, double height_unit);
