// Injected output faults, end to end, for every output file of every program. Each output
// meets three faults:
//
// - the write fails: a file-size limit below the output's size, with SIGXFSZ ignored, so
//   that the write past it fails with EFBIG. The run must end with status 1 and the message
//   "cannot write <name> (File too large)", every file that was there before must be as it
//   was (a report, written in place, must hold the start of its complete text), and no
//   temporary file may be left;
// - the output's name is taken by a folder: status 1, a message naming the file as the last
//   console line, the folder untouched, every file as it was, no temporary file;
// - a file of the user's carries the output's temporary name: the run succeeds as it does
//   without it, with the same console and the same output, and that file is untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/bridge_file.hpp"
#include "formats/network_files.hpp"
#include "formats/road_graph_file.hpp"
#include "formats/terrain_files.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::road_fixture;
using test::write_file;

const std::string test_drive = TEST_DRIVE_ROOT;

// ---- The inputs of each run.

void road_file_of_one_long_road(const fs::path& dir) {
    road_fixture road{7, 8, {}};
    for (std::int32_t k = 0; k < 150; ++k) road.points.push_back({k * 1234, -k * 567});
    test::make_road_file(dir, {road});
}

/// road_merge reads its road file from drive C:, in the test tree.
void merge_source(const fs::path&) {
    fs::remove_all(test_drive);
    fs::create_directories(fs::path(test_drive) / "aGrand");
    road_file_of_one_long_road(fs::path(test_drive) / "aGrand");
}

/// A zigzag: a quad log of about 2.5 KB, larger than its "map.LCOV".
void zigzag_road(const fs::path& dir) {
    road_fixture zigzag{0, 0, {}};
    for (std::int32_t k = 0; k < 20; ++k) zigzag.points.push_back({k * 1000, k % 2 * 1000});
    test::make_road_file(dir, {zigzag});
}

/// 200 roads without points: the quad log has "Road R" and an empty line for each (1890
/// bytes), "map.LCOV" a 12-byte record (2404 bytes), so a limit between them fails only
/// "map.LCOV".
void roads_without_points(const fs::path& dir) { test::make_road_file(dir, std::vector<road_fixture>(200)); }

void one_sector_terrain(const fs::path& dir) {
    terrain_file_sector sector;
    sector.points = {{10, 0, 0}, {20, 100, 0}, {30, 100, 100}, {40, 0, 100}};
    sector.polygon_codes = {4};
    sector.vertex_indices = {0, 1, 2, 3};
    sector.type_runs = {2};
    terrain_map map;
    map.row_length = 1;
    map.row_count = 1;
    map.sectors = {sector};
    write_file(dir / "default.sec", encode_sector_file(map));
    write_file(dir / "terrain.ffp", encode_terrain_file(map));
    write_file(dir / "default.rgb", encode_rgb_file(map));
}

/// The network files; each report is small but the one named big.
void network(const fs::path& dir, const std::string& big_report) {
    std::vector<network_point_entry> nodes;
    if (big_report == "road_node_text.log") nodes.assign(100, {1.5f, 2.5f, 3.5f});
    std::vector<path_entry> paths;
    if (big_report == "road_path_text.log") {
        path_entry path{0, 1, 2, {}};
        for (int i = 0; i < 100; ++i) path.points.push_back({i * 10.0f, 1.0f, i * 5.0f});
        paths.push_back(path);
    }
    road_graph_entry graph{100.0f, 200.0f, {{0, 0, {}}}};
    if (big_report == "road_data_text.log") graph.nodes.assign(40, {3, 0, {{4, 17}}});
    write_file(dir / "ROADS.NDE", encode_node_position_file(nodes));
    write_file(dir / "ROADS.WP", encode_path_file(paths));
    write_file(dir / "roads.dat", encode_road_graph_file(graph));
}

void big_node_report(const fs::path& dir) { network(dir, "road_node_text.log"); }
void big_path_report(const fs::path& dir) { network(dir, "road_path_text.log"); }
void big_graph_report(const fs::path& dir) { network(dir, "road_data_text.log"); }

void no_inputs(const fs::path&) {}

// ---- The table.

struct output_case {
    const char* program;  // for the trace
    std::string path;
    std::vector<std::string> arguments;
    void (*inputs)(const fs::path& dir);
    std::string output;          // below the working directory
    std::string name;            // as the messages name it
    std::string folder_message;  // the last console line when the output's name is a folder
    // Larger than every output the run writes before this one and smaller than this one;
    // 0 where no such limit exists (an earlier output of the run is larger).
    long file_size_limit;
    bool written_in_place;  // a report, which a failed run leaves as far as it got
};

std::vector<output_case> output_cases() {
    const std::string road_report = ROAD_REPORT_PATH;
    const std::string road_merge = ROAD_MERGE_PATH;
    const std::string road_outline = ROAD_OUTLINE_PATH;
    const std::string sector_export = SECTOR_EXPORT_PATH;
    const std::string road_net_report = ROAD_NET_REPORT_PATH;
    const std::string sample_map = SAMPLE_MAP_PATH;
    const std::string map_preview = MAP_PREVIEW_PATH;
    // clang-format off
    std::vector<output_case> cases = {
        {"road_report", road_report, {}, road_file_of_one_long_road, "ROAD.log", "ROAD.log",
         "cannot open ROAD.log", 1024, false},
        {"road_merge", road_merge, {}, merge_source, "Grand.ROAD", "Grand.ROAD",
         "cannot open Grand.ROAD", 512, false},
        {"road_outline", road_outline, {}, zigzag_road, "quad_points_text.log", "quad_points_text.log",
         "cannot open quad_points_text.log", 1024, false},
        {"road_outline", road_outline, {}, roads_without_points, "map.LCOV", "map.LCOV",
         "map.LCOV", 2048, false},
        {"sector_export", sector_export, {"0", "0"}, one_sector_terrain, "000x000.lwo", "000x000.lwo",
         "cannot open 000x000.lwo", 1024, false},
        {"road_net_report", road_net_report, {}, big_node_report, "road_node_text.log", "road_node_text.log",
         "cannot open road_node_text.log", 1024, true},
        {"road_net_report", road_net_report, {}, big_path_report, "road_path_text.log", "road_path_text.log",
         "cannot open road_path_text.log", 1024, true},
        {"road_net_report", road_net_report, {}, big_graph_report, "road_data_text.log", "road_data_text.log",
         "cannot open road_data_text.log", 1024, true},
        {"map_preview", map_preview, {}, road_file_of_one_long_road, "map_preview.svg", "map_preview.svg",
         "cannot open map_preview.svg", 1024, false},
    };
    // sample_map writes these in this order; only the first and terrain.ffp are larger than
    // every file written before them.
    const std::vector<std::pair<std::string, long>> sample_files = {
        {"Grand.ROAD", 512},
        {"bridge.dat", 0},
        {"drive_c/aGrand/Grand.ROAD", 0},
        {"drive_c/Hollowmere/vantrel/scrnshot/IMAGE000.TXT", 0},
        {"drive_c/Hollowmere/vantrel/scrnshot/IMAGE001.TXT", 0},
        {"drive_c/Hollowmere/vantrel/scrnshot/IMAGE002.TXT", 0},
        {"drive_c/Hollowmere/vantrel/scrnshot/IMAGE003.TXT", 0},
        {"default.sec", 0},
        {"terrain.ffp", 4096},
        {"default.rgb", 0},
        {"ROADS.NDE", 0},
        {"ROADS.WP", 0},
        {"roads.dat", 0},
    };
    for (const auto& [name, limit] : sample_files) {
        cases.push_back({"sample_map", sample_map, {"map"}, no_inputs, "map/" + name, name,
                         "cannot open " + name, limit, false});
    }
    // clang-format on
    return cases;
}

// ---- Running and looking.

/// Every regular file below `dir`, by its path relative to `dir`, with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    if (!fs::exists(dir)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).generic_string()] = read_file(entry.path());
    }
    return files;
}

/// Names below `dir` that look like an output's temporary file (".x.tmp-PID-N", and the
/// "x.tmp", "x.tmp1", ... of earlier versions).
std::vector<std::string> temporary_files(const fs::path& dir) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::size_t at = name.rfind(".tmp");
        if (at != std::string::npos &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at) + 4, name.end(),
                        [](char c) { return (c >= '0' && c <= '9') || c == '-'; })) {
            found.push_back(fs::relative(entry.path(), dir).generic_string());
        }
    }
    return found;
}

std::string last_line(const std::string& console) {
    std::string text = console;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

/// The directories a run reads and writes: its working directory, and drive C: for the
/// program that reads from it.
std::vector<fs::path> watched(const output_case& c, const fs::path& dir) {
    std::vector<fs::path> dirs{dir};
    if (c.inputs == merge_source) dirs.push_back(test_drive);
    return dirs;
}

std::map<std::string, std::string> snapshot_all(const output_case& c, const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const fs::path& d : watched(c, dir)) {
        for (auto& [name, bytes] : snapshot(d)) files[d.generic_string() + "/" + name] = bytes;
    }
    return files;
}

/// Every file of `before` is still there with the same bytes, but `changed`, if given.
void expect_unchanged(const std::map<std::string, std::string>& before,
                      const std::map<std::string, std::string>& after, const std::string& changed = "") {
    for (const auto& [name, bytes] : before) {
        if (name == changed) continue;
        auto found = after.find(name);
        if (found == after.end()) {
            ADD_FAILURE() << name << " is gone";
        } else {
            EXPECT_TRUE(test::same_bytes(found->second, bytes)) << name;
        }
    }
}

/// A complete run without any fault: what the faulty runs are measured against.
struct complete_run {
    std::string console;
    std::string output;
};

complete_run run_without_fault(const output_case& c) {
    test::temp_dir dir;
    c.inputs(dir.path);
    test::run_result run = test::run_program(c.path, dir.path, {.arguments = c.arguments});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return {run.out, read_file(dir.path / c.output)};
}

void expect_temporary_name_left_alone(const output_case& c, const complete_run& complete) {
    SCOPED_TRACE("a file of the temporary name is there");
    test::temp_dir dir;
    c.inputs(dir.path);
    const fs::path users_file = dir.path / (c.output + ".tmp");
    fs::create_directories(users_file.parent_path());
    write_file(users_file, "a file of the user's\n");

    test::run_result run = test::run_program(c.path, dir.path, {.arguments = c.arguments});

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, complete.console);
    EXPECT_TRUE(test::same_bytes(read_file(dir.path / c.output), complete.output));
    EXPECT_EQ(read_file(users_file), "a file of the user's\n");
    EXPECT_EQ(temporary_files(dir.path), std::vector<std::string>{c.output + ".tmp"});
}

void expect_folder_refused(const output_case& c) {
    SCOPED_TRACE("the output's name is a folder");
    test::temp_dir dir;
    c.inputs(dir.path);
    fs::create_directories(dir.path / c.output);
    const std::map<std::string, std::string> before = snapshot_all(c, dir.path);

    test::run_result run = test::run_program(c.path, dir.path, {.arguments = c.arguments});

    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(last_line(run.out), c.folder_message) << run.out;
    EXPECT_TRUE(fs::is_directory(dir.path / c.output));
    EXPECT_TRUE(fs::is_empty(dir.path / c.output));
    expect_unchanged(before, snapshot_all(c, dir.path));
    EXPECT_EQ(temporary_files(dir.path), std::vector<std::string>{});
}

#if !defined(_WIN32)
void expect_failed_write_refused(const output_case& c, const complete_run& complete) {
    SCOPED_TRACE("the write fails");
    ASSERT_LT(c.file_size_limit, static_cast<long>(complete.output.size()));
    test::temp_dir dir;
    c.inputs(dir.path);
    fs::create_directories((dir.path / c.output).parent_path());
    write_file(dir.path / c.output, "the output of an earlier run\n");
    const std::map<std::string, std::string> before = snapshot_all(c, dir.path);

    test::run_result run =
        test::run_program(c.path, dir.path, {.arguments = c.arguments, .file_size_limit = c.file_size_limit});

    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(last_line(run.out), "cannot write " + c.name + " (File too large)") << run.out;
    const std::map<std::string, std::string> after = snapshot_all(c, dir.path);
    if (c.written_in_place) {
        // As far as it got: the start of the complete report, up to the limit.
        const std::string report = read_file(dir.path / c.output);
        EXPECT_EQ(report, complete.output.substr(0, report.size()));
        EXPECT_LT(report.size(), complete.output.size());
        expect_unchanged(before, after, (dir.path / c.output).generic_string());
    } else {
        expect_unchanged(before, after);
    }
    EXPECT_EQ(temporary_files(dir.path), std::vector<std::string>{});
}
#endif

TEST(FaultInjection, EveryOutputOfEveryProgram) {
    for (const output_case& c : output_cases()) {
        SCOPED_TRACE(std::string(c.program) + " writing " + c.output);
        const complete_run complete = run_without_fault(c);
        expect_temporary_name_left_alone(c, complete);
        expect_folder_refused(c);
#if !defined(_WIN32)
        if (c.file_size_limit > 0) expect_failed_write_refused(c, complete);
#endif
    }
    fs::remove_all(test_drive);
#if defined(_WIN32)
    GTEST_SKIP() << "the failed writes were not tried: " << test::no_file_size_limit;
#endif
}

}  // namespace
