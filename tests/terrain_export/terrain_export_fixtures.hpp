#pragma once

// Shared by the terrain_export tests: a run of the program, and the checks of one sector of
// a .glb against the object sector_export writes for it.

#include <array>
#include <string>
#include <vector>

#include "glb_file.hpp"
#include "sector_export_fixtures.hpp"

namespace terrain_test {

namespace fs = std::filesystem;

/// Runs terrain_export with `arguments` in `dir`.
test::run_result run_terrain_export(const fs::path& dir, const std::vector<std::string>& arguments);

/// The usage line terrain_export refuses bad arguments with.
extern const std::string usage;

/// Where a point of the terrain lands: X = x * unit, Y = height_min + h * (height_max -
/// height_min) / 32767, Z = -z * unit, in double, rounded once to f32.
std::array<float, 3> expected_position(double x, double height, double z, double unit, float height_min,
                                       float height_max);

/// A base colour factor: the table's sRGB byte as a linear value.
double linear_colour(int byte);

/// The scale of a run: metres per terrain unit and the sector table's height bounds.
struct position_scale {
    double unit = 1;
    float height_min = 0;
    float height_max = 32767;
};

/// Checks the node `name` of `file` against `lwob`, the object sector_export wrote for the
/// same sector (gtest failures): a mesh exactly when the object has triangles, one primitive
/// per surface used in ascending order with that type's material, the object's triangles of
/// that surface in order with their second and third corners exchanged, every point at the
/// object's point scaled into metres and the file's axes, the position bounds those of the
/// data, unit normals. When `upward` is set, every triangle and every normal faces up.
/// Returns the number of triangles.
std::size_t expect_sector_as_object(const glb_test::glb_file& file, const std::string& name,
                                    const std::string& lwob, const position_scale& scale, bool upward);

}  // namespace terrain_test
