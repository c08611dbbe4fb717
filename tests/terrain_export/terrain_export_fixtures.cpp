/*
 * Compares terrain_export's .glb output with the LWOB object sector_export writes for the same
 * sector. expected_position and linear_colour compute what a stored point and a table colour
 * should become. decode_lwob reads the big-endian FORM file into points and triangles grouped by
 * surface number. expect_sector_as_object looks up the node by name, then checks the mesh's shared
 * position and normal accessors, their bounds, the materials and the per-primitive indices against
 * the decoded object, walking the primitives and the ascending surface map in step.
 */
#include "terrain_export_fixtures.hpp"

#include <bit>
#include <cmath>
#include <map>

namespace terrain_test {

const std::string usage =
    "usage: terrain_export [ROW COLUMN [LAST_ROW LAST_COLUMN]] [--unit-metres X]  (run in a map folder)";

test::run_result run_terrain_export(const fs::path& dir, const std::vector<std::string>& arguments) {
    return test::run_program(TERRAIN_EXPORT_PATH, dir, {.arguments = arguments});
}

std::array<float, 3> expected_position(double x, double height, double z, double unit, float height_min,
                                       float height_max) {
    // Computed in double and rounded to float once. Stored height 0 maps to height_min and 32767
    // to height_max. For example, with unit 0.25 and bounds -50 and 600, a point (8, 32767, 4)
    // lands at (2, 600, -1).
    const double hmin = height_min;
    const double range = static_cast<double>(height_max) - hmin;
    return {static_cast<float>(x * unit), static_cast<float>(hmin + height * range / 32767),
            static_cast<float>(-z * unit)};
}

double linear_colour(int byte) {
    const double c = byte / 255.0;
    // Applies the sRGB-to-linear transfer curve, with a linear segment for small values. For
    // example, byte 10 gives c = 0.0392, below 0.04045, so the result is 0.00304; byte 255 gives
    // 1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

namespace {

// LWOB data is big-endian, unlike the glTF readers in glb_file.cpp.
std::uint32_t be32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
    return v;
}

int be16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b.at(at)) << 8 | static_cast<unsigned char>(b.at(at + 1));
}

struct lwob_object {
    std::vector<std::array<float, 3>> points;                           // x, height, z as stored
    std::map<int, std::vector<std::array<std::uint32_t, 3>>> surfaces;  // triangles per surface
    std::size_t triangles = 0;
};

lwob_object decode_lwob(const std::string& bytes) {
    lwob_object object;
    EXPECT_EQ(bytes.substr(0, 4), "FORM");
    EXPECT_EQ(bytes.substr(8, 4), "LWOB");
    // Each chunk is a 4-byte id, a 4-byte big-endian size and its data. Reading starts after the
    // 12-byte FORM header, and chunks other than PNTS and POLS are stepped over by their size.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = be32(bytes, at + 4);
        const std::size_t data = at + 8;
        if (id == "PNTS") {
            // Each point is three big-endian floats, 12 bytes.
            for (std::size_t p = data; p < data + size; p += 12) {
                object.points.push_back({std::bit_cast<float>(be32(bytes, p)),
                                         std::bit_cast<float>(be32(bytes, p + 4)),
                                         std::bit_cast<float>(be32(bytes, p + 8))});
            }
        } else if (id == "POLS") {
            // Each polygon record is 10 bytes: a vertex count that must be 3, three point indices
            // and a surface number. std::map keeps the surfaces in ascending order.
            for (std::size_t p = data; p < data + size; p += 10) {
                EXPECT_EQ(be16(bytes, p), 3);
                object.surfaces[be16(bytes, p + 8)].push_back(
                    {static_cast<std::uint32_t>(be16(bytes, p + 2)),
                     static_cast<std::uint32_t>(be16(bytes, p + 4)),
                     static_cast<std::uint32_t>(be16(bytes, p + 6))});
                ++object.triangles;
            }
        }
        at = data + size;
    }
    return object;
}

std::array<double, 3> face_normal(const std::array<float, 3>& a, const std::array<float, 3>& b,
                                  const std::array<float, 3>& c) {
    const double e1[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double e2[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    // The cross product e1 × e2 is twice the triangle's area in length, and its direction follows
    // the corner order by the right-hand rule.
    return {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
}

}  // namespace

std::size_t expect_sector_as_object(const glb_test::glb_file& file, const std::string& name,
                                    const std::string& lwob, const position_scale& scale, bool upward) {
    SCOPED_TRACE(name);
    const lwob_object object = decode_lwob(lwob);
    const nlohmann::json node = glb_test::node_named(file, name);
    if (node.is_null()) {
        ADD_FAILURE() << "no node " << name;
        return 0;
    }
    // An object without triangles must produce a node that has no mesh.
    if (object.triangles == 0) {
        EXPECT_FALSE(node.contains("mesh"));
        return 0;
    }
    const nlohmann::json& mesh = file.json.at("meshes").at(node.at("mesh").get<std::size_t>());
    EXPECT_EQ(mesh.at("name"), name);
    const nlohmann::json& primitives = mesh.at("primitives");
    EXPECT_EQ(primitives.size(), object.surfaces.size());
    if (primitives.empty()) return 0;

    // All primitives must share one position accessor and one normal accessor, which are taken
    // from the first primitive.
    const std::size_t position_accessor = primitives[0].at("attributes").at("POSITION").get<std::size_t>();
    const std::size_t normal_accessor = primitives[0].at("attributes").at("NORMAL").get<std::size_t>();
    const std::vector<std::array<float, 3>> positions = glb_test::vec3_accessor(file, position_accessor);
    const std::vector<std::array<float, 3>> normals = glb_test::vec3_accessor(file, normal_accessor);
    EXPECT_EQ(positions.size(), object.points.size());
    EXPECT_EQ(normals.size(), object.points.size());
    for (std::size_t i = 0; i < positions.size() && i < object.points.size(); ++i) {
        const std::array<float, 3>& p = object.points[i];
        // Exact float equality holds because both sides use the same double formula and a single
        // rounding.
        EXPECT_EQ(positions[i],
                  expected_position(p[0], p[1], p[2], scale.unit, scale.height_min, scale.height_max))
            << "point " << i;
    }

    // The bounds are those of the f32 values, exactly.
    const nlohmann::json& accessor = file.json.at("accessors").at(position_accessor);
    for (std::size_t k = 0; k < 3; ++k) {
        double low = positions.at(0)[k], high = low;
        for (const std::array<float, 3>& p : positions) {
            low = std::min(low, double(p[k]));
            high = std::max(high, double(p[k]));
        }
        EXPECT_EQ(accessor.at("min").at(k).get<double>(), low) << k;
        EXPECT_EQ(accessor.at("max").at(k).get<double>(), high) << k;
    }

    for (const std::array<float, 3>& n : normals) {
        const double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        // Each normal must have unit length within 1e-6; when upward is set, its Y component must
        // also be positive.
        EXPECT_NEAR(length, 1.0, 1e-6);
        if (upward) {
            EXPECT_GT(n[1], 0.0f);
        }
    }

    std::size_t triangles = 0;
    // Primitives are paired one to one with surfaces in ascending surface number. The loop stops
    // early if there are more primitives than surfaces, a mismatch already reported above.
    auto surface = object.surfaces.begin();
    for (const nlohmann::json& primitive : primitives) {
        if (surface == object.surfaces.end()) break;
        const int type = surface->first;
        SCOPED_TRACE(type);
        EXPECT_EQ(primitive.at("attributes").at("POSITION").get<std::size_t>(), position_accessor);
        EXPECT_EQ(primitive.at("attributes").at("NORMAL").get<std::size_t>(), normal_accessor);
        EXPECT_FALSE(primitive.contains("mode"));  // triangles
        const nlohmann::json& material =
            file.json.at("materials").at(primitive.at("material").get<std::size_t>());
        EXPECT_EQ(material.at("name"), "terrain type " + std::to_string(type));
        const nlohmann::json& pbr = material.at("pbrMetallicRoughness");
        // The type table is indexed by the surface number.
        const sector_test::type_row& row = sector_test::type_table[type];
        const double colour[4] = {linear_colour(row.red), linear_colour(row.green), linear_colour(row.blue),
                                  1};
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(pbr.at("baseColorFactor").at(k).get<double>(), colour[k], 1e-12);
        EXPECT_EQ(pbr.at("metallicFactor").get<double>(), 0.0);

        const std::vector<std::uint32_t> indices =
            glb_test::index_accessor(file, primitive.at("indices").get<std::size_t>());
        std::vector<std::uint32_t> expected;
        for (const std::array<std::uint32_t, 3>& t : surface->second)
            expected.insert(expected.end(), {t[0], t[2], t[1]});
        EXPECT_EQ(indices, expected);
        triangles += indices.size() / 3;
        if (upward) {
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                // This uses the file's corner order, so a positive Y component means the triangle
                // faces up in the file's axes.
                const std::array<double, 3> n = face_normal(
                    positions.at(indices[i]), positions.at(indices[i + 1]), positions.at(indices[i + 2]));
                EXPECT_GT(n[1], 0.0) << "triangle " << i / 3;
            }
        }
        ++surface;
    }
    // The triangles of all primitives must add up to the object's total.
    EXPECT_EQ(triangles, object.triangles);
    return triangles;
}

}  // namespace terrain_test
