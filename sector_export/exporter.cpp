/*
 * Command-line steps of the sector export: read a row and column, name the output file, load the
 * terrain, then write one sector's object file or list its points. Each step gathers problems in a
 * list and ends the run on any of them before it uses what it checked.
 */
#include "exporter.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "fail.hpp"
#include "file_io.hpp"
#include "formats/lwob_file.hpp"
#include "formats/terrain_files.hpp"
#include "problems.hpp"

int sector_argument(const char* text, const char* what) {
    // Cleared first so that ERANGE can only come from this conversion.
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) fail("%s %s is out of range", what, text);
    return static_cast<int>(value);
}

std::string sector_file_name(int row, int column) { return sector_name(row, column) + ".lwo"; }

void load_terrain_or_fail() {
    problem_list problems;
    load_terrain(problems, print_progress_line);
    fail_on_problems(problems);
}

void write_sector_lwo(int row, int column, const char* file_name) {
    problem_list problems;
    const std::optional<sector_view> sector = check_sector(row, column, sector_check::triangles, problems);
    // Runs before the optional is dereferenced, so a sector that failed its check is never used.
    fail_on_problems(problems);
    byte_buffer bytes = encode_sector_lwo(*sector);
    output_file out = open_output(file_name, file_name);
    std::printf("%s opened ...\n", file_name);
    write_output(out, bytes.data(), bytes.size());
    commit_output(out);
}

void print_sector_points(int row, int column) {
    problem_list problems;
    const std::optional<sector_view> sector = check_sector(row, column, sector_check::points, problems);
    fail_on_problems(problems);
    for (std::size_t i = 0; i < sector->number_of_points; ++i) {
        const sector_point point = sector_point_at(*sector, i);
        std::printf("%d  %d  %d  %u\n", static_cast<int>(i), point.x, point.z, point.height);
    }
}
