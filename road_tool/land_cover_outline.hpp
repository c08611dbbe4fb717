#pragma once

#include "byte_order.hpp"
#include "formats/land_cover_outline.hpp"

// The road tool's stage that writes "map.LCOV" (its layout: formats/land_cover_outline.hpp)
// from the section quads.

/// Stage: replaces "map.LCOV" in the working directory with the outline of every road. A
/// corner whose centimetres are not finite or do not fit an int32 ends the run with a
/// message naming the road, before the file is touched.
void write_land_cover_outline();

/// The bytes of "map.LCOV" for the road table's quads.
byte_buffer encode_land_cover_outline();
