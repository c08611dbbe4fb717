#pragma once

#include <string>

#include "terrain_glb.hpp"
#include "terrain_source.hpp"

/// What the command line asks for: no sector numbers (the whole terrain), ROW COLUMN (one
/// sector) or ROW COLUMN LAST_ROW LAST_COLUMN (a rectangle), and the metres of a terrain unit.
struct export_request {
    int numbers[4];
    int number_count;
    double unit_metres;
};

/// Reads the arguments after the program's name: sector numbers are decimal integers (an
/// optional minus sign and digits, nothing else), "--unit-metres X" a decimal number above 0
/// and at most 1000000 given once. False for anything else: another count of numbers, an
/// unknown option, a bad or missing number.
bool parse_export_request(int argc, char** argv, export_request& request);

/// The sectors and the file name of a request on the loaded terrain. Each sector named on
/// the command line is checked first, so that one outside the grid is refused with
/// sector_export's message. A rectangle may be given by any two opposite corners; the file
/// is named by its lowest and highest row and column: "005x012-009x020.glb".
void resolve_request(const export_request& request, const terrain_grid& grid, sector_selection& selection,
                     std::string& file_name);
