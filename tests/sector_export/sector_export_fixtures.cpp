/*
 * Builds the inputs and expected outputs of the sector_export tests: small terrain maps, the three
 * terrain files written from them, a run of the program, and an LWOB object assembled byte by byte
 * from the type table. export_sector writes a map into a temporary directory, exports one sector
 * and returns the object's bytes for comparison with expected_lwob.
 */
#include "sector_export_fixtures.hpp"

#include <bit>
#include <cstdio>

namespace sector_test {

// The loader's output for a complete load, printed before the line naming the object.
const std::string loaded_console =
    "default.sec opened\nterrain.ffp opened\ndefault.rgb opened\n"
    "Allocating memory for terrain data ...\nReading terrain data ...\n"
    "Allocating memory for rgb data ...\nReading rgb data ...\n"
    "Allocating memory for sectors ...\nMemory for sectors allocated ...\n3d terrain loaded ...\n";

// clang-format off
const type_row type_table[62] = {
    {0, 0, 0, 0},
    {1, 4, 103, 115},   {0, 4, 103, 115},   {1, 190, 170, 15},  {1, 141, 122, 84},  {1, 190, 170, 15},
    {1, 190, 170, 15},  {0, 4, 103, 115},   {1, 199, 172, 120}, {0, 61, 135, 75},   {0, 255, 255, 80},
    {0, 100, 70, 40},   {0, 140, 70, 50},   {0, 190, 170, 15},  {0, 170, 140, 0},   {0, 81, 165, 85},
    {0, 41, 115, 50},   {0, 255, 255, 80},  {0, 100, 70, 40},   {0, 140, 70, 50},   {0, 190, 170, 15},
    {0, 170, 140, 0},   {0, 81, 165, 85},   {0, 255, 255, 255}, {0, 80, 60, 30},    {1, 61, 135, 75},
    {1, 141, 122, 84},  {1, 190, 170, 15},  {1, 190, 170, 15},  {1, 255, 255, 255}, {1, 255, 255, 255},
    {1, 80, 60, 30},    {1, 80, 60, 30},    {1, 80, 60, 30},    {1, 80, 60, 30},    {1, 80, 60, 30},
    {1, 80, 60, 30},    {0, 255, 255, 255}, {0, 255, 255, 255}, {0, 255, 255, 255}, {0, 255, 255, 255},
    {1, 255, 255, 255}, {1, 255, 255, 255}, {1, 38, 38, 38},    {1, 255, 255, 255}, {1, 190, 170, 15},
    {0, 190, 170, 15},
    // 47 to 61: black fan types.
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
};
// clang-format on

terrain_map single_sector_map(const terrain_file_sector& sector) {
    terrain_map map;
    map.row_length = 1;
    map.row_count = 1;
    map.sectors = {sector};
    return map;
}

terrain_map empty_grid(int rows, int columns) {
    terrain_map map;
    map.row_length = static_cast<std::uint16_t>(columns);
    map.row_count = static_cast<std::uint16_t>(rows);
    // Rows times columns default-constructed, empty sectors; callers fill them by index.
    map.sectors.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    return map;
}

void write_terrain(const fs::path& dir, const terrain_map& map) {
    test::write_file(dir / "default.sec", encode_sector_file(map));
    test::write_file(dir / "terrain.ffp", encode_terrain_file(map));
    test::write_file(dir / "default.rgb", encode_rgb_file(map));
}

test::run_result run_export(const fs::path& dir, const std::vector<std::string>& arguments) {
    return test::run_program(SECTOR_EXPORT_PATH, dir, {.arguments = arguments});
}

std::string export_sector(const terrain_map& map, int row, int column) {
    test::temp_dir dir;
    write_terrain(dir.path, map);
    test::run_result run = run_export(dir.path, {std::to_string(row), std::to_string(column)});
    char name[64];
    std::snprintf(name, sizeof name, "%03dx%03d.lwo", row, column);
    // EXPECT rather than ASSERT lets the other checks run and the bytes still be returned.
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, loaded_console + name + " opened ...\n");
    EXPECT_EQ(run.err, "");
    // The run must leave only the three inputs and the one object.
    EXPECT_EQ(test::file_names(dir.path),
              (std::vector<std::string>{name, "default.rgb", "default.sec", "terrain.ffp"}));
    // A missing object yields an empty string, which then fails the caller's byte comparison.
    if (!fs::exists(dir.path / name)) return "";
    return test::read_file(dir.path / name);
}

namespace {

// Big-endian, most significant byte first, as every LWOB size and value is written here.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string be16(int v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// Eight bytes: seven zero-padded digits and a NUL, so 47 becomes "0000047" and a zero byte.
std::string surface_name(int surface) {
    std::string digits = std::to_string(surface);
    return std::string(7 - digits.size(), '0') + digits + std::string(1, '\0');
}

}  // namespace

std::string expected_lwob(const std::vector<lwob_point>& points,
                          const std::vector<lwob_triangle>& triangles) {
    std::string body = "LWOB";
    body += "SRFS" + be32(61 * 8);
    for (int surface = 1; surface <= 61; ++surface) body += surface_name(surface);
    body += "PNTS" + be32(static_cast<std::uint32_t>(12 * points.size()));
    for (const lwob_point& p : points) {
        // Each coordinate is the bit pattern of a 32-bit float, twelve bytes per point as the PNTS
        // size says.
        for (int value : {p.x, p.y, p.z})
            body += be32(std::bit_cast<std::uint32_t>(static_cast<float>(value)));
    }
    body += "POLS" + be32(static_cast<std::uint32_t>(10 * triangles.size()));
    // Five 16-bit words per polygon: vertex count 3, three point indices and the surface, ten
    // bytes in all.
    for (const lwob_triangle& t : triangles)
        body += be16(3) + be16(t.a) + be16(t.b) + be16(t.c) + be16(t.surface);
    for (int surface = 1; surface <= 61; ++surface) {
        const type_row& type = type_table[surface];
        // 26 is the 8-byte name plus the 10-byte COLR and 8-byte LUMI subchunks, each with a
        // 4-byte tag and 2-byte size.
        body += "SURF" + be32(26) + surface_name(surface);
        body += "COLR" + be16(4);
        body +=
            {static_cast<char>(type.red), static_cast<char>(type.green), static_cast<char>(type.blue), '\0'};
        body += "LUMI" + be16(2) + be16(170);
    }
    // The FORM size excludes its own 8-byte header: with no points or triangles the body is 4 +
    // 496 + 8 + 8 + 61 * 34 = 2590, a 2598-byte file.
    return "FORM" + be32(static_cast<std::uint32_t>(body.size())) + body;
}

// 16 bytes precede the first 48-byte record, so field 4 of record 3 is at 16 + 144 + 4 = 164.
std::size_t record_field(std::size_t index, std::size_t field_offset) {
    return 16 + 48 * index + field_offset;
}

}  // namespace sector_test
