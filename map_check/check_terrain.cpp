/*
 * Checks the terrain inputs (the sector table, terrain and rgb files), every sector of the loaded
 * terrain, and the sector objects in the working folder. check_terrain summarizes the three files,
 * loads the terrain and checks each sector row by row. It adds up points and triangles and the
 * span in terrain units, and returns that span in metres as the extent the road checks use. When
 * no terrain file is present or loading fails, the extent comes back empty. Sector objects are
 * always listed, but they are compared with a freshly encoded sector only when the terrain loaded.
 * Mapped pages are released after each row and after the objects.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "file_compare.hpp"
#include "formats/lwob_file.hpp"
#include "formats/terrain_files.hpp"
#include "formats/terrain_types.hpp"
#include "map_check.hpp"

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace {

/// A sector object in the folder: its file name and the row and column it is named after.
struct sector_object {
    std::string name;
    int row;
    int column;
};

/// Whether `name` is a sector object's name as sector_export gives it ("005x012.lwo").
std::optional<sector_object> sector_object_of(const std::string& name) {
    int row = 0;
    int column = 0;
    char tail[8] = {};
    // All three fields must convert, so a tail is required. %9d bounds the digits and %7s fits
    // tail. For example, "005x012.lwo" gives 5, 12 and ".lwo".
    if (std::sscanf(name.c_str(), "%9dx%9d%7s", &row, &column, tail) != 3) return std::nullopt;
    // %d accepts a sign, but no sector has a negative row or column.
    if (row < 0 || column < 0) return std::nullopt;
    // A spelling that sector_name would not give back for the same numbers is rejected, so only
    // names sector_export writes are taken.
    if (name != sector_name(row, column) + ".lwo") return std::nullopt;
    return sector_object{name, row, column};
}

std::vector<sector_object> sector_objects_here() {
    std::vector<sector_object> objects;
    std::error_code error;
    // With the error_code form, a folder that cannot be read yields no objects instead of
    // throwing.
    for (const auto& item : std::filesystem::directory_iterator(".", error)) {
        const std::string name = item.path().filename().string();
        if (std::optional<sector_object> object = sector_object_of(name)) objects.push_back(*object);
    }
    // Sorting by row, then column keeps the report's order independent of the directory's order.
    std::sort(objects.begin(), objects.end(), [](const sector_object& a, const sector_object& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return objects;
}

/// The pages of the terrain already checked leave the process's memory: the mapping stays,
/// and a page touched again is read again from the system's cache. So checking a terrain of
/// gigabytes keeps only the sectors in hand in memory.
void release_terrain_pages() {
#if !defined(_WIN32)
    // An empty mapping is skipped. Elsewhere than _WIN32 the pages are dropped with MADV_DONTNEED.
    if (!terrain_data.empty()) {
        madvise(const_cast<unsigned char*>(terrain_data.data()), terrain_data.size(), MADV_DONTNEED);
    }
#endif
}

void check_sector_objects(check_report& report, bool terrain_loaded) {
    for (const sector_object& object : sector_objects_here()) {
        std::error_code error;
        const auto size = std::filesystem::file_size(object.name, error);
        // A size that cannot be read leaves the byte count out of the summary.
        set_summary(report, object.name,
                    "the object of sector row " + std::to_string(object.row) + ", column " +
                        std::to_string(object.column) +
                        (error ? std::string() : ", " + std::to_string(size) + " bytes"));
        if (!terrain_loaded) continue;
        const std::string rerun = "run sector_export " + std::to_string(object.row) + " " +
                                  std::to_string(object.column) + " again";
        // An object named beyond the terrain's rows or row length is warned of and never compared.
        if (object.row >= row_count || object.column >= row_length) {
            add_finding(
                report, object.name, severity::warning,
                object.name + " is of no sector of this terrain: the map has " + std::to_string(row_count) +
                    " rows of " + std::to_string(row_length) + " sectors",
                "sector row " + std::to_string(object.row) + ", column " + std::to_string(object.column));
            continue;
        }
        problem_list problems = problems_that_keep_going();
        const std::optional<sector_view> sector =
            check_sector(object.row, object.column, sector_check::triangles, problems);
        // A faulty sector is an error of terrain.ffp already; there is no object to compare.
        if (!sector) continue;
        // The sector is encoded afresh and compared byte for byte with the file on disk.
        const byte_buffer bytes = encode_sector_lwo(*sector);
        if (!file_holds(object.name.c_str(), bytes.data(), bytes.size())) {
            add_finding(
                report, object.name, severity::warning,
                object.name + " no longer matches the terrain: " + rerun,
                "sector row " + std::to_string(object.row) + ", column " + std::to_string(object.column));
        }
    }
    // Drops the pages that the object comparisons touched.
    release_terrain_pages();
}

}  // namespace

map_extent check_terrain(check_report& report, const check_options& options) {
    map_extent extent;
    const char* names[] = {sector_table_file_name, terrain_file_name, rgb_file_name};
    int present = 0;
    for (const char* name : names) {
        if (input_present(name)) ++present;
    }
    // With none of the three files present, the terrain is not loaded and objects are only listed.
    if (present == 0) {
        check_sector_objects(report, false);
        return extent;
    }
    for (const char* name : names) {
        std::error_code error;
        const auto size = std::filesystem::file_size(name, error);
        // Only present files get a summary; a size that cannot be read gives "not read".
        if (input_present(name))
            set_summary(report, name, error ? "not read" : std::to_string(size) + " bytes");
    }
    problem_list problems = problems_that_keep_going();
    if (!load_terrain(problems, nullptr)) {
        // What sector_export and map_preview refuse: a missing file of the three, an empty or
        // cut one. The message names the file, or is the loader's own words.
        std::string file = sector_table_file_name;
        // Relies on load_terrain leaving at least one message when it fails. The rgb test comes
        // last, so a message naming both the terrain and rgb data is filed under the rgb file.
        const std::string& message = problems.messages.front();
        if (message.find(terrain_file_name) != std::string::npos ||
            message.find("terrain data") != std::string::npos)
            file = terrain_file_name;
        if (message.find(rgb_file_name) != std::string::npos || message.find("rgb data") != std::string::npos)
            file = rgb_file_name;
        add_problem_errors(report, file, problems);
        free_terrain();
        check_sector_objects(report, false);
        return extent;
    }
    build_terrain_types();

    // Every sector, as sector_export checks the one it exports: one problem each at most,
    // and every faulty sector named.
    std::uint64_t points = 0;
    std::uint64_t triangles = 0;
    std::uint64_t faulty = 0;
    int min_x = 0, max_x = 0, min_z = 0, max_z = 0;
    bool any_point = false;
    problem_list sector_problems = problems_that_keep_going();
    for (int row = 0; row < row_count; ++row) {
        for (int column = 0; column < row_length; ++column) {
            const std::size_t before = sector_problems.messages.size();
            const std::optional<sector_view> sector =
                check_sector(row, column, sector_check::triangles, sector_problems);
            if (!sector) {
                // A sector counts as faulty only if check_sector added a message; a sector that
                // returns nothing without a message is skipped uncounted.
                faulty += sector_problems.messages.size() > before ? 1 : 0;
                continue;
            }
            points += sector->number_of_points;
            triangles += sector_triangle_count(*sector);
            const sector_span span = sector_span_of(*sector);
            if (span.empty) continue;
            // The first sector with points seeds the bounds. The min and max calls after it then
            // leave those values unchanged.
            if (!any_point) {
                min_x = span.min_x;
                max_x = span.max_x;
                min_z = span.min_z;
                max_z = span.max_z;
                any_point = true;
            }
            min_x = std::min(min_x, span.min_x);
            max_x = std::max(max_x, span.max_x);
            min_z = std::min(min_z, span.min_z);
            max_z = std::max(max_z, span.max_z);
        }
        // Released after every row, so at most one row's pages stay resident.
        release_terrain_pages();
    }
    add_problem_errors(report, terrain_file_name, sector_problems);

    std::string summary = std::to_string(row_count) + " rows of " + std::to_string(row_length) +
                          " sectors, " + std::to_string(points) + " points, " + std::to_string(triangles) +
                          " triangles";
    if (faulty > 0) summary += ", " + std::to_string(faulty) + " sectors faulty";
    if (any_point) {
        // Fields in the order known, x min and max, z min and max, each multiplied by unit_metres.
        // For example, max_x 2000 with unit_metres 0.5 gives 1000 m.
        extent = {true, min_x * options.unit_metres, max_x * options.unit_metres, min_z * options.unit_metres,
                  max_z * options.unit_metres};
        summary += ", x " + std::to_string(min_x) + " to " + std::to_string(max_x) + ", z " +
                   std::to_string(min_z) + " to " + std::to_string(max_z) + " terrain units (" +
                   describe_extent(extent) + ")";
    }
    summary += ", heights " + short_number(height_min) + " to " + short_number(height_max) + " m";
    std::error_code error;
    const auto size = std::filesystem::file_size(sector_table_file_name, error);
    // The byte count goes in front, and the whole summary replaces the sector table's size-only
    // summary set above.
    if (!error) summary = std::to_string(size) + " bytes, " + summary;
    set_summary(report, sector_table_file_name, summary);

    check_sector_objects(report, true);
    // Freed only after the objects, which still read sectors of the loaded terrain.
    free_terrain();
    return extent;
}
