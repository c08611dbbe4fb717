#pragma once

#include <string>

#include "file_io.hpp"
#include "map_layers.hpp"

// "map_preview.svg": the map's layers as one SVG 1.1 document, UTF-8, lines ending in a
// line feed. x runs to the right and z upward (a point (x, z) is drawn at (x, -z)), one unit
// to the metre in every layer; the viewBox holds the map, a legend to its right and a scale
// bar below it, and the picture takes the width of its window. A thousandth of the map's
// long side is a pixel of the picture's natural size; what cannot be told apart at that
// size is thinned, and the legend says so. Each layer is a group with an id, bottom to top:
//
//   terrain        one image: the terrain's heights hill-shaded at the resolution of its
//                  points (at most 1000 pixels a side), tinted by terrain type
//   sectors        one outline per sector (the rectangle its points span) with a <title>
//                  of its name and mean stored height
//   sector-labels  one text per sector, the name sector_export gives it, such as 005x012,
//                  while every name fits at a readable size; otherwise row and column
//                  numbers along the map's left and top edges
//   outlines       one polygon per "map.LCOV" record, simplified to a quarter pixel
//   roads          one polyline per road of "Grand.ROAD", simplified to a quarter pixel
//   road-points    one circle per road point that lies apart from the others (eight
//                  pixels); the markers of a merged file show in its last road, which the
//                  file does not mark
//   paths          one polyline per path of "ROADS.WP", simplified to a quarter pixel
//   nodes          one circle per node position of "ROADS.NDE"
//   bridges        one line per bridge of "bridge.dat", end1 to end2
//   scale-bar      a bar of a round number of metres
//   legend         one entry per layer drawn
//
// A layer whose file was not read has no group and no legend entry.

/// Where the document goes: text is gathered in `text` and, when `out` is set, written out
/// in large blocks as it grows, so that a map of millions of points does not sit in memory
/// twice.
struct svg_output {
    std::string text;
    output_file* out = nullptr;
};

/// Appends the whole document for `layers`, written out as it goes when the output is set.
/// `terrain_png` is the terrain image's PNG file (`terrain_png_of`), empty for none.
void write_preview_svg(const map_layers& layers, const std::string& terrain_png, svg_output& output);

/// The PNG file of the terrain image of `layers`, empty when there is none.
std::string terrain_png_of(const map_layers& layers);

/// The document for `layers` as text.
std::string preview_svg_text(const map_layers& layers);

/// Replaces "map_preview.svg" in the working directory with the preview of `layers`,
/// printing "map_preview.svg opened". A failed write leaves the old file as it was.
void write_map_preview(const map_layers& layers);
