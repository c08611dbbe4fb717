#pragma once

#include <string>

#include "map_sources.hpp"

// The map's layers written through GDAL's vector drivers. Planar coordinates, no spatial
// reference system: x east and z north in metres, the terrain's positions in terrain units
// times `unit_metres`.

struct export_target {
    std::string driver;           // a GDAL vector driver's short name: "GPKG", "GeoJSON", ...
    std::string output;           // the data set's name as given (a folder for one-layer-per-file drivers)
    bool one_file;                // the driver holds every layer in one data set
    std::string layer_extension;  // the extension of each layer's file when !one_file
};

/// Registers GDAL's drivers and silences GDAL's own error printing: its messages come back
/// in map_export's own refusals.
void start_gdal();

/// The short name of the driver that `--format` names (any capitalisation), or that the
/// extension of `output` implies when `format` is empty; ends the run with a message when
/// there is none, or it cannot create vector data sets.
std::string choose_driver(const std::string& format, const std::string& output);

/// Where and how `driver` writes: `output` as given, or the default name for the driver
/// ("map.gpkg", "map_geojson" for a folder of GeoJSON files, ...) when it is empty.
export_target make_target(const std::string& driver, const std::string& output);

/// Writes every present layer of `sources` into the target's data set, built under a
/// temporary name beside it and renamed into place once GDAL has closed it without error.
/// The paths are taken one by one from `for_each_source_path`. Any failure prints
/// "cannot write <output> (<reason>)", removes what was built and ends the run with status
/// 1, leaving an old data set as it was.
void write_map_dataset(const map_sources& sources, const export_target& target, double unit_metres);
