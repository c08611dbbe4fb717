#include "map_check.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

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
    // The terrain and the road files on a thread of their own, the road network on this one:
    // the two share nothing but the terrain's extent, which the network's points are measured
    // against once both are done. Each has its own report; the files are listed in one order
    // at the end whichever finished first.
    check_report report;
    map_extent terrain;
    auto check_terrain_and_roads = [&report, &terrain, &options] {
        terrain = check_terrain(report, options);
        check_road_files(report, terrain);
    };
    check_report network_report;
    network_points network;
    std::thread terrain_and_roads;
    try {
        terrain_and_roads = std::thread(check_terrain_and_roads);
    } catch (const std::system_error&) {
        check_terrain_and_roads();  // no thread to be had: one after the other
    }
    check_network_files(network_report, network);
    if (terrain_and_roads.joinable()) terrain_and_roads.join();
    check_network_points(network_report, network, terrain);
    for (file_section& section : network_report.files) report.files.push_back(std::move(section));
    report.errors += network_report.errors;
    report.warnings += network_report.warnings;
    std::stable_sort(report.files.begin(), report.files.end(),
                     [](const file_section& a, const file_section& b) {
                         return listing_rank(a.file) < listing_rank(b.file);
                     });
    return report;
}
