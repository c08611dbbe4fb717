/*
 * Parses map_export's command line into a driver name, an output name and a scale, then runs the
 * export. GDAL is started and the driver and target are settled before any map file is read. All
 * the sources are read whole before write_map_dataset begins. Every refusal goes through fail with
 * one message.
 */
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line.hpp"
#include "fail.hpp"
#include "gdal_export.hpp"
#include "map_sources.hpp"

namespace {

const program_description program = {
    "map_export", "usage: map_export [--format DRIVER] [--unit-metres X] [OUTPUT] (run in a map folder)",
    "Writes every map layer whose file is in the working directory (roads, outlines, bridges,\n"
    "nodes, paths, road_graph_nodes, road_graph_links, sectors) into one GIS data set through\n"
    "GDAL, by default \"map.gpkg\" (GeoPackage). --format names a GDAL vector driver (GPKG,\n"
    "GeoJSON, FlatGeobuf, \"ESRI Shapefile\", CSV, KML, ...); otherwise OUTPUT's extension picks\n"
    "it. A format of one layer per file writes a folder of one file per layer. Terrain positions\n"
    "are terrain units times --unit-metres (default 1).\n"
    "Messages go to standard output; exit status 0, or 1 after one message.\n"
    "More in README.md, section map_export.\n"};

// Accepts only a finite number above zero that fills the whole argument. "0.5" passes. "2m" is
// refused because end stops at 'm', "1e999" because of ERANGE, and "", "nan" and "-1" are refused
// too. errno is cleared first because strtod only ever sets it.
double unit_argument(const char* text) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value <= 0)
        fail("--unit-metres %s: not a positive number", text);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, program)) return 0;

    std::string format;
    std::string output;
    double unit_metres = 1;
    bool have_output = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--format" || argument == "--unit-metres") {
            // Both options take the next argument whatever it holds, so "--format --unit-metres"
            // sets the format to "--unit-metres".
            if (i + 1 == argc) fail("%s needs a value", argv[i]);
            if (argument == "--format") {
                format = argv[++i];
            } else {
                unit_metres = unit_argument(argv[++i]);
            }
        } else if ((argument.size() > 1 && argument[0] == '-') || have_output || argument.empty()) {
            // An option it does not know, or a second output.
            fail("%s", program.usage);
        } else {
            // A lone "-" is taken as the output name, since only arguments longer than one
            // character that begin with '-' count as options.
            output = argument;
            have_output = true;
        }
    }

    start_gdal();
    // With neither a format nor an output, the extension of "map.gpkg" picks the driver.
    // make_target still gets the empty output and supplies the driver's default name.
    const std::string driver = choose_driver(format, output.empty() && format.empty() ? "map.gpkg" : output);
    const export_target target = make_target(driver, output);

    // Reading comes after the driver is chosen, so a bad --format is refused before any map file
    // is opened.
    const map_sources sources = read_map_sources();
    write_map_dataset(sources, target, unit_metres);
    return 0;
}
