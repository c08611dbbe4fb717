#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_order.hpp"
#include "problems.hpp"
#include "text_stream.hpp"

// Screenshot marker files IMAGE000.TXT, IMAGE001.TXT, ... in the screenshot directory, one
// marker each. A file is read as text; the skips count raw bytes of the file as stored (a
// carriage return is a byte):
//
//   66 bytes        skipped
//   value line 1    its number is the marker's x (whole metres)
//   16 bytes        skipped
//   value line 2    read, not used
//   16 bytes        skipped
//   value line 3    its number is the marker's z
//   16 bytes        skipped
//   value line 4    read, not used
//   16 bytes        skipped
//   value line 5    read, not used
//
// Anything after value line 5 is not read. A value line runs up to and including its line
// feed, or to the end of the file or a Ctrl-Z. Lines 1 to 3 keep at most 15 characters,
// lines 4 and 5 at most 7; the rest of a longer line is read past, not kept. A screenshot
// tool writes the header and the stretches as label text that ends in the line ending.

inline constexpr std::size_t marker_header_bytes = 66;

/// The most of a marker file that is read: far more than five value lines take, so that a
/// device or an endless stream in a marker file's place costs no more than this. A value
/// line that runs on past it is refused with a message naming the file.
inline constexpr std::size_t marker_file_max_bytes = 1 << 20;
inline constexpr std::size_t marker_gap_bytes = 16;

/// A position read from a marker file, in whole metres.
struct marker_position {
    std::int32_t x;
    std::int32_t z;
};

/// Reads one value line into `buffer` of `capacity` characters, NUL included.
void read_value_line(text_stream& stream, char* buffer, std::size_t capacity);

/// The marker coordinate of a value line: its leading number (as strtod reads it, 0 when
/// there is none) truncated toward zero, or nothing when that is not a number or too large
/// for the road file to store in centimetres.
std::optional<std::int32_t> marker_coordinate(const char* line);

/// Reads the marker of an open marker file; `name` (the path as printed) names it in the
/// problem "<name>: the x value is not a number the road file can store" (or z).
std::optional<marker_position> read_marker_file(text_stream& stream, const char* name,
                                                problem_list& problems);

/// The bytes of a marker file whose value lines are `value_lines` (the x of the marker on
/// line 1, its z on line 3), each ending in `eol` ("\r\n" as a Windows tool writes it).
byte_buffer encode_marker_file(const std::vector<std::string>& value_lines, const std::string& eol = "\r\n");
