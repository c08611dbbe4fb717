#pragma once

#include <string>

#include "terrain_source.hpp"

// The terrain as one binary glTF 2.0 file (.glb), little-endian throughout:
//
//   header      "glTF", u32 2, u32 total length of the file
//   JSON chunk  u32 length, "JSON", the scene description, padded with spaces to 4 bytes
//   BIN chunk   u32 length, "BIN\0", the buffer, padded with zeros to 4 bytes
//
// Each sector of the selection is a node named as sector_export names its object ("005x012")
// with a mesh of one primitive per terrain type it uses, in ascending type order, each with
// the type's material. A sector without triangles is a node without a mesh (a mesh needs at
// least one primitive), and puts nothing in the buffer. Per sector the buffer holds, each
// part a buffer view of its own starting on a 4-byte boundary:
//
//   positions   f32 X, Y, Z per point, in point number order
//   normals     f32 X, Y, Z per point: the normalised sum of the face normals of the sector's
//               triangles around the point, each as long as twice its triangle's area, so
//               that larger triangles weigh more; (0, 1, 0) for a point in no triangle
//   indices     per type used, its triangles' point numbers: u16 in a sector of up to 65535
//               points, u32 above; zeros pad the view to 4 bytes
//
// Axes and units: +Y is up and the frame is right-handed. A point at terrain x, z with stored
// height h is at X = x * unit, Y = height_min + h * (height_max - height_min) / 32767,
// Z = -z * unit, in metres (`unit` metres per terrain unit, the sector table's height bounds),
// computed in double and rounded once to f32. Each position accessor's min and max are those
// of the f32 values written.

/// Which sectors go into the file: the rectangle of rows first_row to last_row and columns
/// first_column to last_column, ends included, the firsts not above the lasts.
struct sector_selection {
    int first_row;
    int first_column;
    int last_row;
    int last_column;
};

/// Checks every sector of `selection` (the first that cannot be exported ends the run with
/// sector_export's message, before anything is written), then writes the file `file_name`
/// beside the target and renames it into place when complete, printing "<name> opened ...".
void export_terrain_glb(const terrain_grid& grid, const sector_selection& selection, double unit_metres,
                        const std::string& file_name);
