#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_order.hpp"
#include "formats/road_file.hpp"

// The road tool's stages over "Grand.ROAD" (its layout: formats/road_file.hpp). The writer
// appends one road more than the table holds, the marker road, whose points are the
// screenshot markers.

/// Stage: prints "reading road file", reads the road file at `path` into `roads` and
/// `road_count`. Messages name "Grand.ROAD" whatever path is opened. A file that is cut
/// short or whose counts do not fit the road table ends the run with a message. With
/// `say_where` (a path away from the working directory), a file that cannot be opened is
/// reported with the path tried and the system's reason:
/// "cannot open Grand.ROAD (/mnt/c/aGrand/Grand.ROAD: No such file or directory)".
void load_road_file(const char* path, bool say_where = false);

/// Decodes road file bytes into the road table; the checks of `load_road_file`.
void decode_road_file(const byte_buffer& bytes);

/// Stage: prints "writing road file" and replaces "Grand.ROAD" in the working directory
/// with the road table and, as one road more, the marker road.
void write_road_file();

/// The road file's encoding of the road table and the marker road.
byte_buffer encode_road_file();
