#include "map_check.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

bool refuse_directory(check_report& report, const char* name) {
    std::error_code error;
    if (!std::filesystem::is_directory(name, error)) return false;
    char message[512];
    std::snprintf(message, sizeof message, "cannot read %s (%s)", name, std::strerror(EISDIR));
    set_summary(report, name, "a folder, not a file");
    add_finding(report, name, severity::error, message);
    return true;
}

std::string short_number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string number = text;
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
    if (number == "-0") number = "0";
    return number;
}

std::string describe_extent(const map_extent& extent) {
    return "x " + short_number(extent.min_x) + " to " + short_number(extent.max_x) + " m, z " +
           short_number(extent.min_z) + " to " + short_number(extent.max_z) + " m";
}

namespace {

/// The order files are listed in: the road files, what road_merge reads, the terrain and
/// its objects, the network; each input before what is made from it.
int listing_rank(const std::string& file) {
    static const char* const order[] = {
        "Grand.ROAD",        "ROAD.log",    "bridge.dat",  "quad_points_text.log", "map.LCOV",
        "drive_c/",          "default.sec", "terrain.ffp", "default.rgb",          ".lwo",
        "ROADS.NDE",         "ROADS.WP",    "roads.dat",   "road_node_text.log",   "road_path_text.log",
        "road_data_text.log"};
    int rank = 0;
    for (const char* name : order) {
        const std::string key = name;
        const bool matches = key == ".lwo" ? file.size() > 4 && file.compare(file.size() - 4, 4, key) == 0
                             : key.back() == '/' ? file.rfind(key, 0) == 0
                                                 : file == key;
        if (matches) return rank;
        ++rank;
    }
    return rank;
}

}  // namespace

check_report check_map(const check_options& options) {
    check_report report;
    const map_extent terrain = check_terrain(report, options);
    check_road_files(report, terrain);
    check_network_files(report, terrain);
    std::stable_sort(report.files.begin(), report.files.end(),
                     [](const file_section& a, const file_section& b) {
                         return listing_rank(a.file) < listing_rank(b.file);
                     });
    return report;
}
