// terrain_export on the sample map: every sector against the object sector_export writes for
// it, and the files read by real readers: the Khronos glTF validator (node, from the
// validator folder's node_modules) and assimp.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "sample_map.hpp"
#include "terrain_export_fixtures.hpp"

namespace {

namespace fs = std::filesystem;

using sector_test::loaded_console;
using terrain_test::run_terrain_export;

/// The sample map at scale 1 (6 x 6 sectors of 16 x 16 points; heights 0 to 600 m) in `dir`.
void make_sample_map(const fs::path& dir) {
    test::run_result run = test::run_program(SAMPLE_MAP_PATH, dir, {.arguments = {dir.string()}});
    ASSERT_EQ(run.exit_code, 0) << run.out;
}

/// Exports `arguments` in `dir`, expecting success and `name`.
glb_test::glb_file export_glb(const fs::path& dir, const std::vector<std::string>& arguments,
                              const std::string& name) {
    test::run_result run = run_terrain_export(dir, arguments);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, loaded_console + name + " opened ...\n");
    EXPECT_EQ(run.err, "");
    return glb_test::read_glb(test::read_file(dir / name));
}

/// sector_export's object for (row, column), exported in `dir` and removed again.
std::string lwob_of(const fs::path& dir, int row, int column) {
    test::run_result run = sector_test::run_export(dir, {std::to_string(row), std::to_string(column)});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    char name[32];
    std::snprintf(name, sizeof name, "%03dx%03d.lwo", row, column);
    std::string bytes = test::read_file(dir / name);
    fs::remove(dir / name);
    return bytes;
}

const terrain_test::position_scale sample_scale = {1, 0, 600};

TEST(TerrainExportSample, EverySectorAsTheObject) {
    test::temp_dir dir;
    make_sample_map(dir.path);
    const glb_test::glb_file whole = export_glb(dir.path, {}, "terrain.glb");
    ASSERT_EQ(whole.json.at("nodes").size(), 36u);
    std::size_t triangles = 0;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 6; ++column) {
            char name[16];
            std::snprintf(name, sizeof name, "%03dx%03d", row, column);
            triangles += terrain_test::expect_sector_as_object(whole, name, lwob_of(dir.path, row, column),
                                                               sample_scale, true);
        }
    }
    // Every cell of each sector's 16 x 16 points gives two triangles.
    EXPECT_EQ(triangles, 36u * 15 * 15 * 2);

    const glb_test::glb_file one = export_glb(dir.path, {"2", "3"}, "002x003.glb");
    EXPECT_EQ(one.json.at("nodes").size(), 1u);
    EXPECT_EQ(
        terrain_test::expect_sector_as_object(one, "002x003", lwob_of(dir.path, 2, 3), sample_scale, true),
        15u * 15 * 2);

    const terrain_test::position_scale half = {0.5, 0, 600};
    const glb_test::glb_file scaled =
        export_glb(dir.path, {"4", "1", "5", "0", "--unit-metres", "0.5"}, "004x000-005x001.glb");
    EXPECT_EQ(scaled.json.at("nodes").size(), 4u);
    terrain_test::expect_sector_as_object(scaled, "005x000", lwob_of(dir.path, 5, 0), half, true);
}

// ---- real readers

/// The validator's counts for `file`: "errors N", "warnings N", ... lines and one line per
/// error or warning.
std::string validate(const std::string& node, const fs::path& file) {
    test::run_result run = test::run_program(node, fs::path(VALIDATOR_DIR),
                                             {.arguments = {"validate.mjs", fs::absolute(file).string()}});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    return run.out;
}

TEST(TerrainExportReaders, GltfValidator) {
    const std::string node = glb_test::find_on_path("node");
    if (node.empty()) GTEST_SKIP() << "node is not installed";
    if (!fs::exists(fs::path(VALIDATOR_DIR) / "node_modules" / "gltf-validator"))
        GTEST_SKIP() << "gltf-validator is not installed: run npm ci in " << VALIDATOR_DIR;

    test::temp_dir dir;
    make_sample_map(dir.path);
    export_glb(dir.path, {}, "terrain.glb");
    export_glb(dir.path, {"2", "3"}, "002x003.glb");
    export_glb(dir.path, {"0", "4", "1", "5", "--unit-metres", "2.5"}, "000x004-001x005.glb");
    // A map whose sectors are partly, or all, without triangles.
    test::temp_dir sparse;
    terrain_map map = sector_test::empty_grid(2, 2);
    map.sectors[3] = sample_sector(make_sample_layout(1), 1, 1);
    map.height_max = 600;
    sector_test::write_terrain(sparse.path, map);
    export_glb(sparse.path, {}, "terrain.glb");
    export_glb(sparse.path, {"0", "0"}, "000x000.glb");

    for (const fs::path& file :
         {dir.path / "terrain.glb", dir.path / "002x003.glb", dir.path / "000x004-001x005.glb",
          sparse.path / "terrain.glb", sparse.path / "000x000.glb"}) {
        SCOPED_TRACE(file.filename().string());
        const std::string report = validate(node, file);
        EXPECT_TRUE(report.starts_with("errors 0\nwarnings 0\n")) << report;
    }
}

/// assimp's count after `label` in its `info` output, or -1.
long assimp_count(const std::string& info, const std::string& label) {
    const std::regex line("\n" + label + ":\\s+([0-9]+)");
    std::smatch match;
    if (!std::regex_search(info, match, line)) return -1;
    return std::stol(match[1]);
}

TEST(TerrainExportReaders, Assimp) {
    const std::string assimp = glb_test::find_on_path("assimp");
    if (assimp.empty()) GTEST_SKIP() << "assimp is not installed (Debian package assimp-utils)";
    test::temp_dir dir;
    make_sample_map(dir.path);
    const glb_test::glb_file file = export_glb(dir.path, {}, "terrain.glb");

    // A raw import (no post-processing) makes a mesh of each primitive, with all the points
    // of its position accessor.
    long primitives = 0, faces = 0, vertices = 0;
    std::array<double, 3> low = {1e300, 1e300, 1e300}, high = {-1e300, -1e300, -1e300};
    for (const nlohmann::json& mesh : file.json.at("meshes")) {
        for (const nlohmann::json& primitive : mesh.at("primitives")) {
            const nlohmann::json& positions =
                file.json.at("accessors").at(primitive.at("attributes").at("POSITION").get<std::size_t>());
            ++primitives;
            faces += file.json.at("accessors")
                         .at(primitive.at("indices").get<std::size_t>())
                         .at("count")
                         .get<long>() /
                     3;
            vertices += positions.at("count").get<long>();
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], positions.at("min").at(k).get<double>());
                high[k] = std::max(high[k], positions.at("max").at(k).get<double>());
            }
        }
    }
    EXPECT_EQ(faces, 36 * 15 * 15 * 2);

    test::run_result run = test::run_program(assimp, dir.path, {.arguments = {"info", "terrain.glb", "-r"}});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(assimp_count(run.out, "Meshes"), primitives) << run.out;
    EXPECT_EQ(assimp_count(run.out, "Faces"), faces) << run.out;
    EXPECT_EQ(assimp_count(run.out, "Vertices"), vertices) << run.out;
    EXPECT_EQ(assimp_count(run.out, "Nodes"), 37) << run.out;  // a root above the 36 sectors
    char bounds[200];
    std::snprintf(bounds, sizeof bounds, "Minimum point      (%f %f %f)\nMaximum point      (%f %f %f)",
                  low[0], low[1], low[2], high[0], high[1], high[2]);
    EXPECT_NE(run.out.find(bounds), std::string::npos) << bounds << "\n" << run.out;
}

}  // namespace
