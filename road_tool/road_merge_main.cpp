/*
 * Merges a road file read from a drive-mapped path with the screenshot markers and writes the
 * result into the working folder. The help text shows both the Windows paths and the paths this
 * build maps them to.
 */
#include <cstdio>
#include <string>

#include "command_line.hpp"
#include "drive_path.hpp"
#include "road_file.hpp"
#include "screenshot_markers.hpp"

int main(int argc, char** argv) {
    // The paths this build opens for drive C:, which the help names.
    const std::string road_path = drive_path(merge_road_file_path);
    char first_marker[64];
    // Marker number 0 formats to the first marker file's path, which the help shows.
    std::snprintf(first_marker, sizeof first_marker, marker_path_format, 0);
    const std::string help =
        "Reads the road file C:\\aGrand\\Grand.ROAD (this build: " + road_path +
        ") and the\nscreenshot marker files C:\\Hollowmere\\vantrel\\scrnshot\\IMAGE000.TXT, "
        "IMAGE001.TXT, ...\n(this build: " +
        drive_path(first_marker) +
        ", ...), and writes \"Grand.ROAD\"\n"
        "into the working folder: the roads read, then the markers as one more road.\n"
        "Messages go to standard output; exit status 0, or 1 after one message.\n"
        "More in README.md, section road_merge.\n";
    const program_description program{
        "road_merge", "usage: road_merge (run in the folder to write Grand.ROAD into; no arguments)",
        help.c_str()};
    if (answer_help_or_version(argc, argv, program)) return 0;
    refuse_arguments(argc, argv, program);

    load_road_file(road_path.c_str(), true);
    read_screenshot_markers();
    // The write must follow the marker read, because the marker road is built from `markers` and
    // `marker_count`.
    write_road_file();
    return 0;
}
