/*
 * Turns terrain_export's arguments into a request, then turns the request into an inclusive
 * rectangle of sectors and an output file name. parse_export_request looks only at the text.
 * resolve_request needs the loaded grid, so it runs after the terrain is open, and each sector
 * named on the command line is checked before the selection is built.
 */
#include "export_request.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr double largest_unit_metres = 1000000;

// Succeeds only when from_chars consumes the whole text and the value fits an int, so "12x", "+5"
// and "" are refused while "-3" passes and is left to the sector check.
bool parse_int(const char* text, int& value) {
    const char* end = text + std::strlen(text);
    if (text == end) return false;
    const std::from_chars_result result = std::from_chars(text, end, value);
    return result.ec == std::errc{} && result.ptr == end;
}

bool parse_unit(const char* text, double& value) {
    const char* end = text + std::strlen(text);
    // Digits, a point and an exponent only: no "inf", "nan" or hexadecimal.
    if (text == end || std::strspn(text, "0123456789.eE+-") != static_cast<std::size_t>(end - text))
        return false;
    // The general format takes fixed or scientific form, so "0.5" and "5e-1" both give 0.5; the
    // range test that follows refuses 0, negatives and anything above a million metres.
    const std::from_chars_result result = std::from_chars(text, end, value, std::chars_format::general);
    return result.ec == std::errc{} && result.ptr == end && std::isfinite(value) && value > 0 &&
           value <= largest_unit_metres;
}

}  // namespace

bool parse_export_request(int argc, char** argv, export_request& request) {
    request = {{0, 0, 0, 0}, 0, 1.0};
    bool unit_given = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--unit-metres") == 0) {
            if (unit_given || i + 1 >= argc || !parse_unit(argv[i + 1], request.unit_metres)) return false;
            unit_given = true;
            ++i;
        } else if (request.number_count < 4 && parse_int(argument, request.numbers[request.number_count])) {
            ++request.number_count;
        } else {
            return false;
        }
    }
    // A count of 1 or 3 names no whole corner, so it is refused like any other malformed command
    // line.
    return request.number_count % 2 == 0;
}

void resolve_request(const export_request& request, const terrain_grid& grid, sector_selection& selection,
                     std::string& file_name) {
    const int* n = request.numbers;
    if (request.number_count == 0) {
        selection = {0, 0, grid.rows - 1, grid.columns - 1};
        file_name = "terrain.glb";
    } else if (request.number_count == 2) {
        check_export_sector(n[0], n[1]);
        selection = {n[0], n[1], n[0], n[1]};
        file_name = sector_name(n[0], n[1]) + ".glb";
    } else {
        check_export_sector(n[0], n[1]);
        check_export_sector(n[2], n[3]);
        // Any two opposite corners give the same rectangle: 9 20 5 12 and 5 12 9 20 both select
        // rows 5 to 9 and columns 12 to 20.
        selection = {std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]), std::max(n[1], n[3])};
        file_name = sector_name(selection.first_row, selection.first_column) + "-" +
                    sector_name(selection.last_row, selection.last_column) + ".glb";
    }
}
