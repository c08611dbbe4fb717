// terrain_export run end to end on small terrain maps: the normals and scaling on a worked
// example, the sector selections and their file names, the refusals (nothing written, an old
// file kept) and the arguments.

#include <gtest/gtest.h>

#include <cmath>

#include "terrain_export_fixtures.hpp"

namespace {

namespace fs = std::filesystem;

using sector_test::loaded_console;
using terrain_test::run_terrain_export;
using test::file_names;
using test::read_file;
using test::write_file;

const std::vector<std::string> terrain_files = {"default.rgb", "default.sec", "terrain.ffp"};

/// Runs terrain_export in `dir`, expects it to write `name` and nothing else, and returns the file.
glb_test::glb_file export_file(const fs::path& dir, const std::vector<std::string>& arguments,
                               const std::string& name) {
    std::vector<std::string> expected_names = file_names(dir);
    if (!fs::exists(dir / name)) expected_names.push_back(name);
    std::sort(expected_names.begin(), expected_names.end());
    test::run_result run = run_terrain_export(dir, arguments);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, loaded_console + name + " opened ...\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(file_names(dir), expected_names);
    if (!fs::exists(dir / name)) return {};
    return glb_test::read_glb(read_file(dir / name));
}

/// Two triangles of two types around point 0 and a point in neither, heights in metres:
///   triangle A  (0, 0, 0) (20, 0, 0) (0, 0, 20) on the ground, twice its area 400, up (0, 1, 0)
///   triangle B  (0, 0, 0) (-10, 10, 0) (0, 0, -10) on the slope Y = -X, twice its area 141.42,
///               facing (1, 1, 0) / sqrt 2
/// (file axes: X = x, Y = height, Z = -z). Point 0 takes the sum weighted by area.
terrain_file_sector worked_sector() {
    terrain_file_sector sector;
    sector.points = {{0, 0, 0}, {0, 20, 0}, {0, 0, -20}, {10, -10, 0}, {0, 0, 10}, {0x8007, 50, 50}};
    sector.polygon_codes = {3, 0x83};
    sector.vertex_indices = {0, 1, 2, 0, 3, 4};
    sector.type_runs = {9, 24};
    return sector;
}

TEST(TerrainExportRun, NormalsPositionsAndBoundsOfAWorkedExample) {
    test::temp_dir dir;
    terrain_map map = sector_test::single_sector_map(worked_sector());
    map.height_min = 0;
    map.height_max = 32767;  // a stored unit is a metre
    sector_test::write_terrain(dir.path, map);
    const glb_test::glb_file file = export_file(dir.path, {"0", "0"}, "000x000.glb");
    ASSERT_TRUE(file.json.contains("meshes"));

    EXPECT_EQ(file.json.at("asset").at("version"), "2.0");
    EXPECT_EQ(file.json.at("nodes"), nlohmann::json::parse(R"([{"name":"000x000","mesh":0}])"));
    EXPECT_EQ(file.json.at("scenes"), nlohmann::json::parse(R"([{"nodes":[0]}])"));
    const nlohmann::json& primitives = file.json.at("meshes")[0].at("primitives");
    ASSERT_EQ(primitives.size(), 2u);
    // Ascending types: 9 then 24, each triangle with its second and third corners exchanged.
    EXPECT_EQ(glb_test::index_accessor(file, primitives[0].at("indices").get<std::size_t>()),
              (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_EQ(glb_test::index_accessor(file, primitives[1].at("indices").get<std::size_t>()),
              (std::vector<std::uint32_t>{0, 4, 3}));

    const auto positions =
        glb_test::vec3_accessor(file, primitives[0].at("attributes").at("POSITION").get<std::size_t>());
    const std::vector<std::array<float, 3>> expected_positions = {{0, 0, 0},    {20, 0, 0},  {0, 0, 20},
                                                                  {-10, 10, 0}, {0, 0, -10}, {50, 7, -50}};
    EXPECT_EQ(positions, expected_positions);
    const nlohmann::json& accessor =
        file.json.at("accessors").at(primitives[0].at("attributes").at("POSITION").get<std::size_t>());
    EXPECT_EQ(accessor.at("min"), nlohmann::json::parse("[-10, 0, -50]"));
    EXPECT_EQ(accessor.at("max"), nlohmann::json::parse("[50, 10, 20]"));

    // Point 0: (0, 400, 0) + (100, 100, 0) = (100, 500, 0), normalised; points of one
    // triangle take its normal; point 5 is in none.
    const double s = std::sqrt(0.5);
    const double k = 1 / std::sqrt(100.0 * 100 + 500.0 * 500);
    const double expected_normals[6][3] = {
        {100 * k, 500 * k, 0}, {0, 1, 0}, {0, 1, 0}, {s, s, 0}, {s, s, 0}, {0, 1, 0}};
    const auto normals =
        glb_test::vec3_accessor(file, primitives[0].at("attributes").at("NORMAL").get<std::size_t>());
    ASSERT_EQ(normals.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(normals[i][j], expected_normals[i][j], 1e-7) << i << " " << j;
    }
}

TEST(TerrainExportRun, UnitsAndHeightBounds) {
    struct {
        const char* unit;  // "" for the default
        double metres;
        float height_min;
        float height_max;
    } cases[] = {
        {"", 1, 0, 32767},
        {"0.25", 0.25, -50, 600},
        {"3", 3, 1000.5f, 250},  // bounds upside down: heights fall as stored values rise
        {"1e-3", 0.001, 0, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        test::temp_dir dir;
        terrain_map map = sector_test::single_sector_map(worked_sector());
        map.height_min = c.height_min;
        map.height_max = c.height_max;
        sector_test::write_terrain(dir.path, map);
        std::vector<std::string> arguments = {"0", "0"};
        if (*c.unit != '\0') arguments.insert(arguments.begin(), {"--unit-metres", c.unit});
        const glb_test::glb_file file = export_file(dir.path, arguments, "000x000.glb");
        ASSERT_TRUE(file.json.contains("meshes"));
        const std::string lwob = sector_test::export_sector(map, 0, 0);
        terrain_test::expect_sector_as_object(file, "000x000", lwob, {c.metres, c.height_min, c.height_max},
                                              false);
    }
}

/// A map of 3 rows of 4 sectors; sectors (0, 1) and (1, 2) hold the worked example, the
/// others nothing.
terrain_map three_by_four() {
    terrain_map map = sector_test::empty_grid(3, 4);
    map.sectors[1] = worked_sector();
    map.sectors[6] = worked_sector();
    map.height_max = 32767;
    return map;
}

std::vector<std::string> node_names(const glb_test::glb_file& file) {
    std::vector<std::string> names;
    for (const nlohmann::json& node : file.json.at("nodes")) names.push_back(node.at("name"));
    return names;
}

TEST(TerrainExportRun, Selections) {
    struct {
        std::vector<std::string> arguments;
        const char* name;
        std::vector<std::string> nodes;
        double unit = 1;
    } cases[] = {
        {{},
         "terrain.glb",
         {"000x000", "000x001", "000x002", "000x003", "001x000", "001x001", "001x002", "001x003", "002x000",
          "002x001", "002x002", "002x003"}},
        {{"1", "2"}, "001x002.glb", {"001x002"}},
        {{"0", "1", "1", "2"}, "000x001-001x002.glb", {"000x001", "000x002", "001x001", "001x002"}},
        // Any two opposite corners give the same rectangle and name.
        {{"1", "2", "0", "1"}, "000x001-001x002.glb", {"000x001", "000x002", "001x001", "001x002"}},
        {{"0", "2", "1", "1"}, "000x001-001x002.glb", {"000x001", "000x002", "001x001", "001x002"}},
        {{"2", "3", "2", "3"}, "002x003-002x003.glb", {"002x003"}},
        {{"--unit-metres", "2", "2", "0", "2", "3"},
         "002x000-002x003.glb",
         {"002x000", "002x001", "002x002", "002x003"},
         2},
        {{"1", "1", "1", "3", "--unit-metres", "0.5"},
         "001x001-001x003.glb",
         {"001x001", "001x002", "001x003"},
         0.5},
    };
    const terrain_map map = three_by_four();
    const std::string lwob = sector_test::export_sector(map, 0, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::temp_dir dir;
        sector_test::write_terrain(dir.path, map);
        const glb_test::glb_file file = export_file(dir.path, c.arguments, c.name);
        ASSERT_FALSE(file.json.is_null());
        EXPECT_EQ(node_names(file), c.nodes);
        std::size_t meshes = 0;
        for (const std::string& node : c.nodes) {
            const bool full = node == "000x001" || node == "001x002";
            meshes += full;
            if (full) {
                terrain_test::expect_sector_as_object(file, node, lwob, {c.unit, 0, 32767}, false);
            } else {
                EXPECT_FALSE(glb_test::node_named(file, node).contains("mesh")) << node;
            }
        }
        EXPECT_EQ(file.json.contains("meshes") ? file.json.at("meshes").size() : 0u, meshes);
        // Nothing but sectors without triangles: no buffer at all.
        EXPECT_EQ(file.json.contains("buffers"), meshes > 0);
    }
}

const std::string old_file = "an old file\n";

/// Puts an old `name` into `dir`, runs terrain_export with `arguments`, expects the refusal
/// `console` (after the loader's lines when `loaded`) and every file as it was.
void expect_refusal(const fs::path& dir, const std::vector<std::string>& arguments,
                    const std::string& console, const std::string& name) {
    write_file(dir / name, old_file);
    const std::vector<std::string> names_before = file_names(dir);
    test::run_result run = run_terrain_export(dir, arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, console);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir / name), old_file);
    EXPECT_EQ(file_names(dir), names_before);
}

TEST(TerrainExportRun, SectorsThatCannotBeExported) {
    // Sector (1, 2) of the map has its heights outside "terrain.ffp".
    terrain_map map = three_by_four();
    test::temp_dir dir;
    sector_test::write_terrain(dir.path, map);
    byte_buffer table = encode_sector_file(map);
    test::patch_le32<std::int32_t>(table, sector_test::record_field(6, 16), 0x7FFFFFF0);
    write_file(dir.path / "default.sec", table);
    // The message is sector_export's own for that sector.
    test::run_result lwob_run = sector_test::run_export(dir.path, {"1", "2"});
    const std::string bad_sector =
        "terrain.ffp: the heights of sector row 1, column 2 start outside the file\n";
    ASSERT_EQ(lwob_run.out, loaded_console + bad_sector);

    const std::string outside = "no sector at row 3, column 0: the map has 3 rows of 4 sectors\n";
    struct {
        std::vector<std::string> arguments;
        const char* name;
        std::string message;
    } cases[] = {
        {{}, "terrain.glb", bad_sector},
        {{"1", "2"}, "001x002.glb", bad_sector},
        {{"0", "0", "2", "3"}, "000x000-002x003.glb", bad_sector},
        {{"1", "3", "0", "1"}, "000x001-001x003.glb", bad_sector},
        {{"3", "0"}, "003x000.glb", outside},
        {{"-1", "0"}, "-01x000.glb", "no sector at row -1, column 0: the map has 3 rows of 4 sectors\n"},
        {{"0", "4"}, "000x004.glb", "no sector at row 0, column 4: the map has 3 rows of 4 sectors\n"},
        // The corners are checked first, the one given first before the other.
        {{"0", "0", "3", "0"}, "000x000-003x000.glb", outside},
        {{"3", "0", "0", "0"}, "000x000-003x000.glb", outside},
        {{"0", "0", "1", "2", "--unit-metres", "2"}, "000x000-001x002.glb", bad_sector},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refusal(dir.path, c.arguments, loaded_console + c.message, c.name);
        fs::remove(dir.path / c.name);
    }
    // A rectangle beside the bad sector is exported.
    export_file(dir.path, {"0", "0", "2", "1"}, "000x000-002x001.glb");
}

TEST(TerrainExportRun, HeightBoundsThatGiveNoHeights) {
    const float infinity = std::numeric_limits<float>::infinity();
    struct {
        float height_min;
        float height_max;
        const char* message;
    } cases[] = {
        {std::nanf(""), 600,
         "default.sec: the height bounds nan and 600 give no heights a 32-bit float can hold\n"},
        {0, infinity, "default.sec: the height bounds 0 and inf give no heights a 32-bit float can hold\n"},
        {-infinity, 0, "default.sec: the height bounds -inf and 0 give no heights a 32-bit float can hold\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        test::temp_dir dir;
        terrain_map map = sector_test::single_sector_map(worked_sector());
        map.height_min = c.height_min;
        map.height_max = c.height_max;
        sector_test::write_terrain(dir.path, map);
        expect_refusal(dir.path, {}, loaded_console + c.message, "terrain.glb");
    }
}

TEST(TerrainExportRun, Arguments) {
    // Refused with the usage line before anything is read.
    const std::vector<std::vector<std::string>> refused = {
        {"1"},
        {"1", "2", "3"},
        {"1", "2", "3", "4", "5"},
        {"x", "1"},
        {"1", "2x"},
        {"1", " 2"},
        {"+1", "2"},
        {"", "2"},
        {"2147483648", "0"},
        {"--unit-metres"},
        {"--unit-metres", "0"},
        {"--unit-metres", "-1"},
        {"--unit-metres", "nan"},
        {"--unit-metres", "inf"},
        {"--unit-metres", "1e7"},
        {"--unit-metres", "0x10"},
        {"--unit-metres", "1m"},
        {"--unit-metres", "1", "--unit-metres", "1"},
        {"--unit-metres=2"},
        {"--frobnicate"},
        {"-x", "0", "0"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        test::temp_dir dir;
        sector_test::write_terrain(dir.path, three_by_four());
        expect_refusal(dir.path, arguments, terrain_test::usage + "\n", "terrain.glb");
    }
}

TEST(TerrainExportRun, HelpAndVersion) {
    test::temp_dir dir;
    for (const char* option : {"--help", "-h"}) {
        test::run_result run = run_terrain_export(dir.path, {"1", option});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_TRUE(run.out.starts_with(terrain_test::usage + "\n")) << run.out;
        EXPECT_NE(run.out.find("default.sec"), std::string::npos);
        EXPECT_NE(run.out.find("terrain.glb"), std::string::npos);
        EXPECT_NE(run.out.find("README.md"), std::string::npos);
    }
    test::run_result run = run_terrain_export(dir.path, {"--version"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out.starts_with("terrain_export ")) << run.out;
    EXPECT_TRUE(file_names(dir.path).empty());
}

TEST(TerrainExportRun, ReplacesAnOldFile) {
    test::temp_dir dir;
    sector_test::write_terrain(dir.path, three_by_four());
    write_file(dir.path / "000x001.glb", old_file);
    const glb_test::glb_file file = export_file(dir.path, {"0", "1"}, "000x001.glb");
    EXPECT_EQ(node_names(file), std::vector<std::string>{"000x001"});
    // A folder in the file's place is left alone.
    fs::create_directory(dir.path / "terrain.glb");
    test::run_result run = run_terrain_export(dir.path, {});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, loaded_console + "cannot open terrain.glb\n");
    EXPECT_TRUE(fs::is_directory(dir.path / "terrain.glb"));
}

// A write that fails half way (the disk full) removes the unfinished file and keeps the old one.
TEST(TerrainExportRun, FailedWrite) {
    if (test::no_file_size_limit != nullptr) GTEST_SKIP() << test::no_file_size_limit;
    test::temp_dir dir;
    sector_test::write_terrain(dir.path, three_by_four());
    write_file(dir.path / "terrain.glb", old_file);
    const std::vector<std::string> names_before = file_names(dir.path);
    // The terrain files are written already; the .glb is about 2 KiB.
    test::run_result run =
        test::run_program(TERRAIN_EXPORT_PATH, dir.path, {.arguments = {}, .file_size_limit = 1000});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out,
              loaded_console + "terrain.glb opened ...\ncannot write terrain.glb (File too large)\n");
    EXPECT_EQ(read_file(dir.path / "terrain.glb"), old_file);
    EXPECT_EQ(file_names(dir.path), names_before);
}

}  // namespace
