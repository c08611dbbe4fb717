#include "marker_file.hpp"

#include <cmath>
#include <cstdlib>

#include "road_file.hpp"

void read_value_line(text_stream& stream, char* buffer, std::size_t capacity) {
    std::size_t stored = 0;
    for (;;) {
        int c = text_getc(stream);
        if (c == text_end_of_file) break;
        // At most capacity - 1 characters are kept, but reading goes on to the line feed, so the
        // next skip starts after this line; capacity 8 keeps 7.
        if (stored + 1 < capacity) buffer[stored++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    // stored never passes capacity - 1, so the terminator always fits.
    buffer[stored] = '\0';
}

std::optional<std::int32_t> marker_coordinate(const char* line) {
    // strtod gives 0 for a line without a number; trunc turns 12.9 into 12 and -12.9 into -12.
    double value = std::trunc(std::strtod(line, nullptr));
    // The road file stores a marker's whole metres times 100 in an int32.
    if (!centimetres_from_metres(value)) return std::nullopt;
    // The value is already whole and passed the range check, so the cast loses nothing.
    return static_cast<std::int32_t>(value);
}

std::optional<marker_position> read_marker_file(text_stream& stream, const char* name,
                                                problem_list& problems) {
    char line_1[16];
    char line_2[16];
    char line_3[16];
    char line_4[8];
    char line_5[8];
    text_skip(stream, marker_header_bytes);
    read_value_line(stream, line_1, sizeof line_1);
    text_skip(stream, marker_gap_bytes);
    read_value_line(stream, line_2, sizeof line_2);
    text_skip(stream, marker_gap_bytes);
    read_value_line(stream, line_3, sizeof line_3);
    text_skip(stream, marker_gap_bytes);
    read_value_line(stream, line_4, sizeof line_4);
    text_skip(stream, marker_gap_bytes);
    read_value_line(stream, line_5, sizeof line_5);

    const std::optional<std::int32_t> x = marker_coordinate(line_1);
    if (!x) add_problem(problems, "%s: the x value is not a number the road file can store", name);
    // When the list keeps going, z is still checked, so both bad values are reported.
    if (should_stop(problems)) return std::nullopt;
    const std::optional<std::int32_t> z = marker_coordinate(line_3);
    if (!z) add_problem(problems, "%s: the z value is not a number the road file can store", name);
    if (!x || !z) return std::nullopt;
    return marker_position{*x, *z};
}

namespace {

/// Label text of exactly `size` bytes that ends in the line ending.
void put_label(byte_buffer& out, std::size_t size, const std::string& eol) {
    // The label is exactly `size` bytes: '#' fill, then the line ending; 66 with "\r\n" gives 64
    // '#'.
    out.insert(out.end(), size - eol.size(), '#');
    out.insert(out.end(), eol.begin(), eol.end());
}

}  // namespace

byte_buffer encode_marker_file(const std::vector<std::string>& value_lines, const std::string& eol) {
    byte_buffer out;
    put_label(out, marker_header_bytes, eol);
    for (std::size_t i = 0; i < value_lines.size(); ++i) {
        // Gaps go only between value lines, none after the last.
        if (i > 0) put_label(out, marker_gap_bytes, eol);
        out.insert(out.end(), value_lines[i].begin(), value_lines[i].end());
        out.insert(out.end(), eol.begin(), eol.end());
    }
    return out;
}
