/*
 * Checks a map folder's road inputs and records what it finds in a check_report: the road file,
 * the bridge file, the road and quad logs and land-cover outline derived from them, and the road
 * and marker files under drive_c. check_road_files runs the steps in order. A road file is decoded
 * into the shared road table only when it reads with no problem, and that table is what
 * format_road_log, check_bridge_positions and check_outlines read. Bridges fill the shared bridge
 * table in the same way. Derived outputs are rebuilt in memory and compared byte for byte with
 * their files. The terrain extent passed in flags road points and markers that lie outside it.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bridges.hpp"
#include "file_compare.hpp"
#include "file_io.hpp"
#include "formats/land_cover_outline.hpp"
#include "formats/marker_file.hpp"
#include "formats/road_file.hpp"
#include "land_cover_outline.hpp"
#include "map_check.hpp"
#include "quad_log.hpp"
#include "road_file.hpp"
#include "road_log.hpp"
#include "road_table.hpp"
#include "section_quads.hpp"
#include "text_format.hpp"
#include "text_stream.hpp"

namespace {

// The file that format_road_log's text is compared with, named after road_report as the program to
// run again.
constexpr const char* road_log_name = "ROAD.log";
constexpr const char* quad_log_name = "quad_points_text.log";

/// What road_merge reads, below the map folder's "drive_c" (the sample map's layout), drive
/// C: spelled as this folder's "drive_c".
constexpr const char* drive_folder = "drive_c";
// Paths relative to the working directory. The marker format takes the marker number padded to
// three digits, so marker 7 gives IMAGE007.TXT.
constexpr const char* drive_road_file = "drive_c/aGrand/Grand.ROAD";
constexpr const char* drive_marker_format = "drive_c/Hollowmere/vantrel/scrnshot/IMAGE%03d.TXT";

// The entry label that groups findings by road, e.g. road_entry(12) gives "road 12".
std::string road_entry(std::int32_t road) { return "road " + std::to_string(road); }

/// Reads a whole small input; false, with the program's error, when it cannot be read.
bool read_input(check_report& report, const char* name, byte_buffer& bytes, std::size_t max_bytes) {
    // A name that is a directory stops here, before any read is tried.
    if (refuse_directory(report, name)) return false;
    // Every failure of read_whole_file, whatever its cause, becomes a "not read" summary and one
    // cannot-open error.
    if (read_whole_file(name, name, bytes, max_bytes)) return true;
    set_summary(report, name, "not read");
    add_finding(report, name, severity::error, std::string("cannot open ") + name);
    return false;
}

/// The checks of one road as stored that no program refuses: a road of fewer than two
/// points, a road that turns straight back, points beyond the terrain.
void check_road_shape(check_report& report, const char* file, std::int32_t i, const road_file_road& road,
                      const map_extent& terrain) {
    const std::string entry = road_entry(i);
    // With 0 or 1 points the checks below still run but cover no section. The message says "point"
    // only for exactly 1, so 0 gives "0 points".
    if (road.point_count < 2) {
        add_finding(report, file, severity::warning,
                    formatted_text("%s: road %d has %d point%s: it has no section and no outline", file, i,
                                   road.point_count, road.point_count == 1 ? "" : "s"),
                    entry);
    }
    // A joint whose sections run in opposite directions stays open in the outline: the road
    // turns straight back. Sections of no length take the direction of the one before.
    double last_dx = 0;
    double last_dz = 0;
    bool have_last = false;
    for (std::int32_t j = 0; j + 1 < road.point_count; ++j) {
        // Stored coordinates are divided by 100 to give the metres that the messages print.
        const double dx = road.points[j + 1].x / 100.0 - road.points[j].x / 100.0;
        const double dz = road.points[j + 1].z / 100.0 - road.points[j].z / 100.0;
        // A section of no length is skipped without replacing last_dx and last_dz. For points A,
        // B, B, A the section B→A is therefore compared with A→B, and it is flagged at j = 2.
        if (dx == 0 && dz == 0) continue;
        // Parallel with a negative dot product means opposite. For example, last (1, 0) and now
        // (-2, 0) give -2 and a warning, while a right angle gives 0 and is not parallel. j is the
        // index of the point where the road turns.
        if (have_last && directions_parallel(last_dx, last_dz, dx, dz) && last_dx * dx + last_dz * dz < 0) {
            add_finding(report, file, severity::warning,
                        formatted_text("%s: road %d turns straight back at point %d: its outline stays open "
                                       "there",
                                       file, i, j),
                        formatted_text("point %d of road %d", j, i));
        }
        last_dx = dx;
        last_dz = dz;
        have_last = true;
    }
    // Counts every point outside the terrain. outside++ == 0 holds only for the first one, so
    // first_outside keeps the lowest index.
    std::int32_t outside = 0;
    std::int32_t first_outside = -1;
    for (std::int32_t j = 0; j < road.point_count; ++j) {
        if (inside_extent(terrain, road.points[j].x / 100.0, road.points[j].z / 100.0)) continue;
        if (outside++ == 0) first_outside = j;
    }
    // One warning per road at most, however many of its points lie outside.
    if (outside > 0) {
        add_finding(
            report, file, severity::warning,
            formatted_text("%s: road %d has %d point%s outside the terrain (%s), the first point %d at x "
                           "%s m, z %s m",
                           file, i, outside, outside == 1 ? "" : "s", describe_extent(terrain).c_str(),
                           first_outside, short_number(road.points[first_outside].x / 100.0).c_str(),
                           short_number(road.points[first_outside].z / 100.0).c_str()),
            entry);
    }
}

/// Reads a road file with every check, its summary and the room for road_merge's marker
/// road. Returns the count when the file has no problem, else -1.
std::int32_t check_road_file(check_report& report, const char* file, const byte_buffer& bytes,
                             const map_extent& terrain) {
    // Messages from the reader collect here, and has_problems decides afterwards whether the file
    // counts as faulty.
    problem_list problems = problems_that_keep_going();
    std::int64_t points = 0;
    extent_builder roads_extent;
    // The callback gets each road with its index: it sums points, grows the extent of all road
    // points and runs the shape checks.
    const std::int32_t count =
        read_road_file(bytes, problems, [&](std::int32_t i, const road_file_road& road) {
            points += road.point_count;
            for (std::int32_t j = 0; j < road.point_count; ++j)
                roads_extent.add(road.points[j].x / 100.0, road.points[j].z / 100.0);
            check_road_shape(report, file, i, road, terrain);
        });
    std::string summary = std::to_string(bytes.size()) + " bytes";
    // A negative count leaves the road count out of the summary.
    if (count >= 0) summary += ", " + std::to_string(count) + " roads";
    // Points and extent are added only for a file read without a problem, so partial totals are
    // never shown.
    if (!has_problems(problems)) {
        summary += ", " + std::to_string(points) + " points";
        if (roads_extent.extent.known) summary += ", " + describe_extent(roads_extent.extent);
    }
    set_summary(report, file, summary);
    add_problem_errors(report, file, problems);
    // road_merge adds one road, the marker road, to the roads it loads.
    if (count >= max_roads) {
        add_finding(
            report, file, severity::error,
            formatted_text("%s: the road table holds %d roads, which leaves no room for the marker road",
                           road_file_name, count),
            "");
    }
    // Only problems from the reader make the result -1. The no-room error above does not change
    // it, so such a file is still decoded.
    return has_problems(problems) ? -1 : count;
}

/// The bridges' first ends against the sections of the roads as loaded: a bridge whose end
/// lies in no section's box cuts nothing; one in the boxes of several roads cuts each.
void check_bridge_positions(check_report& report) {
    // Both the section ends and the bridge end get y 0.0f, so point_in_box compares them only in x
    // and z.
    auto as_float_end = [](const road_point& point) {
        return bridge_end{static_cast<float>(point.x), 0.0f, static_cast<float>(point.z)};
    };
    for (std::int32_t k = 0; k < bridge_count; ++k) {
        std::vector<std::int32_t> cut_roads;
        for (std::int32_t i = 0; i < road_count; ++i) {
            const road_record& road = roads[i];
            for (std::int32_t j = 0; j + 1 < road.point_count; ++j) {
                // Only a result of 1 counts. The break records a road once, at its first section
                // whose box holds the end.
                if (point_in_box(as_float_end(road.points[j]), bridges[k].end1,
                                 as_float_end(road.points[j + 1])) == 1) {
                    cut_roads.push_back(i);
                    break;
                }
            }
        }
        const std::string entry = "bridge " + std::to_string(k);
        const std::string end = formatted_text("(%s, %s)", short_number(bridges[k].end1.x).c_str(),
                                               short_number(bridges[k].end1.z).c_str());
        // No road is a warning and several roads is another. Exactly one road, the expected case,
        // adds nothing.
        if (cut_roads.empty()) {
            add_finding(
                report, bridge_file_name, severity::warning,
                formatted_text("%s: bridge %d cuts no road: its first end %s lies in no section's box",
                               bridge_file_name, k, end.c_str()),
                entry);
        } else if (cut_roads.size() > 1) {
            // Road indices joined by commas, e.g. "3, 7".
            std::string list;
            for (std::int32_t i : cut_roads) {
                if (!list.empty()) list += ", ";
                list += std::to_string(i);
            }
            add_finding(
                report, bridge_file_name, severity::warning,
                formatted_text("%s: bridge %d lies in the section boxes of %zu roads (%s), and cuts each "
                               "of them: its first end %s",
                               bridge_file_name, k, cut_roads.size(), list.c_str(), end.c_str()),
                entry);
        }
    }
}

/// "N bytes" and `note` as the summary of a file that has none yet.
void summarize_size(check_report& report, const char* name, const char* note) {
    // An existing summary wins, so a size never replaces the fuller summary that an earlier read
    // gave.
    if (!section_of(report, name).summary.empty()) return;
    std::error_code error;
    const auto size = std::filesystem::file_size(name, error);
    // For example, 1234 bytes with the note ", not compared: ..." gives "1234 bytes, not compared:
    // ...". A file whose size cannot be read gives "not read" followed by the note.
    set_summary(report, name, (error ? std::string("not read") : std::to_string(size) + " bytes") + note);
}

/// Compares a derived text with its file; a mismatch names the program to run again.
void compare_output(check_report& report, const char* name, const void* bytes, std::size_t size,
                    const char* inputs, const char* program) {
    // An absent output is not reported. A present one gets its size summary before the comparison,
    // so it shows as present even when it matches.
    if (!input_present(name)) return;
    summarize_size(report, name, "");
    if (file_holds(name, bytes, size)) return;
    add_finding(report, name, severity::warning,
                formatted_text("%s no longer matches %s: run %s again", name, inputs, program), "");
}

// Parses the outline file as stored, whether or not roads loaded. Outline and vertex counts appear
// only when it reads with no problem.
void check_outline_file(check_report& report) {
    if (!input_present(outline_file_name)) return;
    byte_buffer bytes;
    if (!read_input(report, outline_file_name, bytes, outline_file_max_bytes)) return;
    problem_list problems = problems_that_keep_going();
    const std::vector<outline_record> outlines = read_land_cover_outline(bytes, problems);
    std::size_t vertices = 0;
    for (const outline_record& outline : outlines) vertices += outline.vertices.size();
    std::string summary = std::to_string(bytes.size()) + " bytes";
    if (!has_problems(problems))
        summary +=
            ", " + std::to_string(outlines.size()) + " outlines, " + std::to_string(vertices) + " vertices";
    set_summary(report, outline_file_name, summary);
    add_problem_errors(report, outline_file_name, problems);
}

/// road_outline's work without its console: the cuts, the quads, the two outputs compared.
void check_outlines(check_report& report) {
    problem_list cut_problems = problems_that_keep_going();
    // A negative piece count means road_outline would stop here. The cut problems are reported
    // under the bridge file, and neither output is compared.
    const std::int32_t pieces = cut_roads_at_bridges(cut_problems);
    add_problem_errors(report, bridge_file_name, cut_problems);
    if (pieces < 0) {
        for (const char* name : {quad_log_name, outline_file_name}) {
            if (input_present(name))
                summarize_size(report, name, ", not compared: road_outline would refuse its inputs");
        }
        return;
    }
    // The quads built here are what the corner check below reads from roads[r].quads.
    build_section_quads(false);

    const std::string quad_log = format_quad_log();
    compare_output(report, quad_log_name, quad_log.data(), quad_log.size(), "Grand.ROAD and bridge.dat",
                   "road_outline");

    // Every corner must have centimetres the outline file can store.
    bool corners_fit = true;
    for (std::int32_t r = 0; r < road_count; ++r) {
        const road_record& road = roads[r];
        bool fits = true;
        // The && fits condition stops a road at its first section with a corner that does not fit,
        // so each road adds at most one error. All four corners of that section are still tested.
        for (std::int32_t k = 0; k < road.section_count && fits; ++k) {
            for (const road_point* corner :
                 {&road.quads[k].p, &road.quads[k].q, &road.quads[k].r, &road.quads[k].s}) {
                if (!outline_centimetres(corner->x) || !outline_centimetres(corner->z)) fits = false;
            }
        }
        if (!fits) {
            corners_fit = false;
            add_finding(report, outline_file_name, severity::error,
                        formatted_text("%s: the outline of road %d has a corner that cannot be stored in "
                                       "centimetres",
                                       outline_file_name, r),
                        road_entry(r));
        }
    }
    // One corner that does not fit is enough to skip encoding the outline and comparing it.
    if (!corners_fit) return;
    const byte_buffer outline = encode_land_cover_outline();
    compare_output(report, outline_file_name, outline.data(), outline.size(), "Grand.ROAD and bridge.dat",
                   "road_outline");
}

void check_drive_files(check_report& report, const map_extent& terrain) {
    std::error_code error;
    // Without a drive_c directory the whole drive check is skipped; a failed directory test counts
    // the same.
    if (!std::filesystem::is_directory(drive_folder, error)) return;
    if (input_present(drive_road_file)) {
        byte_buffer bytes;
        // The drive's road file gets every check of the main one, but it is never decoded into the
        // road table.
        if (read_input(report, drive_road_file, bytes, road_file_max_bytes))
            check_road_file(report, drive_road_file, bytes, terrain);
    }
    // Marker numbers are tried from 0 upward and the first one that cannot be opened ends the
    // scan. With IMAGE000 and IMAGE002 but no IMAGE001, only IMAGE000 is checked.
    for (int n = 0;; ++n) {
        char path[96];
        std::snprintf(path, sizeof path, drive_marker_format, n);
        if (!can_open_for_reading(path)) break;
        // Numbers 0 to max_markers - 1 fit the table. An openable file numbered max_markers is one
        // too many and ends the scan with an error.
        if (n == max_markers) {
            set_summary(report, path, "one marker file more than road_merge reads");
            add_finding(
                report, path, severity::error,
                formatted_text("%s: more than %d screenshot marker files, the most the marker table holds",
                               path, max_markers),
                "");
            break;
        }
        // A directory under a marker's name is skipped, but the scan goes on to the next number.
        if (refuse_directory(report, path)) continue;
        text_stream stream;
        if (!open_text_stream(path, stream, marker_file_max_bytes)) {
            add_finding(report, path, severity::error, std::string("cannot open ") + path, "");
            continue;
        }
        problem_list problems = problems_that_keep_going();
        const std::optional<marker_position> marker = read_marker_file(stream, path, problems);
        if (marker) {
            std::string summary = "marker " + std::to_string(n) + " at x " + std::to_string(marker->x) +
                                  " m, z " + std::to_string(marker->z) + " m";
            set_summary(report, path, summary);
            if (!inside_extent(terrain, marker->x, marker->z)) {
                add_finding(report, path, severity::warning,
                            formatted_text("%s: marker %d lies outside the terrain (%s)", path, n,
                                           describe_extent(terrain).c_str()),
                            "marker " + std::to_string(n));
            }
        } else {
            // A marker that gave no position is summarized by its number alone; the problem
            // messages below give the reasons.
            set_summary(report, path, "marker " + std::to_string(n));
        }
        add_problem_errors(report, path, problems);
    }
}

}  // namespace

void check_road_files(check_report& report, const map_extent& terrain) {
    bool roads_loaded = false;
    if (input_present(road_file_name)) {
        byte_buffer bytes;
        if (read_input(report, road_file_name, bytes, road_file_max_bytes) &&
            check_road_file(report, road_file_name, bytes, terrain) >= 0) {
            // Only a road file that reads with no problem reaches the shared road table; every
            // later road step depends on roads_loaded.
            decode_road_file(bytes);
            roads_loaded = true;
        }
    }
    if (roads_loaded) {
        const std::string road_log = format_road_log();
        compare_output(report, road_log_name, road_log.data(), road_log.size(), "Grand.ROAD", "road_report");
    } else if (input_present(road_log_name)) {
        // Without loaded roads there is nothing to format, so a present road log gets only its
        // size and a note.
        summarize_size(report, road_log_name, ", not compared: road_report would refuse its input");
    }

    bool bridges_read = false;
    bool bridges_fine = true;
    if (input_present(bridge_file_name)) {
        byte_buffer bytes;
        // A present bridge file counts as fine only once it reads with no problem. An absent one
        // stays fine, so outlines are still checked, but bridges_read stays false and bridge
        // positions are not checked.
        bridges_fine = false;
        if (read_input(report, bridge_file_name, bytes, bridge_file_max_bytes)) {
            problem_list problems = problems_that_keep_going();
            std::int32_t count =
                read_bridge_file(bytes, problems, [](std::int32_t k, const bridge_file_entry& stored) {
                    bridges[k].end1 = bridge_end{stored.end1_x, 0.0f, stored.end1_z};
                    bridges[k].end2 = bridge_end{stored.end2_x, 0.0f, stored.end2_z};
                });
            std::string summary = std::to_string(bytes.size()) + " bytes";
            if (count >= 0) summary += ", " + std::to_string(count) + " bridges";
            set_summary(report, bridge_file_name, summary);
            add_problem_errors(report, bridge_file_name, problems);
            if (!has_problems(problems)) {
                bridge_count = count;
                bridges_fine = true;
                bridges_read = true;
            }
        }
    }
    // Bridge ends are tested only against roads that were actually loaded.
    if (roads_loaded && bridges_read) check_bridge_positions(report);

    check_outline_file(report);
    // The same condition as the refusal that road_outline's inputs would meet; otherwise both
    // derived outputs get only a size summary.
    if (roads_loaded && bridges_fine) {
        check_outlines(report);
    } else {
        // Nothing to compare with: road_outline would refuse its inputs.
        for (const char* name : {quad_log_name, outline_file_name}) {
            if (input_present(name))
                summarize_size(report, name, ", not compared: road_outline would refuse its inputs");
        }
    }
    check_drive_files(report, terrain);
}
