/*
 * Writes the map's sources (roads, outlines, bridges, nodes, paths, the road graph and sectors) as
 * layers of a GDAL vector data set, whose driver is chosen by name or from the output's extension.
 * The intended call order is start_gdal, choose_driver, make_target, then write_map_dataset. A
 * driver that holds several layers gets one data set, written in one transaction when the driver
 * can. Otherwise each layer goes into its own file in a folder. Everything is built in a temporary
 * folder beside the output and renamed into place at the end, and any failure through refuse
 * removes that folder and ends the run with GDAL's last message. The globals temporary_folder,
 * output_name and progress are shared by all of this.
 */
#include "gdal_export.hpp"

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "fail.hpp"
#include "file_io.hpp"

#if defined(_WIN32)
#include <io.h>
// Used only to check whether file descriptor 2, standard error, is a terminal before showing
// progress.
#define map_export_isatty _isatty
#else
#include <unistd.h>
#define map_export_isatty isatty
#endif

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A missing metadata item counts as no; a present one must read "yes" in any capitalisation.
bool capable(GDALDriverH driver, const char* capability) {
    const char* value = GDALGetMetadataItem(driver, capability, nullptr);
    return value != nullptr && lower(value) == "yes";
}

// Both are needed: a driver may read vectors without being able to create data sets.
bool writes_vectors(GDALDriverH driver) {
    return capable(driver, GDAL_DCAP_VECTOR) && capable(driver, GDAL_DCAP_CREATE);
}

/// The usual extension of a driver's files, for default names and one-file-per-layer folders.
std::string driver_extension(const std::string& driver) {
    // The fixed table comes first. Otherwise the driver's single extension is used, then the first
    // entry of its space-separated list ("shp dbf" gives "shp"), and finally an empty string.
    static const struct {
        const char* driver;
        const char* extension;
    } known[] = {{"GPKG", "gpkg"},       {"GeoJSON", "geojson"},
                 {"FlatGeobuf", "fgb"},  {"ESRI Shapefile", "shp"},
                 {"DXF", "dxf"},         {"KML", "kml"},
                 {"CSV", "csv"},         {"GML", "gml"},
                 {"SQLite", "sqlite"},   {"GeoJSONSeq", "geojsonl"},
                 {"MapInfo File", "tab"}};
    for (const auto& entry : known) {
        if (driver == entry.driver) return entry.extension;
    }
    // An unknown driver name gives a null handle, which both lookups below check for.
    GDALDriverH handle = GDALGetDriverByName(driver.c_str());
    const char* extension =
        handle != nullptr ? GDALGetMetadataItem(handle, GDAL_DMD_EXTENSION, nullptr) : nullptr;
    if (extension != nullptr && *extension != '\0') return extension;
    const char* extensions =
        handle != nullptr ? GDALGetMetadataItem(handle, GDAL_DMD_EXTENSIONS, nullptr) : nullptr;
    if (extensions != nullptr && *extensions != '\0') {
        std::string first = extensions;
        // With no space in the list, find returns npos and substr keeps the whole list.
        return first.substr(0, first.find(' '));
    }
    return "";
}

/// The layer names, which are also the only names a one-file-per-layer folder may hold.
const char* const layer_names[] = {"roads", "outlines",         "bridges",          "nodes",
                                   "paths", "road_graph_nodes", "road_graph_links", "sectors"};

// ---------------------------------------------------------------------------------------
// Failures: the temporary folder goes, the message is GDAL's last one.

std::string temporary_folder;

// Clearing the name makes any later call do nothing, such as one made by the fail cleanup after a
// finished export has already removed the folder.
void remove_temporary_folder() {
    if (temporary_folder.empty()) return;
    std::error_code ignored;
    fs::remove_all(temporary_folder, ignored);
    temporary_folder.clear();
    forget_removals_on_signal();
}

/// What a signal that ends the run removes: every file GDAL may have made in the temporary
/// folder (the data set with SQLite's journals, or a file per layer with a shapefile's
/// companions), the folders, then the temporary folder itself.
void remove_temporaries_on_signal(const fs::path& temporary, const fs::path& built,
                                  const export_target& target) {
    // For a one-file target these are the data set and SQLite's journal, write-ahead log and
    // shared-memory files, e.g. "map.gpkg-wal". For a per-layer target each layer name is tried
    // with the layer extension and the shapefile companions, e.g. "roads.shx".
    if (target.one_file) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) remove_on_signal(built.string() + suffix);
    } else {
        for (const char* layer : layer_names) {
            for (const char* extension :
                 {target.layer_extension.c_str(), "shx", "dbf", "prj", "cpg", "qix"}) {
                remove_on_signal((built / (std::string(layer) + "." + extension)).string());
            }
        }
        remove_on_signal(built.string());
    }
    // "replaced" is where write_map_dataset moves an old output folder before the new one takes
    // its place.
    remove_on_signal((temporary / "replaced").string());
    remove_on_signal(temporary.string());
}

// Set by write_map_dataset before anything can fail, so every refusal names the output.
std::string output_name;

// The temporary folder is removed before fail ends the run, so a refusal leaves no partial output
// behind.
[[noreturn]] void refuse(const std::string& reason) {
    remove_temporary_folder();
    fail("cannot write %s (%s)", output_name.c_str(), reason.c_str());
}

/// GDAL's last message, or `otherwise` when it left none.
std::string gdal_reason(const char* otherwise) {
    // Callers reset GDAL's error state before each call they check, so the last message belongs to
    // that call and not to an earlier warning.
    const char* message = CPLGetLastErrorMsg();
    std::string reason = message != nullptr && *message != '\0' ? message : otherwise;
    // One line.
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    return reason;
}

[[noreturn]] void refuse_gdal(const char* otherwise) { refuse(gdal_reason(otherwise)); }

// ---------------------------------------------------------------------------------------
// Progress on standard error, only on a terminal and only once a run takes over a second.

struct progress_meter {
    // Initialised with the global, before main, so the one-second delay counts from the start of
    // the program.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool terminal = map_export_isatty(2) != 0;
    bool shown = false;
    std::chrono::steady_clock::time_point last_shown{};
};

// The single progress state that every layer writer shares.
progress_meter progress;

void show_progress(const char* layer, std::size_t done, std::size_t total) {
    if (!progress.terminal) return;
    const auto now = std::chrono::steady_clock::now();
    // Nothing is shown during the first second, so short runs print no progress.
    if (now - progress.start < std::chrono::seconds(1)) return;
    // At most one update every 200 ms, except that the final update with done == total is always
    // drawn.
    if (progress.shown && now - progress.last_shown < std::chrono::milliseconds(200) && done != total) return;
    progress.last_shown = now;
    progress.shown = true;
    // An empty layer counts as complete. Otherwise, for example, 32768 of 65536 gives 50.
    const unsigned percent = total == 0 ? 100u : static_cast<unsigned>(done * 100 / total);
    // The carriage return redraws the same line, and the trailing spaces cover a longer earlier
    // text.
    std::fprintf(stderr, "\rwriting %s: %3u%%   ", layer, percent);
    std::fflush(stderr);
}

void end_progress() {
    // The newline ends the redrawn line, so the layer summary printed next starts on a line of its
    // own.
    if (progress.shown) std::fprintf(stderr, "\n");
    progress.shown = false;
}

// ---------------------------------------------------------------------------------------
// Layers.

struct field_definition {
    // Fields are later set by their position in open_layer's list, so that position is the index
    // that set_int and the others use.
    const char* name;
    OGRFieldType type;
};

/// The data set a layer goes into: one for all, or one per layer's file.
struct dataset_sink {
    // Points to the caller's target, which must outlive the sink.
    const export_target* target;
    fs::path folder;       // where data sets are created
    GDALDatasetH shared;   // the one data set when target->one_file
    GDALDatasetH current;  // the data set of the layer being written
    // True while sink.current has an open transaction that commit must end.
    bool in_transaction;
};

GDALDatasetH create_dataset(const export_target& target, const fs::path& path) {
    GDALDriverH driver = GDALGetDriverByName(target.driver.c_str());
    CPLErrorReset();
    // Vector data sets are created with no raster size, bands or type; a null driver handle also
    // ends in refuse_gdal here.
    GDALDatasetH dataset = GDALCreate(driver, path.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (dataset == nullptr) refuse_gdal("GDAL could not create it");
    return dataset;
}

void begin_transaction(dataset_sink& sink) {
    // A driver that keeps its writes in one database (GeoPackage) goes much faster in one
    // transaction than in one per feature.
    sink.in_transaction = false;
    // Drivers without transactions write feature by feature, and commit then does nothing.
    if (GDALDatasetTestCapability(sink.current, ODsCTransactions)) {
        CPLErrorReset();
        if (GDALDatasetStartTransaction(sink.current, FALSE) != OGRERR_NONE)
            refuse_gdal("GDAL could not start a transaction");
        sink.in_transaction = true;
    }
}

void commit(dataset_sink& sink) {
    if (!sink.in_transaction) return;
    CPLErrorReset();
    if (GDALDatasetCommitTransaction(sink.current) != OGRERR_NONE) refuse_gdal("GDAL could not commit");
    sink.in_transaction = false;
}

/// Closes a data set; GDAL reports a failed flush only through its error state.
void close_dataset(GDALDatasetH dataset) {
    // The reset makes any failure seen below belong to this close; a warning from GDALClose does
    // not stop the run.
    CPLErrorReset();
    GDALClose(dataset);
    if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal)
        refuse_gdal("GDAL could not close it");
}

OGRLayerH open_layer(dataset_sink& sink, const char* name, OGRwkbGeometryType geometry,
                     const std::vector<field_definition>& fields) {
    // One-file targets reuse the open shared data set. Otherwise each layer creates its own file
    // in sink.folder, e.g. "roads.shp", with its own transaction.
    if (sink.target->one_file) {
        sink.current = sink.shared;
    } else {
        sink.current = create_dataset(*sink.target,
                                      sink.folder / (std::string(name) + "." + sink.target->layer_extension));
        begin_transaction(sink);
    }
    // Plain map coordinates have no reference system. GeoPackage then records its "undefined
    // geographic" one, which GIS tools read as degrees, unless given its "undefined
    // Cartesian" one by name.
    OGRSpatialReferenceH cartesian = nullptr;
    // Only GeoPackage layers with geometry get the named Cartesian system; attribute-only layers
    // need none.
    if (sink.target->driver == "GPKG" && geometry != wkbNone)
        cartesian = OSRNewSpatialReference("LOCAL_CS[\"Undefined Cartesian SRS\"]");
    CPLErrorReset();
    OGRLayerH layer = GDALDatasetCreateLayer(sink.current, name, cartesian, geometry, nullptr);
    // The reference is released as soon as the layer is made, whether or not that succeeded.
    if (cartesian != nullptr) OSRRelease(cartesian);
    if (layer == nullptr) refuse_gdal("GDAL could not create a layer");
    for (const field_definition& definition : fields) {
        OGRFieldDefnH field = OGR_Fld_Create(definition.name, definition.type);
        // TRUE lets the driver adapt a field's name or type when it cannot store it exactly.
        const OGRErr result = OGR_L_CreateField(layer, field, TRUE);
        OGR_Fld_Destroy(field);
        if (result != OGRERR_NONE) refuse_gdal("GDAL could not create a field");
    }
    return layer;
}

void close_layer(dataset_sink& sink, const char* name, std::size_t features, std::size_t without_geometry) {
    // A per-layer file is committed and closed as soon as its layer is done; the shared data set
    // stays open until write_map_dataset closes it.
    if (!sink.target->one_file) {
        commit(sink);
        close_dataset(sink.current);
    }
    // Cleared so that nothing is written to a closed data set.
    sink.current = nullptr;
    end_progress();
    if (without_geometry > 0) {
        // This summary on standard output follows the progress line that end_progress ended.
        std::printf("%s: %zu features, %zu of them without geometry\n", name, features, without_geometry);
    } else {
        std::printf("%s: %zu features\n", name, features);
    }
}

/// A new feature of `layer`; `write_feature` stores it and frees it.
OGRFeatureH new_feature(OGRLayerH layer) { return OGR_F_Create(OGR_L_GetLayerDefn(layer)); }

// The feature is destroyed before a failure is reported, so it is freed on both paths.
void write_feature(OGRLayerH layer, OGRFeatureH feature) {
    CPLErrorReset();
    const OGRErr result = OGR_L_CreateFeature(layer, feature);
    OGR_F_Destroy(feature);
    if (result != OGRERR_NONE) refuse_gdal("GDAL could not write a feature");
}

// Every integer field, OFTInteger included, is set through the 64-bit setter.
void set_int(OGRFeatureH feature, int field, std::int64_t value) {
    OGR_F_SetFieldInteger64(feature, field, static_cast<GIntBig>(value));
}

/// A line through `count` points, or null for fewer than two points, which make no line,
/// or for a coordinate that is not a number.
OGRGeometryH line_geometry(std::size_t count, const double* x, const double* y, const double* z) {
    // Any coordinate that is infinite or NaN leaves the whole feature without geometry instead of
    // writing a broken line.
    if (count < 2) return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || (z != nullptr && !std::isfinite(z[i])))
            return nullptr;
    }
    // With heights the line is 2.5D; without them the z stride is 0 and no heights are read.
    OGRGeometryH line = OGR_G_CreateGeometry(z != nullptr ? wkbLineString25D : wkbLineString);
    OGR_G_SetPoints(line, static_cast<int>(count), x, sizeof(double), y, sizeof(double), z,
                    z != nullptr ? sizeof(double) : 0);
    return line;
}

/// A polygon of one ring through `count` vertices, closed by repeating the first; null
/// below three vertices.
OGRGeometryH polygon_geometry(std::vector<double>& x, std::vector<double>& y) {
    // The caller's vectors gain the closing vertex, so each caller refills them before the next
    // polygon. A square of 4 corners becomes 5 points.
    if (x.size() < 3) return nullptr;
    x.push_back(x.front());
    y.push_back(y.front());
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    OGR_G_SetPoints(ring, static_cast<int>(x.size()), x.data(), sizeof(double), y.data(), sizeof(double),
                    nullptr, 0);
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    // The polygon takes ownership of the ring, so only the polygon needs freeing.
    OGR_G_AddGeometryDirectly(polygon, ring);
    return polygon;
}

/// Sets the feature's geometry, counting a feature left without one.
void set_geometry(OGRFeatureH feature, OGRGeometryH geometry, std::size_t& without_geometry) {
    // The feature is still written without geometry; the count appears in the layer's summary
    // line.
    if (geometry == nullptr) {
        ++without_geometry;
        return;
    }
    // The feature takes ownership of the geometry, and write_feature frees both together.
    OGR_F_SetGeometryDirectly(feature, geometry);
}

// Map x and z become the layer's plane x and y. length_m is the sum of segment lengths: (0,0),
// (3,4), (3,10) gives 5 + 6 = 11.
void write_roads(dataset_sink& sink, const map_sources& sources) {
    OGRLayerH layer = open_layer(sink, "roads", wkbLineString,
                                 {{"road", OFTInteger},
                                  {"attribute_1", OFTInteger},
                                  {"attribute_2", OFTInteger},
                                  {"point_count", OFTInteger},
                                  {"length_m", OFTReal}});
    std::vector<double> x, z;
    std::size_t without_geometry = 0;
    for (std::size_t i = 0; i < sources.roads.size(); ++i) {
        const source_road& road = sources.roads[i];
        x.clear();
        z.clear();
        double length = 0;
        for (std::size_t j = 0; j < road.points.size(); ++j) {
            x.push_back(road.points[j].x);
            z.push_back(road.points[j].z);
            if (j > 0) {
                const double dx = road.points[j].x - road.points[j - 1].x;
                const double dz = road.points[j].z - road.points[j - 1].z;
                length += std::sqrt(dx * dx + dz * dz);
            }
        }
        OGRFeatureH feature = new_feature(layer);
        // The road field is the road's position in sources.roads.
        set_int(feature, 0, static_cast<std::int64_t>(i));
        set_int(feature, 1, road.attribute_1);
        set_int(feature, 2, road.attribute_2);
        set_int(feature, 3, static_cast<std::int64_t>(road.points.size()));
        OGR_F_SetFieldDouble(feature, 4, length);
        set_geometry(feature, line_geometry(x.size(), x.data(), z.data(), nullptr), without_geometry);
        write_feature(layer, feature);
    }
    close_layer(sink, "roads", sources.roads.size(), without_geometry);
}

void write_outlines(dataset_sink& sink, const map_sources& sources) {
    OGRLayerH layer = open_layer(sink, "outlines", wkbPolygon,
                                 {{"road", OFTInteger}, {"code", OFTInteger}, {"vertex_count", OFTInteger}});
    std::vector<double> x, z;
    std::size_t without_geometry = 0;
    for (std::size_t i = 0; i < sources.outlines.size(); ++i) {
        const source_outline& outline = sources.outlines[i];
        x.clear();
        z.clear();
        for (const source_point& vertex : outline.vertices) {
            x.push_back(vertex.x);
            z.push_back(vertex.z);
        }
        OGRFeatureH feature = new_feature(layer);
        set_int(feature, 0, static_cast<std::int64_t>(i));
        set_int(feature, 1, outline.code);
        set_int(feature, 2, static_cast<std::int64_t>(outline.vertices.size()));
        set_geometry(feature, polygon_geometry(x, z), without_geometry);
        write_feature(layer, feature);
    }
    close_layer(sink, "outlines", sources.outlines.size(), without_geometry);
}

void write_bridges(dataset_sink& sink, const map_sources& sources) {
    OGRLayerH layer = open_layer(sink, "bridges", wkbLineString, {{"bridge", OFTInteger}});
    std::size_t without_geometry = 0;
    for (std::size_t k = 0; k < sources.bridges.size(); ++k) {
        const source_bridge& bridge = sources.bridges[k];
        // A bridge is drawn as the straight line between its two ends.
        const double x[] = {bridge.end1.x, bridge.end2.x};
        const double z[] = {bridge.end1.z, bridge.end2.z};
        OGRFeatureH feature = new_feature(layer);
        set_int(feature, 0, static_cast<std::int64_t>(k));
        set_geometry(feature, line_geometry(2, x, z, nullptr), without_geometry);
        write_feature(layer, feature);
    }
    close_layer(sink, "bridges", sources.bridges.size(), without_geometry);
}

void write_nodes(dataset_sink& sink, const map_sources& sources) {
    OGRLayerH layer = open_layer(sink, "nodes", wkbPoint25D, {{"node", OFTInteger}});
    std::size_t without_geometry = 0;
    for (std::size_t k = 0; k < sources.nodes.size(); ++k) {
        const source_point3& node = sources.nodes[k];
        OGRFeatureH feature = new_feature(layer);
        set_int(feature, 0, static_cast<std::int64_t>(k));
        OGRGeometryH point = nullptr;
        if (std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z)) {
            point = OGR_G_CreateGeometry(wkbPoint25D);
            // The map's y is height, so GDAL receives x, z as the plane and y as Z.
            OGR_G_SetPoint(point, 0, node.x, node.z, node.y);
        }
        set_geometry(feature, point, without_geometry);
        write_feature(layer, feature);
        // Progress is checked every 65536 nodes, starting with the first.
        if (k % 65536 == 0) show_progress("nodes", k, sources.nodes.size());
    }
    close_layer(sink, "nodes", sources.nodes.size(), without_geometry);
}

/// Feature by feature: a path's points are GDAL's only while it is written.
void write_paths(dataset_sink& sink, const map_sources& sources) {
    OGRLayerH layer = open_layer(sink, "paths", wkbLineString25D,
                                 {{"path", OFTInteger},
                                  {"from_node", OFTInteger},
                                  {"to_node", OFTInteger},
                                  {"type", OFTInteger},
                                  {"point_count", OFTInteger},
                                  {"distance_m", OFTInteger64}});
    std::vector<double> x, y, z;
    std::size_t without_geometry = 0;
    std::size_t index = 0;
    std::size_t points_done = 0;
    // Paths are handed over one at a time; index numbers them in the order they arrive.
    for_each_source_path([&](const source_path& path) {
        x.clear();
        y.clear();
        z.clear();
        for (const source_point3& point : path.points) {
            x.push_back(point.x);
            // The same axis swap as for nodes: the plane is x, z and height goes into Z.
            y.push_back(point.z);
            z.push_back(point.y);
        }
        OGRFeatureH feature = new_feature(layer);
        set_int(feature, 0, static_cast<std::int64_t>(index));
        set_int(feature, 1, path.from_node);
        set_int(feature, 2, path.to_node);
        set_int(feature, 3, path.type);
        set_int(feature, 4, static_cast<std::int64_t>(path.points.size()));
        set_int(feature, 5, path.distance_sum);
        set_geometry(feature, line_geometry(x.size(), x.data(), y.data(), z.data()), without_geometry);
        write_feature(layer, feature);
        ++index;
        points_done += path.points.size();
        // Progress for paths is counted in points against sources.path_point_count, so long paths
        // weigh more than short ones.
        show_progress("paths", points_done, sources.path_point_count);
    });
    // The summary uses sources.path_count, not the number of paths the callback saw.
    close_layer(sink, "paths", sources.path_count, without_geometry);
}

// Both graph layers carry only attributes. The first pass also counts links for the second layer's
// summary.
void write_road_graph(dataset_sink& sink, const map_sources& sources) {
    OGRLayerH layer = open_layer(sink, "road_graph_nodes", wkbNone,
                                 {{"ordinal", OFTInteger}, {"node", OFTInteger}, {"link_count", OFTInteger}});
    std::size_t links = 0;
    for (std::size_t k = 0; k < sources.road_graph.size(); ++k) {
        const source_graph_node& node = sources.road_graph[k];
        OGRFeatureH feature = new_feature(layer);
        set_int(feature, 0, static_cast<std::int64_t>(k));
        set_int(feature, 1, node.node);
        set_int(feature, 2, static_cast<std::int64_t>(node.links.size()));
        write_feature(layer, feature);
        links += node.links.size();
    }
    // Layers without geometry have nothing to count as missing.
    close_layer(sink, "road_graph_nodes", sources.road_graph.size(), 0);

    // Each link row repeats its node's ordinal and node number, so rows can be matched back to the
    // first layer.
    layer = open_layer(
        sink, "road_graph_links", wkbNone,
        {{"ordinal", OFTInteger}, {"node", OFTInteger}, {"target", OFTInteger}, {"cost", OFTInteger}});
    for (std::size_t k = 0; k < sources.road_graph.size(); ++k) {
        const source_graph_node& node = sources.road_graph[k];
        for (const source_graph_link& link : node.links) {
            OGRFeatureH feature = new_feature(layer);
            set_int(feature, 0, static_cast<std::int64_t>(k));
            set_int(feature, 1, node.node);
            set_int(feature, 2, link.node);
            set_int(feature, 3, link.cost);
            write_feature(layer, feature);
        }
    }
    close_layer(sink, "road_graph_links", links, 0);
}

// Each sector is written as its bounding rectangle, in metres: min_x 0 and max_x 100 with
// unit_metres 2 spans 0 to 200.
void write_sectors(dataset_sink& sink, const map_sources& sources, double unit_metres) {
    OGRLayerH layer = open_layer(sink, "sectors", wkbPolygon,
                                 {{"name", OFTString},
                                  {"row", OFTInteger},
                                  {"column", OFTInteger},
                                  {"point_count", OFTInteger},
                                  {"triangle_count", OFTInteger},
                                  {"lowest_m", OFTReal},
                                  {"mean_m", OFTReal},
                                  {"highest_m", OFTReal}});
    std::vector<double> x, z;
    std::size_t without_geometry = 0;
    for (std::size_t k = 0; k < sources.sectors.size(); ++k) {
        const source_sector& sector = sources.sectors[k];
        const double x0 = sector.min_x * unit_metres, x1 = sector.max_x * unit_metres;
        const double z0 = sector.min_z * unit_metres, z1 = sector.max_z * unit_metres;
        // assign replaces the earlier contents, including the closing vertex that polygon_geometry
        // added last time. The corners are given in order around the rectangle.
        x.assign({x0, x1, x1, x0});
        z.assign({z0, z0, z1, z1});
        OGRFeatureH feature = new_feature(layer);
        OGR_F_SetFieldString(feature, 0, sector.name.c_str());
        set_int(feature, 1, sector.row);
        set_int(feature, 2, sector.column);
        set_int(feature, 3, sector.point_count);
        set_int(feature, 4, sector.triangle_count);
        OGR_F_SetFieldDouble(feature, 5, sector.lowest);
        OGR_F_SetFieldDouble(feature, 6, sector.mean);
        OGR_F_SetFieldDouble(feature, 7, sector.highest);
        set_geometry(feature, polygon_geometry(x, z), without_geometry);
        write_feature(layer, feature);
        // Progress is checked every 1024 sectors.
        if (k % 1024 == 0) show_progress("sectors", k, sources.sectors.size());
    }
    close_layer(sink, "sectors", sources.sectors.size(), without_geometry);
    // Sectors without points are not in sources.sectors; only their number is reported here.
    if (sources.sectors_without_points > 0)
        std::printf("sectors: %zu sectors without points left out\n", sources.sectors_without_points);
}

/// A folder that a one-file-per-layer export may replace: one that holds only files named
/// after the layers, such as an earlier export left.
bool replaceable_folder(const fs::path& folder) {
    // A read error ends the loop and makes the folder count as not replaceable.
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // A subfolder or any other entry that is not a regular file makes the folder not
        // replaceable.
        if (!entry->is_regular_file(error)) return false;
        const std::string name = entry->path().filename().string();
        // The stem runs up to the first dot: "roads.shp" and "roads.shp.xml" both give "roads". An
        // empty folder is replaceable.
        const std::string stem = name.substr(0, name.find('.'));
        if (std::find(std::begin(layer_names), std::end(layer_names), stem) == std::end(layer_names))
            return false;
    }
    return !error;
}

/// A new folder beside the output: "<name>.tmp-XXXXXX".
fs::path make_temporary_folder(const fs::path& output) {
    // Mixing the device seed with the clock keeps names apart even where random_device repeats
    // itself.
    std::random_device seed;
    std::mt19937_64 random(
        seed() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path parent = output.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        // 24 random bits become six hexadecimal digits, e.g. ".tmp-3fa0c2".
        std::snprintf(suffix, sizeof suffix, ".tmp-%06llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFu));
        const fs::path folder = parent / (output.filename().string() + suffix);
        std::error_code error;
        // create_directory returns false without an error when the name already exists, and then
        // another name is tried. Any other error ends the run.
        if (fs::create_directory(folder, error)) return folder;
        if (error) refuse(error.message());
    }
    refuse("no free temporary name");
}

}  // namespace

void start_gdal() {
    // Registers every driver. The quiet handler keeps GDAL from printing, but its last message
    // stays readable for gdal_reason.
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
}

std::string choose_driver(const std::string& format, const std::string& output) {
    if (!format.empty()) {
        // An exact short name is tried first, then the same name in any capitalisation, e.g.
        // "gpkg" finds "GPKG".
        GDALDriverH driver = GDALGetDriverByName(format.c_str());
        if (driver == nullptr) {
            // Any capitalisation of a driver's short name.
            for (int i = 0; i < GDALGetDriverCount() && driver == nullptr; ++i) {
                GDALDriverH candidate = GDALGetDriver(i);
                if (lower(GDALGetDriverShortName(candidate)) == lower(format)) driver = candidate;
            }
        }
        if (driver == nullptr || !writes_vectors(driver))
            fail("--format %s: GDAL has no vector driver of that name that writes data sets", format.c_str());
        // The driver's own spelling is returned, so later lookups by name match exactly.
        return GDALGetDriverShortName(driver);
    }
    const std::string extension = lower(fs::path(output).extension().string());
    // The extension includes its dot, so a size of at least 2 rules out both no extension and a
    // bare ".".
    if (extension.size() > 1) {
        static const struct {
            const char* extension;
            const char* driver;
        } known[] = {{".gpkg", "GPKG"},
                     {".geojson", "GeoJSON"},
                     {".json", "GeoJSON"},
                     {".fgb", "FlatGeobuf"},
                     {".shp", "ESRI Shapefile"},
                     {".dxf", "DXF"},
                     {".kml", "KML"},
                     {".csv", "CSV"},
                     {".gml", "GML"},
                     {".sqlite", "SQLite"}};
        for (const auto& entry : known) {
            // A table entry is used only if that driver is built into this GDAL; otherwise the
            // search below may find another.
            if (extension == entry.extension && GDALGetDriverByName(entry.driver) != nullptr)
                return entry.driver;
        }
        // Otherwise the first driver that writes vector data sets and claims the extension.
        for (int i = 0; i < GDALGetDriverCount(); ++i) {
            GDALDriverH driver = GDALGetDriver(i);
            const char* extensions = GDALGetMetadataItem(driver, GDAL_DMD_EXTENSIONS, nullptr);
            if (extensions == nullptr || !writes_vectors(driver)) continue;
            const std::string list = lower(extensions);
            const std::string wanted = extension.substr(1);
            // Walks the space-separated list; the last entry ends at the list's end, and start
            // then passes the size, which ends the loop.
            for (std::size_t start = 0; start <= list.size();) {
                std::size_t end = list.find(' ', start);
                if (end == std::string::npos) end = list.size();
                if (list.compare(start, end - start, wanted) == 0) return GDALGetDriverShortName(driver);
                start = end + 1;
            }
        }
    }
    fail("%s: cannot tell the format from the name; give one with --format", output.c_str());
}

export_target make_target(const std::string& driver, const std::string& output) {
    export_target target;
    target.driver = driver;
    // Drivers that hold several vector layers get one file; the others get a folder with a file
    // per layer.
    target.one_file = capable(GDALGetDriverByName(driver.c_str()), GDAL_DCAP_MULTIPLE_VECTOR_LAYERS);
    target.layer_extension = driver_extension(driver);
    target.output = output;
    // The data set is renamed into place under its own name, so the name must have one.
    std::string spelled = output;
    while (spelled.size() > 1 && (spelled.back() == '/' || spelled.back() == '\\')) spelled.pop_back();
    const std::string file_name = fs::path(spelled).filename().string();
    if (!output.empty() && (file_name.empty() || file_name == "." || file_name == ".."))
        fail("cannot write %s (not a name to write to)", output.c_str());
    if (target.output.empty()) {
        const std::string extension = target.layer_extension.empty() ? lower(driver) : target.layer_extension;
        // Default names are "map.gpkg" for a one-file target and, for example, "map_shp" for a
        // Shapefile folder; the lowered driver name stands in when no extension is known.
        target.output = target.one_file ? "map." + extension : "map_" + extension;
    }
    return target;
}

void write_map_dataset(const map_sources& sources, const export_target& target, double unit_metres) {
    // Set first, so every refusal below names the output as given.
    output_name = target.output;
    std::string spelled = target.output;
    while (spelled.size() > 1 && (spelled.back() == '/' || spelled.back() == '\\')) spelled.pop_back();
    const fs::path output = fs::path(spelled);
    std::error_code error;
    // symlink_status looks at a link itself, not its target. A missing output gives a not-found
    // status, which makes exists false.
    const fs::file_status existing = fs::symlink_status(output, error);
    const bool exists = fs::exists(existing);
    if (target.one_file && fs::is_directory(existing)) refuse("a folder of that name is in the way");
    // An existing path is replaced by a folder export only if it is a folder holding nothing but
    // layer files.
    if (!target.one_file && exists && (!fs::is_directory(existing) || !replaceable_folder(output)))
        refuse("it is there and is not a folder of map layers; not replaced");

    // The temporary folder shares the output's parent, so the final renames stay within one
    // folder.
    const fs::path temporary = make_temporary_folder(output);
    temporary_folder = temporary.string();
    // Registered so that a fail anywhere later also removes the temporary folder.
    add_fail_cleanup(remove_temporary_folder);
    const fs::path built = temporary / output.filename();
    // Registered before anything is created inside the temporary folder, so an interrupting signal
    // finds every possible file listed.
    remove_temporaries_on_signal(temporary, built, target);

    // In per-layer mode sink.folder is where the layer files are created; one-file targets write
    // to built directly.
    dataset_sink sink{&target, built, nullptr, nullptr, false};
    if (target.one_file) {
        sink.shared = sink.current = create_dataset(target, built);
        begin_transaction(sink);
    } else {
        fs::create_directory(built, error);
        if (error) refuse(error.message());
    }

    // Layers are written in this fixed order, each only when its sources were read.
    if (sources.has_roads) write_roads(sink, sources);
    if (sources.has_outlines) write_outlines(sink, sources);
    if (sources.has_bridges) write_bridges(sink, sources);
    if (sources.has_nodes) write_nodes(sink, sources);
    if (sources.has_paths) write_paths(sink, sources);
    if (sources.has_road_graph) write_road_graph(sink, sources);
    if (sources.has_terrain) write_sectors(sink, sources, unit_metres);

    if (target.one_file) {
        // close_layer left current null, so it is pointed back at the shared data set before the
        // commit.
        sink.current = sink.shared;
        commit(sink);
        close_dataset(sink.shared);
    }

    // Into place: a file is renamed over the old one; a folder's old copy is moved into the
    // temporary folder first and goes with it.
    if (target.one_file) {
        // An existing file's permissions carry over to the new one. If that fails, the rename
        // still runs and clears the error.
        if (exists) fs::permissions(built, fs::status(output, error).permissions(), error);
        // Renaming over an existing file replaces it, so the old file is never removed first.
        fs::rename(built, output, error);
        if (error) refuse(error.message());
    } else {
        if (exists) {
            // A folder cannot be renamed over a non-empty one, so the old copy is moved aside
            // first and is removed along with the temporary folder.
            fs::rename(output, temporary / "replaced", error);
            if (error) refuse(error.message());
        }
        fs::rename(built, output, error);
        if (error) {
            std::error_code ignored;
            // If the new folder cannot be moved into place, the old copy is put back before the
            // refusal.
            if (exists) fs::rename(temporary / "replaced", output, ignored);
            refuse(error.message());
        }
    }
    // Removes the temporary folder together with any replaced old output.
    remove_temporary_folder();
    std::printf("%s written\n", target.output.c_str());
}
