#pragma once

#include "byte_order.hpp"
#include "terrain_files.hpp"

// One terrain sector as a LightWave object: an IFF "FORM" of type "LWOB", big-endian
// throughout. With P the sector's points and T the triangles its polygons give:
//
//   "FORM"  u32 12 P + 10 T + 2590 (every byte after this field)  "LWOB"
//   "SRFS"  u32 488   61 surface names of 8 bytes, "0000001\0" to "0000061\0": the surface of
//                     terrain type t is the t-th name, so surface numbers are type numbers
//   "PNTS"  u32 12 P  per point f32 x, y, z: x and z from point_xz, y the stored height,
//                     all in terrain units as stored
//   "POLS"  u32 10 T  per triangle u16 3, three u16 point numbers, u16 surface number
//   61 x    "SURF" u32 26, the name, "COLR" u16 4, red, green, blue, 0, "LUMI" u16 2, u16 170
//
// The triangles are those `for_each_sector_triangle` cuts (terrain_files.hpp).

/// The object's bytes for a sector checked with `sector_check::triangles`. The triangles
/// are counted first, so every size is known when written.
byte_buffer encode_sector_lwo(const sector_view& sector);
