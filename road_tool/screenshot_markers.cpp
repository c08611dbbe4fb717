/*
 * Reads numbered marker files in order until one is missing, storing each file's x and z in the
 * marker table; `marker_count` is set only when the missing number is found.
 */
#include "screenshot_markers.hpp"

#include <cstdio>
#include <string>

#include "drive_path.hpp"
#include "fail.hpp"
#include "file_io.hpp"
#include "road_table.hpp"

bool file_exists(const char* path) { return can_open_for_reading(path); }

void read_screenshot_markers() {
    for (int n = 0;; ++n) {
        // The path is formatted as the Windows path first; its longest form (a ten-digit
        // number) still fits.
        char windows_path[64];
        std::snprintf(windows_path, sizeof windows_path, marker_path_format, n);
        std::string path = drive_path(windows_path);
        // Files 0 to 2 present and 3 absent give a `marker_count` of 3.
        if (!file_exists(path.c_str())) {
            marker_count = n;
            return;
        }
        // The check follows the existence test, so 256 files are read, and only a 257th ends the
        // run.
        if (n == max_markers) {
            fail("%s: more than %d screenshot marker files, the most the marker table holds", path.c_str(),
                 max_markers);
        }
        text_stream stream;
        if (!open_text_stream(path.c_str(), stream, marker_file_max_bytes))
            fail("cannot open %s", path.c_str());
        std::printf("%s opened\n", path.c_str());

        problem_list problems;
        const std::optional<marker_position> marker = read_marker_file(stream, path.c_str(), problems);
        // A file with problems ends the run here, before its marker is stored.
        fail_on_problems(problems);
        markers[n].x = marker->x;
        markers[n].z = marker->z;
    }
}
