#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The one place where terrain_export reads the map's terrain: it opens the three terrain
// files, checks sectors exactly as sector_export checks the one it exports, and hands out a
// sector's points and triangles in plain structs. Nothing else of the program knows how the
// terrain files are laid out.

/// The grid and the height bounds of the sector table's header.
struct terrain_grid {
    int rows;
    int columns;
    double height_min;
    double height_max;
};

/// Loads the terrain (printing the loader's lines; any failure ends the run with its message)
/// and the terrain type table.
terrain_grid open_terrain();

/// Ends the run with sector_export's message unless sector (row, column) exists and can be
/// exported: a sector outside the grid gives "no sector at row R, column C: the map has N
/// rows of M sectors".
void check_export_sector(int row, int column);

/// The sector's name as sector_export names its object, without the extension: "005x012"
/// (the terrain reader's own).
std::string sector_name(int row, int column);

/// One point of a sector: x and z in terrain units, the stored 15-bit height (0 to 32767).
struct terrain_point {
    std::int16_t x;
    std::int16_t z;
    std::uint16_t height;
};

/// The points of a checked sector, in point number order.
void read_sector_points(int row, int column, std::vector<terrain_point>& points);

/// One triangle of a sector: its terrain type (1 to 61) and three point numbers, with the
/// corners exactly as sector_export's object gives them.
struct terrain_triangle {
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t c;
    std::uint8_t type;
};

/// Calls `visit` with the triangles of a checked sector in the object's order, a batch of
/// them at a time, so that a sector's triangles are never all held at once.
void visit_sector_triangles(int row, int column,
                            const std::function<void(std::span<const terrain_triangle>)>& visit);

/// Terrain type numbers are below this.
inline constexpr int terrain_type_limit = 62;

/// The type's surface colour: red, green, blue bytes.
void terrain_type_colour(int type, unsigned char colour[3]);
