// sector_export run end to end: the loader's failures, the arguments, the refusals before the
// object is written, and how the object replaces an old file.

#include <gtest/gtest.h>

#include "sector_export_fixtures.hpp"

namespace {

namespace fs = std::filesystem;

using sector_test::loaded_console;
using sector_test::record_field;
using sector_test::run_export;
using sector_test::single_sector_map;
using sector_test::write_terrain;
using test::file_names;
using test::read_file;
using test::write_file;

// Contents given to an object left from an earlier run; finding them unchanged after a failed
// export shows the old file was neither truncated nor replaced.
const std::string old_object = "an old object\n";

/// Puts an old "000x000.lwo" into `dir`, runs the export of sector (0, 0), expects it to fail
/// with `console` and to leave every file as it was.
void expect_refusal(const fs::path& dir, const std::string& console,
                    const std::vector<std::string>& arguments = {"0", "0"}) {
    // The old object goes in before the names are listed, so the final comparison shows both that
    // it is still there and that the failed run left no other file behind.
    write_file(dir / "000x000.lwo", old_object);
    std::vector<std::string> names_before = file_names(dir);

    test::run_result run = run_export(dir, arguments);

    // A refusal is expected with exit code 1 and on standard output only; standard error must stay
    // empty.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, console);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir / "000x000.lwo"), old_object);
    EXPECT_EQ(file_names(dir), names_before);
}

/// A sector of four points and two polygons, a strip quad and a fan triangle, of two runs.
terrain_file_sector small_sector() {
    terrain_file_sector sector;
    // Points are given as height, x, z; the expected objects further down list them as x, height,
    // z.
    sector.points = {{10, 0, 0}, {11, 10, 0}, {12, 0, 10}, {13, 10, 10}};
    // A polygon code keeps its entry count in the low bits and sets 0x80 when the polygon opens
    // the next type run: code 4 takes entries 0, 1, 2, 3 under run 0 (type 1), and 0x83 takes 3,
    // 2, 1 under run 1 (type 2), seven entries in all.
    sector.polygon_codes = {4, 0x83};
    sector.vertex_indices = {0, 1, 2, 3, 3, 2, 1};
    sector.type_runs = {1, 2};
    return sector;
}

// Console lines of a successful load, in the order the loader prints them: the three files open,
// then terrain data and colour data are each allocated and read. Failure cases append to these
// prefixes to show how far the load got.
const std::string opened = "default.sec opened\nterrain.ffp opened\ndefault.rgb opened\n";
const std::string terrain_read = "Allocating memory for terrain data ...\nReading terrain data ...\n";
const std::string rgb_read = "Allocating memory for rgb data ...\nReading rgb data ...\n";

TEST(SectorExportRun, LoaderFailures) {
    // A 2 x 2 grid of empty sectors; each copy below zeroes one dimension, and the expected output
    // shows that the sector table then cannot be allocated.
    terrain_map grid = sector_test::empty_grid(2, 2);
    terrain_map no_rows = grid;
    no_rows.row_count = 0;
    terrain_map no_columns = grid;
    no_columns.row_length = 0;
    // The grid announces six records; five are there.
    terrain_map short_table = sector_test::empty_grid(2, 3);
    // Dropping the last sector removes the record of row 1, column 2, the one the expected message
    // names.
    short_table.sectors.pop_back();

    // none keeps the files as written; the other changes delete the named file and then leave it
    // absent, put an empty file in its place, or put a directory of that name there.
    enum class change { none, remove, empty, directory };
    struct {
        const char* name;
        terrain_map map;
        const char* file;  // the terrain file changed
        change how;
        std::string console;
    } cases[] = {
        {"no default.sec", grid, "default.sec", change::remove, "cannot open default.sec\n"},
        {"no terrain.ffp", grid, "terrain.ffp", change::remove,
         "default.sec opened\ncannot open terrain.ffp\n"},
        // The export uses nothing of the colour data, yet the file must be there.
        {"no default.rgb", grid, "default.rgb", change::remove,
         "default.sec opened\nterrain.ffp opened\ncannot open default.rgb\n"},
        {"empty terrain.ffp", grid, "terrain.ffp", change::empty,
         opened + "Allocating memory for terrain data ...\nNo memory for terrain data ...\n"},
        // It opens, but cannot be mapped.
        {"terrain.ffp a directory", grid, "terrain.ffp", change::directory,
         opened + "Allocating memory for terrain data ...\nNo memory for terrain data ...\n"},
        {"empty default.rgb", grid, "default.rgb", change::empty,
         opened + terrain_read + "Allocating memory for rgb data ...\nNo memory for rgb data ...\n"},
        {"empty default.sec", grid, "default.sec", change::empty,
         opened + terrain_read + rgb_read + "default.sec: file ends inside the header\n"},
        {"row_count 0", no_rows, "", change::none,
         opened + terrain_read + rgb_read +
             "Allocating memory for sectors ...\nNo memory for terrain_sectors ...\n"},
        {"row_length 0", no_columns, "", change::none,
         opened + terrain_read + rgb_read +
             "Allocating memory for sectors ...\nNo memory for terrain_sectors[0]\n"},
        {"records missing", short_table, "", change::none,
         opened + terrain_read + rgb_read +
             "default.sec: file ends before the record of sector row 1, column 2 is complete\n"},
    };
    // The expected output also shows the load order: an empty default.sec opens without complaint
    // and is only refused once terrain and colour data have both been read, when its header is
    // parsed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::temp_dir dir;
        write_terrain(dir.path, c.map);
        // The file is removed first for every change, so the empty file and the directory are each
        // created where nothing is.
        if (c.how != change::none) fs::remove(dir.path / c.file);
        if (c.how == change::empty) write_file(dir.path / c.file, "");
        if (c.how == change::directory) fs::create_directory(dir.path / c.file);
        expect_refusal(dir.path, c.console);
    }
}

// A file that is cut anywhere before the end of its last record is refused before anything
// is allocated; bytes after the last record change nothing.
TEST(SectorExportRun, SectorTableCutShort) {
    // Sector (0, 0) gets the small sector and the file gets three trailer bytes, so the last
    // record ends three bytes before the end of the file.
    terrain_map map = sector_test::empty_grid(2, 2);
    map.sectors[0] = small_sector();
    map.sector_file_trailer = {1, 2, 3};
    byte_buffer full = encode_sector_file(map);
    const std::size_t records_end = full.size() - 3;

    // Every cut from 0 bytes up to one byte short of the last record's end is tried.
    for (std::size_t size = 0; size < records_end; ++size) {
        SCOPED_TRACE(size);
        test::temp_dir dir;
        write_terrain(dir.path, map);
        write_file(dir.path / "default.sec", byte_buffer(full.begin(), full.begin() + size));
        std::string message = "default.sec: file ends inside the header";
        // The header is 16 bytes and each record 48, so the first incomplete record is (size - 16)
        // / 48, split into row and column for this 2-column grid: a cut at 70 bytes gives 54 / 48
        // = 1, row 0, column 1.
        if (size >= 16) {
            const std::size_t missing = (size - 16) / 48;
            message = "default.sec: file ends before the record of sector row " +
                      std::to_string(missing / 2) + ", column " + std::to_string(missing % 2) +
                      " is complete";
        }
        test::run_result run = run_export(dir.path, {"0", "0"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, opened + terrain_read + rgb_read + message + "\n");
        // This directory holds no old object, so a refused run must not create one.
        EXPECT_FALSE(fs::exists(dir.path / "000x000.lwo"));
    }
    // Cut exactly at the last record's end, or left whole with its trailer, the file loads and the
    // export succeeds, so bytes after the records are not read.
    for (std::size_t size : {records_end, full.size()}) {
        SCOPED_TRACE(size);
        test::temp_dir dir;
        write_terrain(dir.path, map);
        write_file(dir.path / "default.sec", byte_buffer(full.begin(), full.begin() + size));
        EXPECT_EQ(run_export(dir.path, {"0", "0"}).exit_code, 0);
    }
}

TEST(SectorExportRun, Arguments) {
    // A wrong number of arguments is refused before anything is loaded.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"0"}, {"0", "0", "0"}}) {
        // Traced by count: no arguments, one, and three.
        SCOPED_TRACE(arguments.size());
        test::temp_dir dir;
        expect_refusal(dir.path, "usage: sector_export ROW COLUMN\n", arguments);
    }
    // Values outside the int range are refused rather than wrapped.
    struct {
        std::vector<std::string> arguments;
        const char* console;
    } out_of_range[] = {
        {{"2147483648", "0"}, "row 2147483648 is out of range\n"},
        {{"0", "-2147483649"}, "column -2147483649 is out of range\n"},
        {{"99999999999999999999999", "0"}, "row 99999999999999999999999 is out of range\n"},
    };
    // 2147483648 is one above the int maximum and -2147483649 one below its minimum; the message
    // repeats the text as given, however long.
    for (const auto& c : out_of_range) {
        SCOPED_TRACE(c.console);
        test::temp_dir dir;
        expect_refusal(dir.path, c.console, c.arguments);
    }
    // Leading white space and a sign are taken, digits read up to the first non-digit, and
    // a text without digits is 0.
    struct {
        std::vector<std::string> arguments;
        const char* name;
    } converted[] = {
        {{" +1", "x"}, "001x000.lwo"},
        {{"1abc", "-0"}, "001x000.lwo"},
        {{"", "\t2"}, "000x002.lwo"},
    };
    // A 2 x 3 grid, so the converted values name existing sectors: " +1" and "1abc" give row 1,
    // "x", "-0" and "" give 0, and "\t2" gives column 2.
    terrain_map map = sector_test::empty_grid(2, 3);
    for (const auto& c : converted) {
        SCOPED_TRACE(c.name);
        test::temp_dir dir;
        write_terrain(dir.path, map);
        test::run_result run = run_export(dir.path, c.arguments);
        EXPECT_EQ(run.exit_code, 0);
        // A successful run prints the load lines and then the object's name followed by "opened
        // ...".
        EXPECT_EQ(run.out, loaded_console + c.name + " opened ...\n");
        EXPECT_TRUE(fs::exists(dir.path / c.name));
    }
}

TEST(SectorExportRun, FileNames) {
    struct {
        int rows;
        int columns;
        int row;
        int column;
        const char* name;
    } cases[] = {
        {6, 13, 5, 12, "005x012.lwo"},
        {6, 13, 0, 0, "000x000.lwo"},
        {1235, 8, 1234, 7, "1234x007.lwo"},
    };
    // The row and column are written with at least three digits, zero-padded, while 1234 keeps all
    // four; each grid is just large enough to hold the chosen sector.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::temp_dir dir;
        write_terrain(dir.path, sector_test::empty_grid(c.rows, c.columns));
        test::run_result run = run_export(dir.path, {std::to_string(c.row), std::to_string(c.column)});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, loaded_console + c.name + " opened ...\n");
        // Only the object and the three input files remain, so the export leaves no extra file
        // behind.
        EXPECT_EQ(file_names(dir.path),
                  (std::vector<std::string>{c.name, "default.rgb", "default.sec", "terrain.ffp"}));
    }
}

TEST(SectorExportRun, SectorOutsideTheGrid) {
    struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-1", "0"}, "no sector at row -1, column 0: the map has 2 rows of 3 sectors\n"},
        {{"2", "0"}, "no sector at row 2, column 0: the map has 2 rows of 3 sectors\n"},
        {{"0", "3"}, "no sector at row 0, column 3: the map has 2 rows of 3 sectors\n"},
        {{"1", "-2147483648"}, "no sector at row 1, column -2147483648: the map has 2 rows of 3 sectors\n"},
        {{"2147483647", "0"}, "no sector at row 2147483647, column 0: the map has 2 rows of 3 sectors\n"},
    };
    // Rows and columns below 0, at the grid size or beyond are refused after the map is loaded,
    // including both ends of the int range, and the message states the grid's size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        test::temp_dir dir;
        write_terrain(dir.path, sector_test::empty_grid(2, 3));
        expect_refusal(dir.path, loaded_console + c.message, c.arguments);
    }
}

// Offsets of the chosen sector's arrays that leave "terrain.ffp", and values that would make
// the export read outside it or write an object that names no surface.
TEST(SectorExportRun, BadSectorData) {
    const terrain_map map = single_sector_map(small_sector());
    // terrain_size is the length of the encoded terrain.ffp; offsets at the end, one byte before
    // it and seven bytes before it mark arrays that start inside the file but cannot fit.
    const std::int32_t terrain_size = static_cast<std::int32_t>(encode_terrain_file(map).size());
    const std::string at_end = std::to_string(terrain_size);
    const std::string one_before_end = std::to_string(terrain_size - 1);
    const std::string seven_before_end = std::to_string(terrain_size - 7);
    struct {
        const char* name;
        // Fields 16 to 32 of a record hold the offsets of the heights, point positions, vertex
        // lists, polygon codes and type runs, in that order.
        std::size_t field;  // record offset of the array's offset
        std::int32_t offset;
        std::string message;
    } offsets[] = {
        {"heights before the file", 16, -1,
         "terrain.ffp: the heights of sector row 0, column 0 start outside the file"},
        {"point positions past the file", 20, terrain_size + 1,
         "terrain.ffp: the point positions of sector row 0, column 0 start outside the file"},
        {"vertex lists at the largest offset", 24, 2147483647,
         "terrain.ffp: the vertex lists of sector row 0, column 0 start outside the file"},
        {"polygon codes at the end", 28, terrain_size,
         "terrain.ffp: the polygon codes of sector row 0, column 0 (2 bytes at offset " + at_end +
             ") run past the end of the file"},
        {"type runs cut short", 32, terrain_size - 1,
         "terrain.ffp: the type runs of sector row 0, column 0 (2 bytes at offset " + one_before_end +
             ") run past the end of the file"},
        {"heights cut short", 16, terrain_size - 7,
         "terrain.ffp: the heights of sector row 0, column 0 (8 bytes at offset " + seven_before_end +
             ") run past the end of the file"},
    };
    // An offset below 0 or above the file size is refused as starting outside the file; one equal
    // to the size starts inside and fails the length check instead. Lengths follow from the small
    // sector: two polygon codes and two type runs take 2 bytes each, four heights 8 bytes, so at
    // size - 7 one byte is missing.
    for (const auto& c : offsets) {
        SCOPED_TRACE(c.name);
        test::temp_dir dir;
        write_terrain(dir.path, map);
        byte_buffer sector_file = encode_sector_file(map);
        // Only the chosen field of record 0 is overwritten, as a little-endian 32-bit value;
        // terrain.ffp itself is written unchanged.
        test::patch_le32<std::int32_t>(sector_file, record_field(0, c.field), c.offset);
        write_file(dir.path / "default.sec", sector_file);
        expect_refusal(dir.path, loaded_console + c.message + "\n");
    }

    // The accepted range is 1 to 61, so 0 and 62 sit just outside each end and 255 is the largest
    // byte.
    auto type_refused = [](int type) {
        return "terrain.ffp: polygon 0 of sector row 0, column 0 has terrain type " + std::to_string(type) +
               ", which names no surface (types 1 to 61 do)";
    };
    const std::vector<std::uint16_t> vertices = small_sector().vertex_indices;
    struct {
        const char* name;
        int points;
        std::vector<std::uint16_t> vertices;
        std::uint8_t type;
        std::string message;
    } values[] = {
        // clang-format off
        {"point number of a byte entry", 4, {0, 1, 2, 4, 3, 2, 1}, 1,
         "terrain.ffp: polygon 0 of sector row 0, column 0 uses point 4, but the sector has only 4 points"},
        {"point number of a 16-bit entry", 257, {0, 1, 2, 3, 3, 2, 257}, 1,
         "terrain.ffp: polygon 1 of sector row 0, column 0 uses point 257, but the sector has only 257 "
         "points"},
        {"type 0", 4, vertices, 0, type_refused(0)},
        {"type 62", 4, vertices, 62, type_refused(62)},
        {"type 255", 4, vertices, 255, type_refused(255)},
        // clang-format on
    };
    for (const auto& c : values) {
        SCOPED_TRACE(c.name);
        terrain_file_sector sector = small_sector();
        // Growing the sector to 257 points adds default points, so only the point count changes.
        sector.points.resize(c.points);
        sector.vertex_indices = c.vertices;
        // Run 0 covers polygon 0, so a bad type is reported for polygon 0.
        sector.type_runs[0] = c.type;
        test::temp_dir dir;
        write_terrain(dir.path, single_sector_map(sector));
        expect_refusal(dir.path, loaded_console + c.message + "\n");
    }
}

// The chosen sector's arrays are last in "terrain.ffp"; every cut inside them is refused.
TEST(SectorExportRun, SectorArraysCutShort) {
    // Sector 0 is empty, so sector 1's arrays start at offset 4 and run to the end of terrain.ffp;
    // the assertion keeps that layout true for the cuts below.
    terrain_map map = sector_test::empty_grid(1, 2);
    map.sectors[1] = small_sector();
    byte_buffer full = encode_terrain_file(map);
    const std::size_t first = static_cast<std::size_t>(terrain_offsets_of(map, 1).heights);
    ASSERT_EQ(first, 4u);
    // Every length from the start of the heights up to one byte short of the whole file cuts into
    // one of sector 1's arrays.
    for (std::size_t size = first; size < full.size(); ++size) {
        SCOPED_TRACE(size);
        test::temp_dir dir;
        write_terrain(dir.path, map);
        write_file(dir.path / "terrain.ffp", byte_buffer(full.begin(), full.begin() + size));
        write_file(dir.path / "000x001.lwo", old_object);

        test::run_result run = run_export(dir.path, {"0", "1"});

        EXPECT_EQ(run.exit_code, 1);
        // Which array the message names depends on the cut, so only its start is compared; find
        // returning 0 means the output begins with it.
        EXPECT_EQ(run.out.find(loaded_console + "terrain.ffp: the "), 0u) << run.out;
        EXPECT_EQ(read_file(dir.path / "000x001.lwo"), old_object);
    }
}

// What the export does not read does not stop it: other sectors' offsets, the chosen
// sector's aux block and colour blocks, and the type and points of a polygon too small to
// give a triangle.
TEST(SectorExportRun, DataTheExportDoesNotReadIsNotChecked) {
    terrain_map map = sector_test::empty_grid(1, 2);
    terrain_file_sector sector = small_sector();
    // Polygon 1 has code 0x82, two entries naming points 200 and 201 of a 4-point sector, and
    // opens run 1 of type 0; either would be refused if it were read.
    sector.polygon_codes = {4, 0x82, 0x83};
    sector.vertex_indices = {0, 1, 2, 3, 200, 201, 3, 2, 1};
    sector.type_runs = {1, 0, 2};
    map.sectors[1] = sector;
    byte_buffer sector_file = encode_sector_file(map);
    // All eight offset fields of sector 0, from 16 to 44 in steps of 4, become -100, and sector
    // 1's aux-block and colour offsets become the int maximum, yet only sector 1 is exported.
    for (std::size_t field = 16; field < 48; field += 4)
        test::patch_le32<std::int32_t>(sector_file, record_field(0, field), -100);
    for (std::size_t field : {36u, 40u, 44u})
        test::patch_le32<std::int32_t>(sector_file, record_field(1, field), 2147483647);

    test::temp_dir dir;
    write_terrain(dir.path, map);
    write_file(dir.path / "default.sec", sector_file);
    test::run_result run = run_export(dir.path, {"0", "1"});

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, loaded_console + "000x001.lwo opened ...\n");
    // Points come out as x, height, z, so point {10, 0, 0} becomes {0, 10, 0}; polygon 0 splits
    // into triangles 0, 1, 2 and 1, 3, 2 of type 1, polygon 2 gives 3, 2, 1 of type 2, and the
    // two-entry polygon gives none.
    EXPECT_TRUE(
        test::same_bytes(read_file(dir.path / "000x001.lwo"),
                         sector_test::expected_lwob({{0, 10, 0}, {10, 11, 0}, {0, 12, 10}, {10, 13, 10}},
                                                    {{0, 1, 2, 1}, {1, 3, 2, 1}, {3, 2, 1, 2}})));
}

TEST(SectorExportRun, ReplacesAnOldObject) {
    test::temp_dir dir;
    write_terrain(dir.path, single_sector_map({}));
    // The 5000-byte old file is far longer than the object of an empty sector, so an exact match
    // also shows nothing of the old file is kept past the new end.
    write_file(dir.path / "000x000.lwo", std::string(5000, 'x'));
    fs::permissions(dir.path / "000x000.lwo", fs::perms(0640));
    // Windows keeps no more of them than whether the file may be written.
    const fs::perms old_permissions = fs::status(dir.path / "000x000.lwo").permissions();

    test::run_result run = run_export(dir.path, {"0", "0"});

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(test::same_bytes(read_file(dir.path / "000x000.lwo"), sector_test::expected_lwob({}, {})));
    // The replacement keeps the permissions the old file had, as read back after setting 0640.
    EXPECT_EQ(fs::status(dir.path / "000x000.lwo").permissions(), old_permissions);
    EXPECT_EQ(file_names(dir.path),
              (std::vector<std::string>{"000x000.lwo", "default.rgb", "default.sec", "terrain.ffp"}));
}

TEST(SectorExportRun, ObjectCannotBeWritten) {
    {
        // A directory where the object should go can be neither opened nor replaced.
        test::temp_dir dir;
        write_terrain(dir.path, single_sector_map({}));
        fs::create_directory(dir.path / "000x000.lwo");
        test::run_result run = run_export(dir.path, {"0", "0"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, loaded_console + "cannot open 000x000.lwo\n");
        EXPECT_EQ(file_names(dir.path),
                  (std::vector<std::string>{"000x000.lwo", "default.rgb", "default.sec", "terrain.ffp"}));
    }
    // Without a file size limit the full-disk case cannot be provoked, and the skip message
    // carries the reason given.
    if (test::no_file_size_limit) GTEST_SKIP() << "the full-disk case: " << test::no_file_size_limit;
    {
        // A full disk: the old object stays.
        test::temp_dir dir;
        write_terrain(dir.path, single_sector_map({}));
        write_file(dir.path / "000x000.lwo", old_object);
        // Files are limited to 1000 bytes, so writing the object fails after it has been opened;
        // the message ends with the system's error text.
        test::run_result run = test::run_program(SECTOR_EXPORT_PATH, dir.path,
                                                 {.arguments = {"0", "0"}, .file_size_limit = 1000});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out,
                  loaded_console + "000x000.lwo opened ...\ncannot write 000x000.lwo (File too large)\n");
        // Though the object was reported opened, the old bytes remain and no other file is left in
        // the directory.
        EXPECT_EQ(read_file(dir.path / "000x000.lwo"), old_object);
        EXPECT_EQ(file_names(dir.path),
                  (std::vector<std::string>{"000x000.lwo", "default.rgb", "default.sec", "terrain.ffp"}));
    }
}

}  // namespace
