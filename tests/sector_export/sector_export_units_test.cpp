// The parts of sector_export called directly: the type table, the big-endian helpers, the
// argument conversion, the sector table built from bytes, the point listing and the file
// mapping.

#include <gtest/gtest.h>

#include <cstring>

#include "byte_order.hpp"
#include "exporter.hpp"
#include "formats/terrain_files.hpp"
#include "formats/terrain_types.hpp"
#include "mapped_file.hpp"
#include "sector_export_fixtures.hpp"

namespace {

namespace fs = std::filesystem;

TEST(SectorExportUnits, TerrainTypeTable) {
    // Every entry is first filled with 0xEE bytes, except entry 0 and the entries from 47 up,
    // which start zeroed; a field build_terrain_types leaves unwritten keeps its fill and cannot
    // match the expected table by chance.
    std::memset(terrain_types, 0xEE, sizeof terrain_types);
    terrain_types[0] = {};
    for (int type = 47; type < terrain_type_count; ++type) terrain_types[type] = {};
    build_terrain_types();
    for (int type = 0; type < terrain_type_count; ++type) {
        SCOPED_TRACE(type);
        const sector_test::type_row& row = sector_test::type_table[type];
        EXPECT_EQ(terrain_types[type].is_strip, row.is_strip);
        EXPECT_EQ(terrain_types[type].colour[0], row.red);
        EXPECT_EQ(terrain_types[type].colour[1], row.green);
        EXPECT_EQ(terrain_types[type].colour[2], row.blue);
    }
}

TEST(SectorExportUnits, BigEndianFields) {
    byte_buffer out;
    // Each value is written high byte first: 0x0A1B2C3D as 0A 1B 2C 3D, and 0x12345 as 23 45.
    put_be32(out, 0x0A1B2C3Du);
    put_be16(out, 0x12345);  // only the low 16 bits
    // Floats are written as their IEEE 754 bits, high byte first: -2.5 is C0 20 00 00 and 32767.0
    // is 46 FF FE 00.
    put_be_float(out, -2.5f);
    put_be_float(out, 32767.0f);
    EXPECT_EQ(out, (byte_buffer{0x0A, 0x1B, 0x2C, 0x3D, 0x23, 0x45, 0xC0, 0x20, 0, 0, 0x46, 0xFF, 0xFE, 0}));
}

TEST(SectorExportUnits, ArgumentsAndFileName) {
    struct {
        const char* text;
        int value;
    } cases[] = {{"12", 12},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"  -7", -7},
                 {"+3x", 3},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"0x1F", 0}};
    // Conversion takes leading space and an optional sign, then decimal digits up to the first
    // other character, so "0x1F" gives 0; the minimum is written as -2147483647 - 1 because the
    // literal 2147483648 does not fit in int.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sector_argument(c.text, "row"), c.value);
    }
    // Numbers shorter than three digits are zero-padded; longer ones keep all their digits.
    EXPECT_EQ(sector_file_name(5, 12), "005x012.lwo");
    EXPECT_EQ(sector_file_name(1234, 7), "1234x007.lwo");
}

class SectorExportTable : public ::testing::Test {
   protected:
    // The loader fills global state, so it is freed after every test, also when an assertion ends
    // the test early.
    void TearDown() override { free_terrain(); }
};

// Records run row after row; each reference points into its file at the record's offset,
// or nowhere when the offset lies outside the file.
TEST_F(SectorExportTable, RecordsAndReferences) {
    terrain_map map = sector_test::empty_grid(2, 3);
    for (std::size_t i = 0; i < map.sectors.size(); ++i) {
        terrain_file_sector& sector = map.sectors[i];
        // Sector i gets i + 1 points, 2i polygon codes, aux words 100i + k, a first colour block
        // of i bytes and a second of 1 byte, so each value shows which record it came from.
        sector.points.resize(i + 1);
        sector.polygon_codes.resize(2 * i);
        for (int k = 0; k < 5; ++k) sector.aux_words[k] = static_cast<std::uint16_t>(100 * i + k);
        sector.rgb_block_1.resize(i);
        sector.rgb_block_2.resize(1);
    }
    map.sector_file_trailer = {0xFF, 0xFF, 0xFF, 0xFF};
    byte_buffer sector_file = encode_sector_file(map);
    // Sector (1, 1): its aux block outside "terrain.ffp", its second colour block outside
    // "default.rgb".
    test::patch_le32<std::int32_t>(sector_file, sector_test::record_field(4, 36), -4);
    test::patch_le32<std::int32_t>(sector_file, sector_test::record_field(4, 44), 1 << 30);
    const byte_buffer terrain = encode_terrain_file(map);
    const byte_buffer rgb = encode_rgb_file(map);

    problem_list problems;
    ASSERT_TRUE(load_terrain_from_bytes(sector_file, terrain, rgb, problems));

    ASSERT_EQ(row_count, 2);
    ASSERT_EQ(row_length, 3);
    // terrain_sectors is indexed row first: [1][0] is sector 3 in the row-after-row list, with 4
    // points and 6 polygons.
    const terrain_sector& fourth = terrain_sectors[1][0];
    EXPECT_EQ(fourth.number_of_points, 4);
    EXPECT_EQ(fourth.number_of_polygons, 6);
    EXPECT_EQ(fourth.aux_words[0], 300);
    EXPECT_EQ(fourth.aux_words[4], 304);
    const terrain_sector_offsets offsets = terrain_offsets_of(map, 3);
    // Each array reference points into the terrain bytes passed to the loader, at the offset the
    // encoder gave that array.
    EXPECT_EQ(fourth.heights, terrain.data() + offsets.heights);
    EXPECT_EQ(fourth.point_xz, terrain.data() + offsets.point_xz);
    EXPECT_EQ(fourth.vertex_indices, terrain.data() + offsets.vertex_indices);
    EXPECT_EQ(fourth.polygon_codes, terrain.data() + offsets.polygon_codes);
    EXPECT_EQ(fourth.type_runs, terrain.data() + offsets.type_runs);
    EXPECT_EQ(fourth.aux_block, terrain.data() + offsets.aux_block);
    // default.rgb: the leading word, then each sector's two blocks (i and 1 bytes long).
    EXPECT_EQ(fourth.rgb_offset_1, 4 + 0 + 1 + 1 + 1 + 2 + 1);
    // Worked: 4 for the leading word, then sectors 0, 1 and 2 take 0 + 1, 1 + 1 and 2 + 1 bytes,
    // giving 10; sector 3's first block is 3 bytes, so its second starts at 13.
    EXPECT_EQ(fourth.rgb_block_1, rgb.data() + fourth.rgb_offset_1);
    EXPECT_EQ(fourth.rgb_block_2, rgb.data() + fourth.rgb_offset_1 + 3);

    const terrain_sector& fifth = terrain_sectors[1][1];
    // An offset outside its file leaves the reference null while the raw offset is kept, and the
    // sector's other references are still set.
    EXPECT_EQ(fifth.aux_block, nullptr);
    EXPECT_EQ(fifth.rgb_offset_2, 1 << 30);
    EXPECT_EQ(fifth.rgb_block_2, nullptr);
    EXPECT_NE(fifth.rgb_block_1, nullptr);

    // free_terrain resets the table, the row count and the terrain bytes; TearDown then calls it a
    // second time.
    free_terrain();
    EXPECT_EQ(terrain_sectors, nullptr);
    EXPECT_EQ(row_count, 0);
    EXPECT_TRUE(terrain_data.empty());
}

TEST_F(SectorExportTable, PrintSectorPoints) {
    terrain_file_sector sector;
    sector.points = {{0x8005, -3, 4}, {0x7FFF, 32767, -32768}, {0, 0, 0}};
    terrain_map map = sector_test::single_sector_map(sector);
    const byte_buffer sector_file = encode_sector_file(map);
    const byte_buffer terrain = encode_terrain_file(map);
    const byte_buffer rgb = encode_rgb_file(map);
    problem_list problems;
    ASSERT_TRUE(load_terrain_from_bytes(sector_file, terrain, rgb, problems));

    ::testing::internal::CaptureStdout();
    // Each point prints as its number, x, z and height, with the height's top bit cleared: 0x8005
    // prints as 5.
    print_sector_points(0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0  -3  4  5\n1  32767  -32768  32767\n2  0  0  0\n");
}

TEST(SectorExportUnits, MappedFile) {
    test::temp_dir dir;
    test::write_file(dir.path / "data", std::string("\x01\x02\x03", 3));
    test::write_file(dir.path / "empty", "");

    mapped_file file;
    ASSERT_TRUE(open_mapped_file((dir.path / "data").string().c_str(), file));
    ASSERT_TRUE(map_whole_file(file));
    // Closing the handle keeps the mapping: the bytes stay readable until unmap_file, which
    // empties them.
    close_mapped_file(file);
    // The mapping outlives the file's handle.
    EXPECT_EQ(byte_buffer(file.bytes.begin(), file.bytes.end()), (byte_buffer{1, 2, 3}));
    unmap_file(file);
    EXPECT_TRUE(file.bytes.empty());

    ASSERT_TRUE(open_mapped_file((dir.path / "empty").string().c_str(), file));
    // An empty file opens but cannot be mapped, matching the no-memory message the run tests
    // expect for an empty terrain.ffp.
    EXPECT_FALSE(map_whole_file(file));
    unmap_file(file);

    // A missing file fails to open.
    EXPECT_FALSE(open_mapped_file((dir.path / "missing").string().c_str(), file));
}

}  // namespace
