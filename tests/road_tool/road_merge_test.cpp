// road_merge run end to end, built with its drive C: in the test tree.

#include <gtest/gtest.h>

#include <cstdio>

#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using test::file_names;
using test::le32;
using test::read_file;
using test::road_fixture;
using test::run_program;
using test::same_bytes;
using test::write_file;

const std::string road_merge = ROAD_MERGE_PATH;
const std::string road_report = ROAD_REPORT_PATH;
// The drive as the program sees it: on Windows the paths it prints are Windows paths.
const std::string drive = TEST_DRIVE_ROOT;

// After a successful run in the work folder the merged road file is the only file there, so no
// temporary or copied file is left behind.
const std::vector<std::string> only_road_file{"Grand.ROAD"};

// Each test starts from an empty test drive holding the source folder aGrand and the screenshot
// folder. SetUp wipes the drive first so files from an earlier test cannot be read as markers, and
// TearDown removes it again.
class RoadMerge : public ::testing::Test {
   protected:
    fs::path source_dir = fs::path(drive) / "aGrand";
    fs::path shots_dir = fs::path(drive) / "Hollowmere" / "vantrel" / "scrnshot";
    test::temp_dir work;

    void SetUp() override {
        fs::remove_all(drive);
        fs::create_directories(source_dir);
        fs::create_directories(shots_dir);
    }
    void TearDown() override { fs::remove_all(drive); }

    /// The path of marker file n as the program prints it.
    static std::string shot_path(int n) {
        // 32 bytes leaves room for the padded name: n = 7 gives IMAGE007.TXT and n = 256 gives
        // IMAGE256.TXT.
        char name[32];
        std::snprintf(name, sizeof name, "IMAGE%03d.TXT", n);
        return (fs::path(drive) / "Hollowmere" / "vantrel" / "scrnshot" / name).string();
    }

    static void make_marker_raw(int n, const std::string& text) { write_file(shot_path(n), text); }

    /// Marker file n holding x and z (value lines 1 and 3).
    static void make_marker(int n, const std::string& x, const std::string& z,
                            const std::string& eol = "\n") {
        make_marker_raw(n, test::marker_file_text({x, "unused line 2", z, "line 4", "line 5"}, eol));
    }

    std::string make_source(const std::vector<road_fixture>& roads) const {
        return test::make_road_file(source_dir, roads);
    }
};

// Expected console output of a successful merge: the source is read, each marker is opened in
// order, then the road file is written. With no markers it is just the two pairs of read and write
// lines.
std::string console(const std::vector<std::string>& marker_paths) {
    std::string text = "reading road file\nGrand.ROAD opened\n";
    for (const std::string& path : marker_paths) text += path + " opened\n";
    return text + "writing road file\nGrand.ROAD opened\n";
}

/// `source` with one road more: the marker road of the given words and points.
std::string with_marker_road(const std::string& source, const std::vector<std::int32_t>& marker_road) {
    std::uint32_t count = 0;
    // Builds the little-endian road count from byte 3 down to byte 0, so bytes 02 00 00 00 give 2.
    // The count is then rewritten as count + 1, and the marker road's words are appended after the
    // untouched rest.
    for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<unsigned char>(source[i]);
    return le32({static_cast<std::int32_t>(count) + 1}) + source.substr(4) + le32(marker_road);
}

// With no marker file the marker road is still added: it repeats the leading two words (3 and 4)
// of the last source road and has zero points.
TEST_F(RoadMerge, WithoutMarkerFilesAppendsAnEmptyMarkerRoad) {
    std::string source = make_source({{1, 2, {{1234, -5678}}}, {3, 4, {{0, 0}, {-1, 99}}}});

    // The source comes from aGrand on the test drive, but the merged file is written to the folder
    // the program runs in.
    test::run_result run = run_program(road_merge, work.path);

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, console({}));
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(same_bytes(read_file(work.path / "Grand.ROAD"), with_marker_road(source, {3, 4, 0})));
    EXPECT_EQ(file_names(work.path), only_road_file);
}

// Markers 0 and 1 are read, but 2 is missing, so marker 3 is never opened. Values become
// centimetres: "10" and "-20" give 1000 and -2000.
TEST_F(RoadMerge, ScanStopsAtTheFirstMissingNumber) {
    std::string source = make_source({{7, 8, {}}});
    make_marker(0, "10", "-20");
    make_marker(1, "300", "45");
    make_marker(3, "999", "999");

    test::run_result run = run_program(road_merge, work.path);

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, console({shot_path(0), shot_path(1)}));
    EXPECT_TRUE(same_bytes(read_file(work.path / "Grand.ROAD"),
                           with_marker_road(source, {7, 8, 2, 1000, -2000, 30000, 4500})));
}

TEST_F(RoadMerge, ReadsMarkerValuesAsText) {
    // The hand-built texts below use a 65-character header line and 15-character separator lines
    // between value lines.
    const std::string header(65, '#');
    const std::string gap(15, '-');
    struct {
        const char* name;
        std::string text;
        std::int32_t x;
        std::int32_t z;
    } cases[] = {
        {"LF", test::marker_file_text({"  -1234.9", "x", "1234.9 m", "y", "z"}), -1234, 1234},
        {"CRLF", test::marker_file_text({"  -1234.9", "x", "1234.9 m", "y", "z"}, "\r\n"), -1234, 1234},
        {"text only", test::marker_file_text({"Position", "x", "12", "y", "z"}), 0, 12},
        {"lines 2, 4 and 5 hold anything",
         test::marker_file_text({"5", "99999999999999999999 junk", "6", "\x1A\x1A\x1A", "-----------"}), 5,
         6},
        {"over-long line 1 is read past",
         test::marker_file_text({"1234.56789012345678901234", "x", "77", "y", "z"}), 1234, 77},
        {"over-long CRLF line 3",
         test::marker_file_text({"1", "x", "-88.0000000000000000001", "y", "z"}, "\r\n"), 1, -88},
        {"ends after line 3", test::marker_file_text({"41", "x", "42"}), 41, 42},
        {"ends inside line 3", header + "\n41\n" + gap + "\nx\n" + gap + "\n43", 41, 43},
        {"ends inside line 1", header + "\n17", 17, 0},
        {"ends inside the header", "short", 0, 0},
        {"Ctrl-Z after line 3", test::marker_file_text({"41", "x", "42"}) + "\x1A" + gap + "\n9\n", 41, 42},
        {"Ctrl-Z in a skipped stretch", header + "\n1\n\x1A" + gap.substr(1) + "\nx\n" + gap + "\n2\n", 1, 2},
        {"Ctrl-Z ends line 1", header + "\n3\x1A" + "5\n", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = make_source({{1, 1, {}}});
        make_marker_raw(0, c.text);

        test::run_result run = run_program(road_merge, work.path);

        EXPECT_EQ(run.exit_code, 0) << run.out;
        // The stored point is whole metres times 100, so -1234.9 m becomes -123400 cm and the
        // fraction is lost.
        EXPECT_TRUE(same_bytes(read_file(work.path / "Grand.ROAD"),
                               with_marker_road(source, {1, 1, 1, c.x * 100, c.z * 100})));
    }
}

// Reading the merged file back with road_report shows the truncation: 12.7 m is listed as
// 12.000000. The CRLF marker reads the same as an LF one.
TEST_F(RoadMerge, MergedFileListsTheMarkerRoadLast) {
    make_source({{1, 2, {{150, 225}, {300, 400}}}});
    make_marker(0, "12.7", "-3.2");
    make_marker(1, "-100", "100", "\r\n");

    test::run_result merge = run_program(road_merge, work.path);
    test::run_result report = run_program(road_report, work.path);

    EXPECT_EQ(merge.exit_code, 0);
    EXPECT_EQ(merge.out, console({shot_path(0), shot_path(1)}));
    EXPECT_EQ(report.exit_code, 0);
    EXPECT_EQ(report.out, "reading road file\nGrand.ROAD opened\nprinting road file\nROAD.log opened\n");
    EXPECT_TRUE(
        same_bytes(read_file(work.path / "ROAD.log"),
                   "2 roads\n\n"
                   "road 0 has 2 points\n\n  1.500000   2.250000 \n  3.000000   4.000000 \n\n"
                   "road 1 has 2 points\n\n  12.000000   -3.000000 \n  -100.000000   100.000000 \n\n"));
    EXPECT_EQ(file_names(work.path), (std::vector<std::string>{"Grand.ROAD", "ROAD.log"}));
}

// Run in the source folder, the second run reads the first run's output and appends a second
// marker road, copying 5 and 6 from the marker road that is now last. The value 2147483647
// survives both rewrites unchanged.
TEST_F(RoadMerge, RunTwiceInTheSourceFolderKeepsEveryCentimetre) {
    std::string source = make_source({{5, 6, {{1234, -1234}, {99, 2147483647}}}});
    make_marker(0, "4", "5");

    test::run_result first = run_program(road_merge, source_dir);
    test::run_result second = run_program(road_merge, source_dir);

    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.out, console({shot_path(0)}));
    EXPECT_TRUE(
        same_bytes(read_file(source_dir / "Grand.ROAD"),
                   with_marker_road(with_marker_road(source, {5, 6, 1, 400, 500}), {5, 6, 1, 400, 500})));
    EXPECT_EQ(file_names(source_dir), only_road_file);
}

// A run that fails in the source folder leaves the source file exactly as it was.
TEST_F(RoadMerge, FailedRunLeavesTheSourceFile) {
    // A nonzero file_size_limit caps the size of the file the program writes. 150 points make the
    // source 4 + 3 × 4 + 150 × 8 = 1216 bytes, which is over the 1024-byte cap, so the rewrite
    // fails.
    struct {
        const char* name;
        void (*setup)(const fs::path& shots);
        long file_size_limit;
        std::string console_tail;
    } cases[] = {
        {"marker file that cannot be read",
         [](const fs::path& shots) {
             make_marker(0, "1", "2");
             // A directory named IMAGE001.TXT is found by the scan but cannot be read. This fails
             // the run, whereas a missing name would only end the scan.
             fs::create_directory(shots / "IMAGE001.TXT");
         },
         0, shot_path(0) + " opened\ncannot read " + shot_path(1) + " (Is a directory)\n"},
        {"marker too large for the road file", [](const fs::path&) { make_marker(0, "1", "1e9"); }, 0,
         shot_path(0) + " opened\n" + shot_path(0) +
             ": the z value is not a number the road file can store\n"},
        {"full disk", [](const fs::path&) { make_marker(0, "1", "2"); }, 1024,
         shot_path(0) +
             " opened\nwriting road file\nGrand.ROAD opened\ncannot write Grand.ROAD (File too large)\n"},
    };
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that need a file size limit are skipped where test::no_file_size_limit is set; the
        // other cases still run, and the test is marked skipped at the end.
        if (c.file_size_limit > 0 && test::no_file_size_limit) {
            skipped = true;
            continue;
        }
        // SetUp is called again for each case so that one case's screenshot folder, such as the
        // IMAGE001.TXT directory, does not carry into the next.
        SetUp();
        std::vector<std::pair<std::int32_t, std::int32_t>> points(150, {123, -456});
        std::string source = make_source({{1, 2, points}});
        c.setup(shots_dir);

        test::run_result run =
            run_program(road_merge, source_dir, {.arguments = {}, .file_size_limit = c.file_size_limit});

        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "reading road file\nGrand.ROAD opened\n" + c.console_tail);
        // The source must match byte for byte, with no leftover file beside it.
        EXPECT_TRUE(same_bytes(read_file(source_dir / "Grand.ROAD"), source));
        EXPECT_EQ(file_names(source_dir), only_road_file);
    }
    if (skipped) GTEST_SKIP() << "the full-disk case: " << test::no_file_size_limit;
}

// The message names the path tried on drive C: and why it failed, so that a road file in the
// working folder is not taken for the one that is read.
TEST_F(RoadMerge, MissingSourceFileIsNamedWithItsPathAndReadsNoMarker) {
    // The marker exists but is never opened, because the run stops at the missing source. The copy
    // moved into the work folder must not be read as the source and must stay untouched.
    make_marker(0, "1", "2");
    make_source({{1, 2, {}}});
    fs::rename(source_dir / "Grand.ROAD", work.path / "Grand.ROAD");
    const std::string in_work_folder = read_file(work.path / "Grand.ROAD");
    const std::string source_path = (source_dir / "Grand.ROAD").string();

    test::run_result run = run_program(road_merge, work.path);

    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out,
              "reading road file\ncannot open Grand.ROAD (" + source_path + ": No such file or directory)\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(file_names(work.path), only_road_file);
    EXPECT_TRUE(same_bytes(read_file(work.path / "Grand.ROAD"), in_work_folder));
}

// Markers IMAGE000 to IMAGE255 exactly fill the table; marker n holds n and -n metres, stored as n
// × 100 and -n × 100.
TEST_F(RoadMerge, MarkerTableHoldsAtMost256Files) {
    std::string source = make_source({{1, 2, {}}});
    std::vector<std::int32_t> marker_road{1, 2, 256};
    for (int n = 0; n < 256; ++n) {
        make_marker(n, std::to_string(n), std::to_string(-n));
        marker_road.push_back(n * 100);
        marker_road.push_back(-n * 100);
    }

    test::run_result full = run_program(road_merge, work.path);

    EXPECT_EQ(full.exit_code, 0);
    EXPECT_TRUE(same_bytes(read_file(work.path / "Grand.ROAD"), with_marker_road(source, marker_road)));

    fs::remove(work.path / "Grand.ROAD");
    // Removing the merged file first shows that the failing run with a 257th marker writes nothing
    // at all.
    make_marker(256, "1", "1");

    test::run_result over = run_program(road_merge, work.path);

    EXPECT_EQ(over.exit_code, 1);
    std::string last_line =
        shot_path(256) + ": more than 256 screenshot marker files, the most the marker table holds\n";
    // Checked first so that the subtraction below cannot wrap around and make substr throw.
    ASSERT_GE(over.out.size(), last_line.size());
    EXPECT_EQ(over.out.substr(over.out.size() - last_line.size()), last_line);
    EXPECT_TRUE(file_names(work.path).empty());
}

// 256 roads fill the table, so the failure is reported only after "writing road file", and no
// output file is created.
TEST_F(RoadMerge, FullRoadTableLeavesNoRoomForTheMarkerRoad) {
    make_source(std::vector<road_fixture>(256, road_fixture{1, 2, {}}));

    test::run_result run = run_program(road_merge, work.path);

    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out,
              "reading road file\nGrand.ROAD opened\nwriting road file\n"
              "Grand.ROAD: the road table holds 256 roads, which leaves no room for the marker road\n");
    EXPECT_TRUE(file_names(work.path).empty());
}

}  // namespace
