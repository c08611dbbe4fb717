/*
 * Finds osgconv on the PATH and checks an exported sector against what osgconv makes of it.
 * expect_osgconv_reads sets the reader's environment, converts the object into sector.osgt, parses
 * that text with read_scene, and matches it geometry by geometry with the triangles
 * triangles_by_surface cuts from the sector's polygon codes, vertex entries and type runs, both
 * sides in ascending surface order.
 */
#include "osgconv_check.hpp"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "sector_export_fixtures.hpp"

namespace sector_test {

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)

// osgconv is a program of the build machine: a Windows build, run under wine, finds none.
std::string find_program(const std::string&) { return ""; }

void set_environment(const char* name, const char* value) { _putenv_s(name, value); }

#else

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty PATH entry is skipped rather than joined into a bare program name; the first
        // executable match in PATH order wins.
        if (directory.empty()) continue;
        fs::path candidate = fs::path(directory) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

void set_environment(const char* name, const char* value) { setenv(name, value, 1); }

#endif

using position = std::array<double, 3>;

// One osg::Geometry as read from the scene text; triangles_only drops to false at the first
// primitive set whose Mode is not TRIANGLES.
struct scene_geometry {
    bool triangles_only = true;
    int drawn_vertices = 0;  // the sum of the Count of its primitive sets
    std::vector<position> vertices;
    std::vector<double> colour;
};

/// The geometries of an .osgt scene, in order: their primitive sets, vertices and colour.
std::vector<scene_geometry> read_scene(const std::string& text) {
    std::vector<scene_geometry> geometries;
    std::istringstream in(text);
    std::string token;
    std::string array_kind;
    while (in >> token) {
        if (token == "osg::Geometry") {
            geometries.emplace_back();
        } else if (geometries.empty()) {
            // Tokens before the first osg::Geometry have no geometry to belong to and are ignored.
            continue;
        } else if (token == "Mode") {
            in >> token;
            if (token != "TRIANGLES") geometries.back().triangles_only = false;
        } else if (token == "Count") {
            int count = 0;
            in >> count;
            geometries.back().drawn_vertices += count;
        } else if (token.ends_with("Array") && !token.starts_with("osg::")) {
            // VertexArray, NormalArray, ColorArray, ...: the next vector is its values.
            array_kind = token;
        } else if (token == "vector") {
            std::size_t count = 0;
            in >> count >> token;  // the opening brace
            // Colours hold four values per entry and other arrays three, so a ColorArray vector of
            // count 1 reads 4 numbers.
            const std::size_t width = array_kind == "ColorArray" ? 4 : 3;
            std::vector<double> values(count * width);
            for (double& value : values) in >> value;
            // Only vertex and colour arrays are kept; normals and other arrays are read only to
            // move past their values.
            if (array_kind == "VertexArray") {
                for (std::size_t i = 0; i < count; ++i) {
                    geometries.back().vertices.push_back(
                        {values[3 * i], values[3 * i + 1], values[3 * i + 2]});
                }
            } else if (array_kind == "ColorArray") {
                geometries.back().colour = values;
            }
        }
    }
    return geometries;
}

/// The triangles of `sector` per surface, cut by the fan and strip rules.
std::map<int, std::vector<std::array<int, 3>>> triangles_by_surface(const terrain_file_sector& sector) {
    std::map<int, std::vector<std::array<int, 3>>> surfaces;
    std::size_t run = 0;
    std::size_t entry = 0;
    for (std::uint8_t code : sector.polygon_codes) {
        // A code with bit 7 set opens the next type run before its own type is looked up, so codes
        // 0x83, 3, 0x83 with runs 99, 2, 45 give types 2, 2, 45 and entry 0 is never used.
        if (code & 0x80) ++run;
        const int type = sector.type_runs.at(run);
        const int n = code & 0x7F;
        auto v = [&](int j) { return static_cast<int>(sector.vertex_indices.at(entry + j)); };
        // A polygon of n entries gives n - 2 triangles, none below 3, yet its n entries are still
        // skipped below. Fans pivot on the first entry and strips flip winding on odd steps:
        // entries 10 to 14 give 10 11 12, 10 12 13, 10 13 14 as a fan and 10 11 12, 11 13 12, 12
        // 13 14 as a strip.
        for (int i = 0; i + 2 < n; ++i) {
            if (type_table[type].is_strip == 0) {
                surfaces[type].push_back({v(0), v(i + 1), v(i + 2)});
            } else if (i % 2 == 0) {
                surfaces[type].push_back({v(i), v(i + 1), v(i + 2)});
            } else {
                surfaces[type].push_back({v(i), v(i + 2), v(i + 1)});
            }
        }
        entry += n;
    }
    return surfaces;
}

}  // namespace

std::string find_osgconv() { return find_program("osgconv"); }

void expect_osgconv_reads(const std::string& osgconv, const fs::path& dir, const std::string& object_name,
                          const terrain_file_sector& sector, std::size_t& total) {
    // Set before the run so the osgconv child inherits them; the point-count line checked below is
    // searched for in its standard output.
    set_environment("OSG_OPTIMIZER", "OFF");
    set_environment("OSG_NOTIFY_LEVEL", "INFO");
    test::run_result run = test::run_program(osgconv, dir, {.arguments = {object_name, "sector.osgt"}});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nvertices " + std::to_string(sector.points.size()) + "\n"), std::string::npos)
        << run.out;

    const std::map<int, std::vector<std::array<int, 3>>> expected = triangles_by_surface(sector);
    const std::vector<scene_geometry> scene = read_scene(test::read_file(dir / "sector.osgt"));
    // std::map yields surfaces in ascending order, matching the reader's one geometry per used
    // surface, so both count and order must agree.
    ASSERT_EQ(scene.size(), expected.size());
    total = 0;
    auto geometry = scene.begin();
    for (const auto& [surface, triangles] : expected) {
        SCOPED_TRACE(surface);
        total += triangles.size();
        EXPECT_TRUE(geometry->triangles_only);
        EXPECT_EQ(geometry->drawn_vertices, static_cast<int>(3 * triangles.size()));
        ASSERT_EQ(geometry->vertices.size(), 3 * triangles.size());
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            for (int corner = 0; corner < 3; ++corner) {
                // Back to the object's frame: the order reversed, y and z exchanged.
                const position& read = geometry->vertices[3 * t + 2 - corner];
                const terrain_file_point& point = sector.points[triangles[t][corner]];
                // Bit 15 of the height word is dropped, so 0x8005 is compared as height 5.
                const position written{double(point.x), double(point.height_word & 0x7FFF), double(point.z)};
                ASSERT_EQ((position{read[0], read[2], read[1]}), written)
                    << "triangle " << t << " corner " << corner;
            }
        }
        const sector_test::type_row& type = type_table[surface];
        ASSERT_EQ(geometry->colour.size(), 4u);
        // Only red, green and blue are compared, within float rounding of the byte over 255; the
        // fourth value is not checked.
        EXPECT_NEAR(geometry->colour[0], type.red / 255.0, 1e-5);
        EXPECT_NEAR(geometry->colour[1], type.green / 255.0, 1e-5);
        EXPECT_NEAR(geometry->colour[2], type.blue / 255.0, 1e-5);
        ++geometry;
    }
}

}  // namespace sector_test
