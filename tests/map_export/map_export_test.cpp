// map_export end to end: the sample map exported to GeoPackage and to a folder of GeoJSON
// files and read back through GDAL's own API, every feature against what the tools' readers
// read from the same files; the GeoPackage listed by ogrinfo; missing inputs, faulty inputs
// (refused with the message of the program that owns the file) and failed writes.

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "bridges.hpp"
#include "byte_order.hpp"
#include "file_io.hpp"
#include "formats/network_files.hpp"
#include "formats/road_graph_file.hpp"
#include "formats/terrain_files.hpp"
#include "formats/terrain_types.hpp"
#include "land_cover_outline.hpp"
#include "point_distance.hpp"
#include "problems.hpp"
#include "road_file.hpp"
#include "road_table.hpp"
#include "stream_reader.hpp"
#include "test_support.hpp"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using test::file_names;
using test::read_file;
using test::run_program;
using test::write_file;

const std::string map_export = MAP_EXPORT_PATH;

// ---------------------------------------------------------------------------------------
// What a layer should hold, computed here from the tools' readers.

using field_value = std::variant<std::int64_t, double, std::string>;

struct expected_feature {
    std::vector<std::pair<std::string, field_value>> fields;
    bool has_geometry = false;
    /// The points of the line, the point or the polygon's ring (closed), x, y, z.
    std::vector<std::array<double, 3>> points;
};

struct expected_layer {
    std::string name;
    OGRwkbGeometryType geometry;
    std::vector<expected_feature> features;
};

/// Runs `read` with the working directory set to `dir`, where the readers look for their files.
template <typename function>
void in_directory(const fs::path& dir, function read) {
    // The directory is restored even when an ASSERT inside `read` fails, because a failed gtest
    // ASSERT only returns from the lambda and control comes back here.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    read();
    fs::current_path(before);
}

// Builds the expected layers in this order: roads, outlines, bridges, nodes, paths,
// road_graph_nodes, road_graph_links, sectors. It gets them by reading the map files in `dir` with
// the project's own readers. `unit_metres` scales only the sector rectangles; every other
// coordinate is taken as the readers give it.
std::vector<expected_layer> expected_layers(const fs::path& dir, double unit_metres) {
    std::vector<expected_layer> layers;
    in_directory(dir, [&] {
        // `bytes` is reused for the road, outline and bridge files in turn.
        byte_buffer bytes;
        ASSERT_TRUE(read_whole_file(road_file_name, road_file_name, bytes, road_file_max_bytes));
        // `decode_road_file` fills the shared `roads` and `road_count` read below. The table is
        // cleared first because this function runs once per test that calls it, and the table
        // outlives each call.
        test::clear_road_table();
        decode_road_file(bytes);
        expected_layer& roads_layer = layers.emplace_back(expected_layer{"roads", wkbLineString, {}});
        for (std::int32_t i = 0; i < road_count; ++i) {
            expected_feature feature;
            double length = 0;
            for (std::int32_t j = 0; j < roads[i].point_count; ++j) {
                // The map's x and z become the layer's X and Y, with Z left at 0, so a road is a
                // flat line seen from above.
                feature.points.push_back({roads[i].points[j].x, roads[i].points[j].z, 0});
                // `length_m` is the sum of the flat segment lengths. For example, points (0,0),
                // (3,4), (3,10) give 5 + 6 = 11.
                if (j > 0)
                    length += std::hypot(roads[i].points[j].x - roads[i].points[j - 1].x,
                                         roads[i].points[j].z - roads[i].points[j - 1].z);
            }
            // A road of 0 or 1 points still yields a feature with its fields (`length_m` 0), but
            // no geometry is expected.
            feature.has_geometry = roads[i].point_count >= 2;
            feature.fields = {{"road", std::int64_t{i}},
                              {"attribute_1", std::int64_t{roads[i].attribute_1}},
                              {"attribute_2", std::int64_t{roads[i].attribute_2}},
                              {"point_count", std::int64_t{roads[i].point_count}},
                              {"length_m", length}};
            roads_layer.features.push_back(feature);
        }

        ASSERT_TRUE(read_whole_file(outline_file_name, outline_file_name, bytes, outline_file_max_bytes));
        expected_layer& outlines_layer = layers.emplace_back(expected_layer{"outlines", wkbPolygon, {}});
        std::int64_t r = 0;
        for (const outline_record& record : test::read_outlines(bytes)) {
            expected_feature feature;
            for (const outline_vertex& v : record.vertices)
                feature.points.push_back({v.x / 100.0, v.z / 100.0, 0});
            // A polygon needs at least three vertices. The ring is closed by repeating the first
            // point, so three vertices give four points, as a ring read back from GDAL has.
            feature.has_geometry = feature.points.size() >= 3;
            if (feature.has_geometry) feature.points.push_back(feature.points.front());
            // `road` here is the record's position in the outline file, counted from 0 by `r`, not
            // a field read from the record.
            feature.fields = {{"road", r++},
                              {"code", std::int64_t{record.code}},
                              {"vertex_count", static_cast<std::int64_t>(record.vertices.size())}};
            outlines_layer.features.push_back(feature);
        }

        ASSERT_TRUE(read_whole_file(bridge_file_name, bridge_file_name, bytes, bridge_file_max_bytes));
        decode_bridge_file(bytes);
        expected_layer& bridges_layer = layers.emplace_back(expected_layer{"bridges", wkbLineString, {}});
        for (std::int32_t k = 0; k < bridge_count; ++k) {
            expected_feature feature;
            feature.has_geometry = true;
            // Each bridge is a two-point line from one end to the other, so every bridge has a
            // geometry.
            feature.points = {{bridges[k].end1.x, bridges[k].end1.z, 0},
                              {bridges[k].end2.x, bridges[k].end2.z, 0}};
            feature.fields = {{"bridge", std::int64_t{k}}};
            bridges_layer.features.push_back(feature);
        }

        // `problems` collects complaints from the node, path and road-graph readers together; it
        // is checked empty once all three are read.
        stream_reader input;
        node_table nodes;
        problem_list problems;
        ASSERT_TRUE(open_stream_reader(input, node_file_name));
        read_node_table(input, nodes, problems);
        close_stream_reader(input);
        expected_layer& nodes_layer = layers.emplace_back(expected_layer{"nodes", wkbPoint25D, {}});
        for (std::int32_t k = 0; k < nodes.count; ++k) {
            const network_point& p = nodes.positions[k];
            // A node is a 3D point: map x and z give X and Y, and the map's y gives Z.
            nodes_layer.features.push_back({{{"node", std::int64_t{k}}}, true, {{p.x, p.z, p.y}}});
        }
        free_node_table(nodes);

        path_table paths;
        ASSERT_TRUE(open_stream_reader(input, path_file_name));
        read_paths(input, paths, path_handlers{}, problems);
        close_stream_reader(input);
        expected_layer& paths_layer = layers.emplace_back(expected_layer{"paths", wkbLineString25D, {}});
        for (std::int32_t p = 0; p < paths.count; ++p) {
            const path_record& path = paths.paths[p];
            expected_feature feature;
            // `distance_m` is an integer. Unlike the roads' `length_m`, it sums `point_distance`
            // over coordinates converted to whole metres, so it need not equal the flat length of
            // the line.
            std::int64_t distance = 0;
            for (std::int32_t i = 0; i < path.count; ++i) {
                const network_point& point = path.points[i];
                feature.points.push_back({point.x, point.z, point.y});
                if (i > 0) {
                    const network_point& before = path.points[i - 1];
                    distance += point_distance(*whole_metres(before.x), *whole_metres(point.x),
                                               *whole_metres(before.z), *whole_metres(point.z));
                }
            }
            // As with roads, a path of fewer than two points keeps its fields but has no line.
            feature.has_geometry = path.count >= 2;
            feature.fields = {{"path", std::int64_t{p}},
                              {"from_node", std::int64_t{path.from_node}},
                              {"to_node", std::int64_t{path.to_node}},
                              {"type", std::int64_t{path.type}},
                              {"point_count", std::int64_t{path.count}},
                              {"distance_m", distance}};
            paths_layer.features.push_back(feature);
        }
        free_path_table(paths);

        road_graph graph;
        ASSERT_TRUE(open_stream_reader(input, graph_file_name));
        read_road_graph(input, graph, road_graph_handlers{}, problems);
        close_stream_reader(input);
        // The graph has no geometry, so it becomes two tables: one row per graph node, and one row
        // per link, in node order then link order. Each link row repeats its node's `ordinal` and
        // `node`.
        expected_layer& graph_nodes = layers.emplace_back(expected_layer{"road_graph_nodes", wkbNone, {}});
        expected_layer& graph_links = layers.emplace_back(expected_layer{"road_graph_links", wkbNone, {}});
        for (std::int32_t k = 0; k < graph.count; ++k) {
            const graph_node& node = graph.nodes[k];
            graph_nodes.features.push_back({{{"ordinal", std::int64_t{k}},
                                             {"node", std::int64_t{node.node}},
                                             {"link_count", std::int64_t{node.number_of_links}}},
                                            false,
                                            {}});
            for (std::uint32_t j = 0; j < node.number_of_links; ++j) {
                graph_links.features.push_back({{{"ordinal", std::int64_t{k}},
                                                 {"node", std::int64_t{node.node}},
                                                 {"target", std::int64_t{node.links[j].node}},
                                                 {"cost", std::int64_t{node.links[j].cost}}},
                                                false,
                                                {}});
            }
        }
        free_road_graph(graph);
        // Any message from the three network readers fails the test here, before the terrain is
        // read.
        ASSERT_EQ(problems.messages, std::vector<std::string>{});

        // The terrain is loaded and its types built before any sector is checked, and it is freed
        // after the last sector.
        ASSERT_TRUE(load_terrain(problems, nullptr));
        build_terrain_types();
        expected_layer& sectors_layer = layers.emplace_back(expected_layer{"sectors", wkbPolygon, {}});
        // Raw heights run from 0 to 32767 across `height_min` to `height_max`. For example, with a
        // minimum of 100 and a maximum of 427.67 the unit is 0.01, so a raw 500 becomes 105.
        const double height_unit = (double{height_max} - double{height_min}) / 32767;
        for (int row = 0; row < row_count; ++row) {
            for (int column = 0; column < row_length; ++column) {
                const std::optional<sector_view> checked =
                    check_sector(row, column, sector_check::triangles, problems);
                ASSERT_TRUE(checked);
                const sector_view& sector = *checked;
                // A sector without points yields no feature, so the layer can hold fewer than
                // `row_count` × `row_length` features.
                if (sector.number_of_points == 0) continue;
                std::int64_t triangles = 0;
                // Only the number of triangles is used; the callback just counts its calls.
                for_each_sector_triangle(sector,
                                         [&](unsigned, unsigned, unsigned, unsigned) { ++triangles; });
                // `lowest` starts at the largest raw height and `highest` at the smallest, so the
                // first point sets both.
                double sum = 0, lowest = 32767, highest = 0;
                double min_x = 1e9, max_x = -1e9, min_z = 1e9, max_z = -1e9;
                for (int i = 0; i < sector.number_of_points; ++i) {
                    // Heights are 2-byte little-endian values, one per point. Only the low 15 bits
                    // are kept, which matches the 0..32767 range that `height_unit` divides.
                    const double height = get_u16_le(sector.heights + 2 * i) & 0x7FFF;
                    sum += height;
                    lowest = std::min(lowest, height);
                    highest = std::max(highest, height);
                    // Each point takes 4 bytes: a signed 16-bit x at offset 4i and z at 4i+2, both
                    // little-endian.
                    const double x = static_cast<std::int16_t>(get_u16_le(sector.point_xz + 4 * i));
                    const double z = static_cast<std::int16_t>(get_u16_le(sector.point_xz + 4 * i + 2));
                    min_x = std::min(min_x, x);
                    max_x = std::max(max_x, x);
                    min_z = std::min(min_z, z);
                    max_z = std::max(max_z, z);
                }
                char name[32];
                // The name is zero-padded to three digits each, so row 2, column 11 gives
                // "002x011".
                std::snprintf(name, sizeof name, "%03dx%03d", row, column);
                expected_feature feature;
                feature.fields = {{"name", std::string(name)},
                                  {"row", std::int64_t{row}},
                                  {"column", std::int64_t{column}},
                                  {"point_count", std::int64_t{sector.number_of_points}},
                                  {"triangle_count", triangles},
                                  {"lowest_m", lowest * height_unit + height_min},
                                  {"mean_m", sum / sector.number_of_points * height_unit + height_min},
                                  {"highest_m", highest * height_unit + height_min}};
                // The rectangle the points span: its corners, in any order around the ring.
                feature.has_geometry = true;
                // Only two opposite corners are stored, scaled by `unit_metres`. For example, a
                // `max_x` of 400 at 0.25 gives 100. `check_layer` compares them with the read
                // polygon's envelope, not point by point.
                feature.points = {{min_x * unit_metres, min_z * unit_metres, 0},
                                  {max_x * unit_metres, max_z * unit_metres, 0}};
                sectors_layer.features.push_back(feature);
            }
        }
        free_terrain();
    });
    return layers;
}

// ---------------------------------------------------------------------------------------
// Reading back through GDAL.

struct dataset_closer {
    // Lets `dataset_handle` close its dataset with `GDALClose` when the handle goes out of scope.
    void operator()(void* dataset) const { GDALClose(dataset); }
};
using dataset_handle = std::unique_ptr<void, dataset_closer>;

dataset_handle open_vector(const fs::path& path) {
    // Drivers are registered before each open. A failed `GDALOpenEx` gives a null handle, which
    // callers test before reading `CPLGetLastErrorMsg`.
    GDALAllRegister();
    return dataset_handle(
        GDALOpenEx(path.string().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

// Names come in the dataset's own order; callers sort them before comparing.
std::vector<std::string> layer_names_of(GDALDatasetH dataset) {
    std::vector<std::string> names;
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i)
        names.push_back(OGR_L_GetName(GDALDatasetGetLayer(dataset, i)));
    return names;
}

// Labels a failure, for example "paths feature 3".
std::string describe(const expected_layer& layer, std::size_t k) {
    return layer.name + " feature " + std::to_string(k);
}

/// Every feature of `actual` against `expected`: count, fields, geometry type and points.
void check_layer(OGRLayerH actual, const expected_layer& expected) {
    // The geometry type is compared twice, flattened and by its Z flag, so a 2D layer written as
    // 3D (or the reverse) is reported on its own. The feature count is forced to be computed
    // rather than estimated.
    ASSERT_NE(actual, nullptr) << expected.name << " missing";
    EXPECT_EQ(OGR_GT_Flatten(OGR_L_GetGeomType(actual)), OGR_GT_Flatten(expected.geometry)) << expected.name;
    EXPECT_EQ(OGR_GT_HasZ(OGR_L_GetGeomType(actual)), OGR_GT_HasZ(expected.geometry)) << expected.name;
    ASSERT_EQ(OGR_L_GetFeatureCount(actual, TRUE), static_cast<GIntBig>(expected.features.size()))
        << expected.name;
    // Features are read from the first one, and compared in the order `expected_layers` built
    // them.
    OGR_L_ResetReading(actual);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(actual);
    for (std::size_t k = 0; k < expected.features.size(); ++k) {
        OGRFeatureH feature = OGR_L_GetNextFeature(actual);
        ASSERT_NE(feature, nullptr) << describe(expected, k);
        const expected_feature& want = expected.features[k];
        // Only the listed fields are looked up by name; any other field the layer has is not
        // checked.
        for (const auto& [name, value] : want.fields) {
            const int index = OGR_FD_GetFieldIndex(definition, name.c_str());
            ASSERT_GE(index, 0) << describe(expected, k) << ": no field " << name;
            if (const auto* integer = std::get_if<std::int64_t>(&value)) {
                EXPECT_EQ(OGR_F_GetFieldAsInteger64(feature, index), *integer)
                    << describe(expected, k) << " " << name;
            } else if (const auto* real = std::get_if<double>(&value)) {
                // Reals may differ by a relative 1e-9, with at least 1e-9 allowed. An expected
                // 2500.0 allows 2.5e-6.
                EXPECT_NEAR(OGR_F_GetFieldAsDouble(feature, index), *real,
                            1e-9 * std::max(1.0, std::abs(*real)))
                    << describe(expected, k) << " " << name;
            } else {
                EXPECT_EQ(OGR_F_GetFieldAsString(feature, index), std::get<std::string>(value))
                    << describe(expected, k) << " " << name;
            }
        }
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (!want.has_geometry) {
            // Either a null or an empty geometry counts as none.
            EXPECT_TRUE(geometry == nullptr || OGR_G_IsEmpty(geometry)) << describe(expected, k);
        } else if (expected.name == "sectors") {
            ASSERT_NE(geometry, nullptr) << describe(expected, k);
            OGREnvelope envelope;
            OGR_G_GetEnvelope(geometry, &envelope);
            EXPECT_EQ(envelope.MinX, want.points[0][0]) << describe(expected, k);
            EXPECT_EQ(envelope.MinY, want.points[0][1]) << describe(expected, k);
            EXPECT_EQ(envelope.MaxX, want.points[1][0]) << describe(expected, k);
            EXPECT_EQ(envelope.MaxY, want.points[1][1]) << describe(expected, k);
            OGRGeometryH ring = OGR_G_GetGeometryRef(geometry, 0);
            EXPECT_EQ(OGR_G_GetPointCount(ring), 5) << describe(expected, k);
        } else {
            ASSERT_NE(geometry, nullptr) << describe(expected, k);
            // For a polygon the points are those of its exterior ring; lines and points are
            // compared directly. Coordinates must match exactly.
            OGRGeometryH points = OGR_GT_Flatten(OGR_G_GetGeometryType(geometry)) == wkbPolygon
                                      ? OGR_G_GetGeometryRef(geometry, 0)
                                      : geometry;
            ASSERT_EQ(OGR_G_GetPointCount(points), static_cast<int>(want.points.size()))
                << describe(expected, k);
            // Z is compared only for layers whose expected type has Z; the 0 stored for flat
            // layers is never read.
            const bool has_z = OGR_GT_HasZ(expected.geometry);
            for (std::size_t i = 0; i < want.points.size(); ++i) {
                const int at = static_cast<int>(i);
                ASSERT_EQ(OGR_G_GetX(points, at), want.points[i][0])
                    << describe(expected, k) << " point " << i;
                ASSERT_EQ(OGR_G_GetY(points, at), want.points[i][1])
                    << describe(expected, k) << " point " << i;
                if (has_z) {
                    ASSERT_EQ(OGR_G_GetZ(points, at), want.points[i][2])
                        << describe(expected, k) << " point " << i;
                }
            }
        }
        OGR_F_Destroy(feature);
    }
    // After the expected number of features, the layer must have no more.
    EXPECT_EQ(OGR_L_GetNextFeature(actual), nullptr) << expected.name;
}

// ---------------------------------------------------------------------------------------
// The sample map, exported once for the tests that read it.

/// Writes the sample map into `dir` and runs road_outline there for its "map.LCOV".
void make_sample_map(const fs::path& dir) {
    // The sample map gets its folder as argument and writes there; `road_outline` then runs in the
    // same folder.
    test::run_result run = run_program(SAMPLE_MAP_PATH, dir, {.arguments = {dir.string()}});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    run = run_program(ROAD_OUTLINE_PATH, dir);
    ASSERT_EQ(run.exit_code, 0) << run.out;
}

// The eight layer names. They give both the GeoPackage's expected layer list and the GeoJSON file
// names.
const char* const all_layers[] = {"roads", "outlines",         "bridges",          "nodes",
                                  "paths", "road_graph_nodes", "road_graph_links", "sectors"};

class MapExportSample : public ::testing::Test {
   protected:
    // Runs once for all tests of the suite and only stores each run's result, so every test checks
    // the exit code it relies on. `before_` is taken between the sample and the exports, so it
    // holds the map files only. The first export has no arguments and writes "map.gpkg"; the
    // second writes a "layers" folder of GeoJSON with a unit of 0.25.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::temp_dir>();
        make_sample_map(dir_->path);
        before_ = file_names(dir_->path);
        gpkg_run_ = run_program(map_export, dir_->path);
        geojson_run_ = run_program(map_export, dir_->path,
                                   {.arguments = {"--format", "geojson", "--unit-metres", "0.25", "layers"}});
    }
    // Removing the temporary directory deletes the sample and both exports.
    static void TearDownTestSuite() { dir_.reset(); }

    static std::unique_ptr<test::temp_dir> dir_;
    static std::vector<std::string> before_;
    static test::run_result gpkg_run_;
    static test::run_result geojson_run_;
};

std::unique_ptr<test::temp_dir> MapExportSample::dir_;
std::vector<std::string> MapExportSample::before_;
test::run_result MapExportSample::gpkg_run_;
test::run_result MapExportSample::geojson_run_;

// Only "layers" and "map.gpkg" may be added to the folder by the two runs.
TEST_F(MapExportSample, WritesOnlyItsDataSetsAndSaysSo) {
    ASSERT_EQ(gpkg_run_.exit_code, 0) << gpkg_run_.out;
    ASSERT_EQ(geojson_run_.exit_code, 0) << geojson_run_.out;
    EXPECT_EQ(gpkg_run_.err, "");  // progress only on a terminal
    std::vector<std::string> expected = before_;
    expected.push_back("layers");
    expected.push_back("map.gpkg");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(file_names(dir_->path), expected);
    // The first three input files are reported as opened in this order: Grand.ROAD, map.LCOV,
    // bridge.dat.
    EXPECT_TRUE(gpkg_run_.out.starts_with("Grand.ROAD opened\nmap.LCOV opened\nbridge.dat opened\n"))
        << gpkg_run_.out;
    // The sample yields 36 sectors; the last report line names the written data set.
    EXPECT_TRUE(gpkg_run_.out.ends_with("sectors: 36 features\nmap.gpkg written\n")) << gpkg_run_.out;
    EXPECT_TRUE(geojson_run_.out.ends_with("layers written\n")) << geojson_run_.out;
    std::vector<std::string> files;
    // One .geojson file per layer, named after the layer.
    for (const char* layer : all_layers) files.push_back(std::string(layer) + ".geojson");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(file_names(dir_->path / "layers"), files);
}

TEST_F(MapExportSample, GeoPackageHoldsEveryLayerAsTheReadersReadIt) {
    ASSERT_EQ(gpkg_run_.exit_code, 0) << gpkg_run_.out;
    const dataset_handle dataset = open_vector(dir_->path / "map.gpkg");
    ASSERT_TRUE(dataset) << CPLGetLastErrorMsg();
    EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(dataset.get())), "GPKG");
    std::vector<std::string> names(std::begin(all_layers), std::end(all_layers));
    std::vector<std::string> actual = layer_names_of(dataset.get());
    std::sort(names.begin(), names.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, names);
    // The GeoPackage export ran without --unit-metres, so sector corners are expected in raw units
    // (scale 1.0).
    for (const expected_layer& layer : expected_layers(dir_->path, 1.0)) {
        OGRLayerH actual_layer = GDALDatasetGetLayerByName(dataset.get(), layer.name.c_str());
        check_layer(actual_layer, layer);
        // Planar map coordinates: no spatial reference system (GeoPackage keeps its
        // "undefined Cartesian" one).
        OGRSpatialReferenceH srs = actual_layer != nullptr ? OGR_L_GetSpatialRef(actual_layer) : nullptr;
        if (srs != nullptr) {
            EXPECT_FALSE(OSRIsGeographic(srs)) << layer.name;
            EXPECT_FALSE(OSRIsProjected(srs)) << layer.name;
        }
    }
}

TEST_F(MapExportSample, GeoJsonFolderHoldsEveryLayerAsTheReadersReadIt) {
    ASSERT_EQ(geojson_run_.exit_code, 0) << geojson_run_.out;
    // 0.25 matches the setup's --unit-metres. Only sector rectangles are expected to be scaled;
    // every other layer is expected unchanged.
    for (const expected_layer& layer : expected_layers(dir_->path, 0.25)) {
        const dataset_handle dataset = open_vector(dir_->path / "layers" / (layer.name + ".geojson"));
        ASSERT_TRUE(dataset) << layer.name << ": " << CPLGetLastErrorMsg();
        EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(dataset.get())), "GeoJSON");
        ASSERT_EQ(GDALDatasetGetLayerCount(dataset.get()), 1);
        const expected_layer* want = &layer;
        expected_layer without_type;
        // Only the road graph tables have `wkbNone`; for them, only the declared type is changed.
        if (layer.geometry == wkbNone) {
            // GeoJSON has no "no geometry" layer type: a table comes back as features
            // without geometry, of an unknown type.
            without_type = layer;
            without_type.geometry = wkbUnknown;
            want = &without_type;
        }
        check_layer(GDALDatasetGetLayer(dataset.get(), 0), *want);
    }
}

/// The real command-line client lists every layer with its geometry type and count.
TEST_F(MapExportSample, OgrinfoListsTheLayers) {
    ASSERT_EQ(gpkg_run_.exit_code, 0) << gpkg_run_.out;
    // A fixed path; without the tool the test is skipped rather than failed.
    const std::string ogrinfo = "/usr/bin/ogrinfo";
    if (!fs::exists(ogrinfo)) GTEST_SKIP() << "ogrinfo (Debian package gdal-bin) is not installed";
    // `-al -so` prints a summary for every layer without listing features.
    const test::run_result run = run_program(ogrinfo, dir_->path, {.arguments = {"-al", "-so", "map.gpkg"}});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // The sample's layers with the geometry names and counts ogrinfo prints for them.
    const std::map<std::string, std::pair<std::string, int>> expected = {
        {"roads", {"Line String", 8}},      {"outlines", {"Polygon", 10}},
        {"bridges", {"Line String", 2}},    {"nodes", {"3D Point", 16}},
        {"paths", {"3D Line String", 8}},   {"road_graph_nodes", {"None", 16}},
        {"road_graph_links", {"None", 30}}, {"sectors", {"Polygon", 36}}};
    std::map<std::string, std::pair<std::string, int>> listed;
    std::istringstream lines(run.out);
    std::string line, layer;
    // Each "Layer name" line sets the current layer; the following "Geometry" and "Feature Count"
    // lines are filed under it. The substring offsets 12, 10 and 15 are the lengths of the
    // prefixes.
    while (std::getline(lines, line)) {
        if (line.starts_with("Layer name: ")) layer = line.substr(12);
        if (line.starts_with("Geometry: ")) listed[layer].first = line.substr(10);
        if (line.starts_with("Feature Count: ")) listed[layer].second = std::stoi(line.substr(15));
    }
    EXPECT_EQ(listed, expected) << run.out;
}

// ---------------------------------------------------------------------------------------
// Runs in small folders.

std::vector<std::string> layers_in(const fs::path& path) {
    // If the data set cannot be opened, a single marker naming the path is returned, so the
    // comparison fails and shows which file.
    const dataset_handle dataset = open_vector(path);
    if (!dataset) return {"(cannot open " + path.string() + ")"};
    std::vector<std::string> names = layer_names_of(dataset.get());
    std::sort(names.begin(), names.end());
    return names;
}

// Each case copies some sample files into an empty folder. It expects exactly the layers those
// files yield, sorted as `layers_in` sorts them, and an "absent" report line for each input not
// copied.
TEST(MapExportRun, MissingInputsGiveMissingLayers) {
    struct present_case {
        std::vector<std::string> files;
        std::vector<std::string> layers;
        std::vector<std::string> absent;
    };
    const present_case cases[] = {
        {{"Grand.ROAD"},
         {"roads"},
         {"map.LCOV", "bridge.dat", "ROADS.NDE", "ROADS.WP", "roads.dat", "default.sec"}},
        {{"bridge.dat", "ROADS.WP"}, {"bridges", "paths"}, {"Grand.ROAD", "ROADS.NDE", "roads.dat"}},
        {{"ROADS.NDE", "roads.dat", "default.sec", "terrain.ffp", "default.rgb"},
         {"nodes", "road_graph_links", "road_graph_nodes", "sectors"},
         {"Grand.ROAD", "ROADS.WP"}},
    };
    test::temp_dir sample;
    make_sample_map(sample.path);
    for (const present_case& c : cases) {
        test::temp_dir dir;
        // Files are copied from one sample made once for all cases.
        for (const std::string& file : c.files) fs::copy_file(sample.path / file, dir.path / file);
        const test::run_result run = run_program(map_export, dir.path);
        ASSERT_EQ(run.exit_code, 0) << run.out;
        EXPECT_EQ(layers_in(dir.path / "map.gpkg"), c.layers) << run.out;
        for (const std::string& name : c.absent)
            EXPECT_NE(run.out.find(name + " absent\n"), std::string::npos) << run.out;
    }

    // Part of the terrain trio is not enough for the terrain, and nothing at all is refused.
    test::temp_dir dir;
    // default.sec alone is part of the terrain input only, and nothing else is present.
    fs::copy_file(sample.path / "default.sec", dir.path / "default.sec");
    const test::run_result run = run_program(map_export, dir.path);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(
        run.out.find("default.sec not read: the terrain needs default.sec, terrain.ffp and default.rgb\n"),
        std::string::npos)
        << run.out;
    EXPECT_TRUE(
        run.out.ends_with("nothing to export: none of Grand.ROAD, map.LCOV, bridge.dat, ROADS.NDE, ROADS.WP, "
                          "roads.dat is here, nor "
                          "all of default.sec, terrain.ffp and default.rgb\n"))
        << run.out;
    // A refused run writes nothing, so the folder still holds only the one copied file.
    EXPECT_EQ(file_names(dir.path), std::vector<std::string>{"default.sec"});
}

// Drops one final newline, then takes the text after the last newline. "a\nb\n" gives "b". With no
// newline, `rfind` returns npos, and npos + 1 wraps to 0, giving the whole text.
std::string last_line(const std::string& out) {
    const std::string text = out.ends_with("\n") ? out.substr(0, out.size() - 1) : out;
    return text.substr(text.rfind('\n') + 1);
}

/// A faulty input is refused with the message of the program that owns its format; no
/// data set is written and an old one stays as it was.
TEST(MapExportRun, RefusesAFaultyInputWithItsOwnersMessage) {
    // `keep` is the share of the file left after truncation. `owner` is the program whose refusal
    // message the export must repeat, run with `owner_arguments`.
    struct fault_case {
        std::string file;
        double keep;  // the share of the file kept
        std::string owner;
        std::vector<std::string> owner_arguments;  // empty for the terrain: the first sector that fails
    };
    const fault_case cases[] = {
        {"Grand.ROAD", 0.5, ROAD_REPORT_PATH, {}},    {"bridge.dat", 0.5, ROAD_OUTLINE_PATH, {}},
        {"ROADS.NDE", 0.5, ROAD_NET_REPORT_PATH, {}}, {"ROADS.WP", 0.7, ROAD_NET_REPORT_PATH, {}},
        {"roads.dat", 0.5, ROAD_NET_REPORT_PATH, {}}, {"default.sec", 0.5, SECTOR_EXPORT_PATH, {"0", "0"}},
        {"terrain.ffp", 0.5, SECTOR_EXPORT_PATH, {}},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.file);
        test::temp_dir dir;
        make_sample_map(dir.path);
        const std::string bytes = read_file(dir.path / c.file);
        // The file is cut to the whole bytes of size × keep; a 1000-byte file at 0.5 keeps 500.
        write_file(dir.path / c.file, bytes.substr(0, static_cast<std::size_t>(bytes.size() * c.keep)));

        // What the owner says, in a copy of the folder.
        test::temp_dir owner_dir;
        // The owner runs in a copy, so whatever it writes cannot change the folder the export is
        // then run in and compared against.
        fs::copy(dir.path, owner_dir.path, fs::copy_options::recursive);
        std::string message;
        // For terrain.ffp, sectors are tried row by row over the 6 × 6 grid until one run exits
        // with 1. Other exit codes are passed over. If no sector fails, `message` stays empty and
        // the ASSERT below fails.
        if (c.file == "terrain.ffp") {
            // The first sector, row after row, that sector_export refuses.
            for (int row = 0; row < 6 && message.empty(); ++row) {
                for (int column = 0; column < 6 && message.empty(); ++column) {
                    const test::run_result owner =
                        run_program(c.owner, owner_dir.path,
                                    {.arguments = {std::to_string(row), std::to_string(column)}});
                    if (owner.exit_code == 1) message = last_line(owner.out);
                }
            }
        } else {
            const test::run_result owner =
                run_program(c.owner, owner_dir.path, {.arguments = c.owner_arguments});
            ASSERT_EQ(owner.exit_code, 1) << owner.out;
            message = last_line(owner.out);
        }
        ASSERT_FALSE(message.empty());

        write_file(dir.path / "map.gpkg", std::string("an old data set"));
        const std::vector<std::string> before = file_names(dir.path);
        const test::run_result run = run_program(map_export, dir.path);
        EXPECT_EQ(run.exit_code, 1) << run.out;
        // The export's last line must be the owner's last line, word for word.
        EXPECT_EQ(last_line(run.out), message) << run.out;
        EXPECT_EQ(read_file(dir.path / "map.gpkg"), "an old data set");
        EXPECT_EQ(file_names(dir.path), before);
    }
}

TEST(MapExportRun, ArgumentsAndFailedWrites) {
    test::temp_dir dir;
    make_sample_map(dir.path);
    const std::vector<std::string> before = file_names(dir.path);
    struct refusal {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each refusal must exit with 1, print only its message on standard output, print nothing on
    // standard error, and leave the folder as it was. The entry with an empty message is checked
    // by the start of its last line and its closing bracket only, since its reason comes from the
    // system.
    const refusal refusals[] = {
        {{"--format", "NoSuchDriver"},
         "--format NoSuchDriver: GDAL has no vector driver of that name that writes data sets"},
        {{"--format", "GTiff"},
         "--format GTiff: GDAL has no vector driver of that name that writes data sets"},
        {{"map.unknownext"}, "map.unknownext: cannot tell the format from the name; give one with --format"},
        {{"--unit-metres", "0"}, "--unit-metres 0: not a positive number"},
        {{"--unit-metres", "2x"}, "--unit-metres 2x: not a positive number"},
        {{"--unit-metres", "nan"}, "--unit-metres nan: not a positive number"},
        {{"--format"}, "--format needs a value"},
        {{"--frobnicate"},
         "usage: map_export [--format DRIVER] [--unit-metres X] [OUTPUT] (run in a map folder)"},
        {{"a.gpkg", "b.gpkg"},
         "usage: map_export [--format DRIVER] [--unit-metres X] [OUTPUT] (run in a map folder)"},
        {{"--format", "GeoJSON", "."}, "cannot write . (not a name to write to)"},
        {{"missing/map.gpkg"}, ""},  // no such folder: the reason in brackets
    };
    // Every refusal runs in the same sample folder and is compared against the same `before`.
    for (const refusal& r : refusals) {
        const test::run_result run = run_program(map_export, dir.path, {.arguments = r.arguments});
        EXPECT_EQ(run.exit_code, 1) << run.out;
        if (!r.message.empty()) {
            EXPECT_EQ(run.out, r.message + "\n");
        } else {
            EXPECT_TRUE(last_line(run.out).starts_with("cannot write missing/map.gpkg (")) << run.out;
            EXPECT_TRUE(run.out.ends_with(")\n")) << run.out;
        }
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(file_names(dir.path), before);
    }

    // GDAL failing half-way (a full disk: no file may grow past 64 KiB) leaves the old data set
    // and nothing else.
    if (test::no_file_size_limit == nullptr) {
        write_file(dir.path / "map.gpkg", std::string("an old data set"));
        const std::vector<std::string> with_old = file_names(dir.path);
        // 65536 bytes is the 64 KiB limit per file the comment above describes; it runs only when
        // `test::no_file_size_limit` is null.
        const test::run_result full =
            run_program(map_export, dir.path, {.arguments = {}, .file_size_limit = 65536});
        EXPECT_EQ(full.exit_code, 1) << full.out;
        EXPECT_TRUE(last_line(full.out).starts_with("cannot write map.gpkg (")) << full.out;
        EXPECT_EQ(read_file(dir.path / "map.gpkg"), "an old data set");
        EXPECT_EQ(file_names(dir.path), with_old);
        // The old data set is removed so the folder again matches `before` for the final
        // comparison.
        fs::remove(dir.path / "map.gpkg");
    }

    // A folder of one file per layer replaces an earlier export, and nothing else.
    ASSERT_EQ(run_program(map_export, dir.path, {.arguments = {"--format", "CSV", "tables"}}).exit_code, 0);
    EXPECT_EQ(file_names(dir.path / "tables").size(), 8u);
    test::run_result run = run_program(map_export, dir.path, {.arguments = {"--format", "CSV", "tables"}});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    write_file(dir.path / "tables" / "notes.txt", std::string("mine"));
    run = run_program(map_export, dir.path, {.arguments = {"--format", "CSV", "tables"}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.ends_with(
        "cannot write tables (it is there and is not a folder of map layers; not replaced)\n"))
        << run.out;
    EXPECT_EQ(read_file(dir.path / "tables" / "notes.txt"), "mine");

    // A folder in the way of a one-file data set.
    fs::create_directory(dir.path / "in_the_way.gpkg");
    run = run_program(map_export, dir.path, {.arguments = {"in_the_way.gpkg"}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.ends_with("cannot write in_the_way.gpkg (a folder of that name is in the way)\n"))
        << run.out;

    // By the end, the only additions to the sample folder are the CSV folder and the directory
    // made just above.
    std::vector<std::string> expected = before;
    expected.push_back("in_the_way.gpkg");
    expected.push_back("tables");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(file_names(dir.path), expected);

    // --version and -h both exit with 0 and print to standard output.
    run = run_program(map_export, dir.path, {.arguments = {"--version"}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out.starts_with("map_export ")) << run.out;
    run = run_program(map_export, dir.path, {.arguments = {"-h"}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out.starts_with("usage: map_export [--format DRIVER]")) << run.out;
}

// A run ended by a signal while GDAL writes into the temporary folder: the folder and all in
// it go, the old data set stays, and the process ends by the signal.
TEST(MapExportRun, ASignalLeavesNoTemporaryFolder) {
#if defined(_WIN32)
    GTEST_SKIP() << "signals sent to a running program are a POSIX matter";
#else
    test::temp_dir dir;
    ASSERT_EQ(run_program(SAMPLE_MAP_PATH, dir.path, {.arguments = {"map", "--scale", "300"}}).exit_code, 0);
    const fs::path map = dir.path / "map";
    test::write_file(map / "map.gpkg", "old data set\n");
    const std::vector<std::string> before = test::file_names(map);
    // Each of SIGTERM, SIGINT and SIGHUP gets its own run; `start_program` returns the child's id
    // without waiting.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        const pid_t child = test::start_program(map_export, map);
        // Until the data set is there in the temporary folder.
        bool writing = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls without pausing, for up to 30 seconds, until a "map.gpkg.tmp-" folder holds a
        // "map.gpkg". Errors from listing or testing are held in `error` rather than thrown.
        while (!writing && std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator(map, error)) {
                if (entry.path().filename().string().starts_with("map.gpkg.tmp-") &&
                    fs::exists(entry.path() / "map.gpkg", error))
                    writing = true;
            }
        }
        ASSERT_TRUE(writing) << "the run never got to its data set";
        // The signal is sent, then `waitpid` collects the child's status and reaps it.
        kill(child, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An exit status of 0 means the run finished before the signal arrived; nothing more is
        // checked for that signal.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;  // it was done first
        // Otherwise the process must have ended by that very signal, leaving the old data set and
        // the folder's names as they were.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(test::read_file(map / "map.gpkg"), "old data set\n");
        EXPECT_EQ(test::file_names(map), before);
    }
#endif
}

}  // namespace
