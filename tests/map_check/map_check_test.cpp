// map_check run end to end on the sample map and on planted faults: what it lists, in text
// and in JSON, its exit status, and that every refusal of every program is among its errors
// in that program's words.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Splits program output at each newline with std::getline. A final newline adds no empty line,
// empty text gives no lines, and a "\r" before a newline stays in its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The last line is the summary line of map_check and the refusal message of the other programs.
// Empty output gives an empty string rather than failing.
std::string last_line(const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    return lines.empty() ? std::string() : lines.back();
}

// The size test comes first, so the subtraction below can never wrap around for a tail longer than
// the text.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/// The finding lines of `severity` ("error", "warning") that carry `message`: "  error:
/// <message>", or with the file named first when the message does not begin with it.
int finding_lines(const std::string& out, const std::string& severity, const std::string& message) {
    // Counts rather than tests, so callers can demand that a finding appears exactly once and is
    // not repeated.
    int count = 0;
    const std::string head = "  " + severity + ": ";
    for (const std::string& line : lines_of(out)) {
        // rfind at position 0 is a prefix test: only lines that begin with the indented severity
        // head are considered.
        if (line.rfind(head, 0) != 0) continue;
        // The exact form matches a message that already begins with its file name. The ends_with
        // form matches a line with a file name between the head and the message, as in "  warning:
        // X: <message>".
        if (line == head + message || ends_with(line, ": " + message)) ++count;
    }
    return count;
}

int lines_starting(const std::string& out, const std::string& head) {
    int count = 0;
    for (const std::string& line : lines_of(out)) count += line.rfind(head, 0) == 0 ? 1 : 0;
    return count;
}

// The program runs with `dir` as its working folder, so a program given no folder argument works
// on `dir` itself.
test::run_result run(const std::string& program, const fs::path& dir,
                     std::vector<std::string> arguments = {}) {
    return test::run_program(program, dir, {std::move(arguments)});
}

// The map_check binary is fixed at MAP_CHECK_PATH, so tests pass only the folder and arguments.
test::run_result run_check(const fs::path& dir, std::vector<std::string> arguments = {}) {
    return run(MAP_CHECK_PATH, dir, std::move(arguments));
}

/// The sample map in `dir`, as sample_map writes it.
void write_sample_map(const fs::path& dir) {
    // sample_map runs in the parent folder with the folder's name as its only argument, so it
    // creates `dir` itself. A failing ASSERT here returns only from this helper, and the calling
    // test goes on.
    const test::run_result made = run(SAMPLE_MAP_PATH, dir.parent_path(), {dir.filename().string()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
}

/// The sample map after the demo's runs: the reports, the outlines and two sector objects.
void write_sample_map_with_outputs(const fs::path& dir) {
    write_sample_map(dir);
    // The programs run in this order, and sector_export runs twice: for sector (0, 0) and for
    // sector (2, 5). That yields the 000x000.lwo and 002x005.lwo that the first test expects. Any
    // nonzero exit stops the remaining runs.
    for (const auto& [program, arguments] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{{ROAD_REPORT_PATH, {}},
                                                                       {ROAD_OUTLINE_PATH, {}},
                                                                       {ROAD_NET_REPORT_PATH, {}},
                                                                       {SECTOR_EXPORT_PATH, {"0", "0"}},
                                                                       {SECTOR_EXPORT_PATH, {"2", "5"}}}) {
        const test::run_result result = run(program, dir, arguments);
        ASSERT_EQ(result.exit_code, 0) << program << "\n" << result.out;
    }
}

/// The names, sizes and bytes of every file below `dir`.
std::string folder_state(const fs::path& dir) {
    // Every path below `dir` is included, and folders contribute only their names. Equal strings
    // before and after a run show that no file was added, removed, renamed or rewritten.
    std::string state;
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(dir)) files.push_back(item.path());
    // Sorting makes the result independent of the order in which the directory iterator visits
    // entries.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        state += fs::relative(file, dir).generic_string() + "\n";
        if (fs::is_regular_file(file)) state += test::read_file(file);
    }
    return state;
}

// memcpy carries the float's bit pattern unchanged into an integer. le32 takes int32 values, hence
// the cast, so 9000.0f becomes the four little-endian bytes of its IEEE word.
std::string le_float_word(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    return test::le32({static_cast<std::int32_t>(word)});
}

/// Sets the int32 at `offset` of a file.
void patch_i32(const fs::path& file, std::size_t offset, std::int32_t value) {
    // Replaces exactly four bytes at `offset` with the little-endian word. The offset must lie
    // inside the file, or std::string::replace throws.
    std::string bytes = test::read_file(file);
    const std::string word = test::le32({value});
    bytes.replace(offset, 4, word);
    test::write_file(file, bytes);
}

// Low byte first, so 10 becomes the bytes 0x0A, 0x00. Both bytes must already exist in the file.
void patch_u16(const fs::path& file, std::size_t offset, std::uint16_t value) {
    std::string bytes = test::read_file(file);
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
    test::write_file(file, bytes);
}

// Keeps the first `size` bytes. A size at or past the end leaves the file as it was.
void truncate_file(const fs::path& file, std::size_t size) {
    test::write_file(file, test::read_file(file).substr(0, size));
}

/// Where the record of a sample map sector lies in "default.sec": the sample grid is 6 x 6.
std::size_t sector_record(int row, int column) {
    // A 16-byte header is followed by 48-byte records in row order. For example, (1, 2) is record
    // 8 at 16 + 48 * 8 = 400, and (5, 5) is record 35 at 1696.
    return 16 + 48 * static_cast<std::size_t>(row * 6 + column);
}

TEST(MapCheck, SampleMapAfterTheDemoRunsHasNoFinding) {
    // Each test works in its own temporary folder, with the map one level down in "map".
    test::temp_dir work;
    const fs::path map = work.path / "map";
    write_sample_map_with_outputs(map);
    const std::string before = folder_state(map);

    // Run from the parent with the folder named as its argument, so the check of the working
    // folder below can see any stray output.
    const test::run_result result = run_check(work.path, {"map"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(last_line(result.out), "0 errors, 0 warnings") << result.out;
    // Finding lines are the only indented lines, so zero here means no error and no warning was
    // listed.
    EXPECT_EQ(lines_starting(result.out, "  "), 0) << result.out;
    for (const char* name : {"Grand.ROAD", "ROAD.log", "bridge.dat", "quad_points_text.log", "map.LCOV",
                             "default.sec", "terrain.ffp", "default.rgb", "000x000.lwo", "002x005.lwo",
                             "drive_c/Hollowmere/vantrel/scrnshot/IMAGE003.TXT"}) {
        EXPECT_EQ(lines_starting(result.out, std::string(name) + ": "), 1) << name << "\n" << result.out;
    }
    // These two substrings pin the summaries of the road file and the sector grid of the sample
    // map.
    EXPECT_NE(result.out.find("Grand.ROAD: 972 bytes, 8 roads, "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("6 rows of 6 sectors, 9216 points"), std::string::npos) << result.out;
    // Nothing written anywhere: the folder as it was, and the working folder as it was.
    EXPECT_EQ(folder_state(map), before);
    // The parent folder still holds only "map", so map_check wrote nothing beside it either.
    EXPECT_EQ(test::file_names(work.path), std::vector<std::string>{"map"});

    // The working folder is the default, and the JSON form agrees.
    const test::run_result json = run_check(map, {"--json"});
    // Run inside the map folder with no DIR argument, this shows that the working folder is
    // checked when no folder is given.
    EXPECT_EQ(json.exit_code, 0) << json.out;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["errors"], 0);
    EXPECT_EQ(document["warnings"], 0);
    EXPECT_TRUE(document["findings"].empty());
    // At least one file entry for each of the eleven names listed above.
    EXPECT_GE(document["files"].size(), 11u);
}

/// A planted fault: what makes it, and the findings it must give, each once.
struct expected_finding {
    std::string file;
    std::string entry;
    std::string severity;
    std::string message;
};

void expect_findings(const fs::path& map, const std::vector<expected_finding>& expected) {
    // Both runs must exit with status 1, which map_check gives when at least one error is found.
    // So this helper suits only fault sets that include an error.
    const test::run_result text = run_check(map);
    EXPECT_EQ(text.exit_code, 1) << text.out;
    for (const expected_finding& item : expected) {
        // Each expected message must appear exactly once in the text form, either bare or after a
        // file name.
        EXPECT_EQ(finding_lines(text.out, item.severity, item.message), 1)
            << item.severity << ": " << item.message << "\n"
            << text.out;
    }

    const test::run_result json = run_check(map, {"--json"});
    EXPECT_EQ(json.exit_code, 1);
    const nlohmann::json document = nlohmann::json::parse(json.out);
    for (const expected_finding& item : expected) {
        int found = 0;
        // In the JSON form each message must also occur once, and its file, entry and severity
        // fields must match the expected ones.
        for (const nlohmann::json& finding : document["findings"]) {
            if (finding["message"] == item.message) {
                ++found;
                EXPECT_EQ(finding["file"], item.file) << item.message;
                EXPECT_EQ(finding["entry"], item.entry) << item.message;
                EXPECT_EQ(finding["severity"], item.severity) << item.message;
            }
        }
        EXPECT_EQ(found, 1) << item.message;
    }
    // The counts of the last text line are those of the document.
    const std::int64_t errors = document["errors"];
    const std::int64_t warnings = document["warnings"];
    // The summary line uses the singular for a count of 1, so 1 error and 3 warnings read "1
    // error, 3 warnings".
    EXPECT_EQ(last_line(text.out), std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
                                       std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings"));
    // Every counted error and warning has exactly one entry in "findings".
    EXPECT_EQ(document["findings"].size(), static_cast<std::size_t>(errors + warnings));
}

/// The message a program refuses with in `dir`: its last line, after exit status 1.
std::string refusal(const std::string& program, const fs::path& dir,
                    const std::vector<std::string>& arguments) {
    // A refusal is exit status 1 plus the message on the last output line. The message is returned
    // even when the status check fails, so later comparisons still report something useful.
    const test::run_result result = run(program, dir, arguments);
    EXPECT_EQ(result.exit_code, 1) << program << "\n" << result.out;
    return last_line(result.out);
}

TEST(MapCheck, PlantedFaultsInputsRefused) {
    // All faults are planted in one copy of the sample map, and map_check must report all four in
    // one run rather than stopping at the first.
    test::temp_dir work;
    const fs::path map = work.path / "map";
    write_sample_map_with_outputs(map);
    // Two bad sectors, and a bridge file cut inside its second bridge.
    patch_i32(map / "default.sec", sector_record(1, 2) + 16, 0x7FFFFFFF);
    // Offset 0 of record (4, 3) is set to 10, which makes polygon 0 of that sector use a point it
    // does not have.
    patch_u16(map / "default.sec", sector_record(4, 3), 10);
    // The 4-byte count plus one 40-byte bridge plus 12 bytes leaves the second bridge, bridge 1
    // counting from 0, incomplete.
    truncate_file(map / "bridge.dat", 4 + 40 + 12);
    // A path whose second point is not a finite number: the first path's X at offset 4 + 16 + 12.
    patch_i32(map / "ROADS.WP", 4 + 16 + 12, 0x7F800000);

    // The sector messages are taken from sector_export itself, so map_check is held to the same
    // words rather than to a copy of them.
    const std::string sector_1_2 = refusal(SECTOR_EXPORT_PATH, map, {"1", "2"});
    const std::string sector_4_3 = refusal(SECTOR_EXPORT_PATH, map, {"4", "3"});
    EXPECT_EQ(sector_1_2, "terrain.ffp: the heights of sector row 1, column 2 start outside the file");
    EXPECT_EQ(sector_4_3.rfind("terrain.ffp: polygon 0 of sector row 4, column 3 uses point ", 0), 0u)
        << sector_4_3;
    EXPECT_EQ(refusal(ROAD_OUTLINE_PATH, map, {}), "bridge.dat: file ends inside bridge 1");
    const std::string bad_path = refusal(ROAD_NET_REPORT_PATH, map, {});
    EXPECT_EQ(bad_path, "ROADS.WP: X of point 1 of path 0 is not a finite number");
    // The entry field names the place inside the file: a sector, a polygon, a bridge or a path
    // point.
    expect_findings(map, {
                             {"terrain.ffp", "sector row 1, column 2", "error", sector_1_2},
                             {"terrain.ffp", "polygon 0 of sector row 4, column 3", "error", sector_4_3},
                             {"bridge.dat", "bridge 1", "error", "bridge.dat: file ends inside bridge 1"},
                             {"ROADS.WP", "point 1 of path 0", "error", bad_path},
                         });
}

TEST(MapCheck, PlantedFaultsWarnings) {
    test::temp_dir work;
    const fs::path map = work.path / "map";
    write_sample_map_with_outputs(map);
    // A third bridge far from every road: the outlines do not change.
    std::string bridges = test::read_file(map / "bridge.dat");
    // The bridge count becomes 3, and the file is read again so that the record appended next
    // becomes bridge 2.
    patch_i32(map / "bridge.dat", 0, 3);
    bridges = test::read_file(map / "bridge.dat");
    // The ends are (9000, 0, 9000) and (9010, 0, 9000). The warning quotes the first and third
    // values as (9000, 9000), and four zero words complete the 40-byte record.
    for (float value : {9000.0f, 0.0f, 9000.0f, 9010.0f, 0.0f, 9000.0f}) bridges += le_float_word(value);
    bridges += test::le32({0, 0, 0, 0});
    test::write_file(map / "bridge.dat", bridges);
    // One vertex of "map.LCOV" moved by a centimetre.
    std::string outline = test::read_file(map / "map.LCOV");
    // Byte 16 lies inside the outline's vertex data. Changing it should leave map.LCOV no longer
    // matching what road_outline would write.
    outline[16] = static_cast<char>(outline[16] + 1);
    test::write_file(map / "map.LCOV", outline);

    // A path to node 99 of 16, and the road graph with a link to a node number no road node has.
    patch_i32(map / "ROADS.WP", 8, 99);
    const test::run_result result = run_check(map);
    // Warnings alone leave the exit status at 0.
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(finding_lines(result.out, "warning",
                            "ROADS.WP: path 0 has to_node 99, which is no node of ROADS.NDE (nodes 0 to 15)"),
              1)
        << result.out;
    EXPECT_EQ(finding_lines(
                  result.out, "warning",
                  "road_path_text.log no longer matches ROADS.NDE and ROADS.WP: run road_net_report again"),
              1)
        << result.out;
    EXPECT_EQ(finding_lines(
                  result.out, "warning",
                  "bridge.dat: bridge 2 cuts no road: its first end (9000, 9000) lies in no section's box"),
              1)
        << result.out;
    EXPECT_EQ(finding_lines(result.out, "warning",
                            "map.LCOV no longer matches Grand.ROAD and bridge.dat: run road_outline again"),
              1)
        << result.out;
    // Exactly the four warnings above and nothing else.
    EXPECT_EQ(last_line(result.out), "0 errors, 4 warnings") << result.out;
}

/// One refusal of one program: the faulty input made in a fresh sample map, the program run
/// there for its message, which map_check must list among its errors.
struct refusal_case {
    // The name labels the case in failure output through SCOPED_TRACE.
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    // Applied to a fresh sample map that has no demo outputs.
    std::function<void(const fs::path&)> make_fault;
};

std::vector<refusal_case> refusal_cases() {
    // 2147483600 is 47 below the largest int32. The road is built once here and captured by value
    // in the case that uses it.
    const std::string road_file_of_far_road =
        test::road_file_bytes({{0, 0, {{2147483600, 0}, {2147483600, 100000}}}});
    return {
        {"road file cut short",
         ROAD_REPORT_PATH,
         {},
         [](const fs::path& map) { truncate_file(map / "Grand.ROAD", 30); }},
        {"negative road count",
         ROAD_REPORT_PATH,
         {},
         [](const fs::path& map) { test::write_file(map / "Grand.ROAD", test::le32({-3})); }},
        {"road of 513 points",
         ROAD_REPORT_PATH,
         {},
         [](const fs::path& map) {
             // A count of 1, two zero words and a point count of 513, followed by 8 zero bytes for
             // each of the 513 points.
             test::write_file(map / "Grand.ROAD", test::le32({1, 0, 0, 513}) + std::string(8 * 513, '\0'));
         }},
        {"negative bridge count",
         ROAD_OUTLINE_PATH,
         {},
         [](const fs::path& map) { test::write_file(map / "bridge.dat", test::le32({-1})); }},
        {"bridge end not a number",
         ROAD_OUTLINE_PATH,
         {},
         [](const fs::path& map) {
             // 0x7FC00000 is the IEEE single-precision bit pattern of a quiet NaN. It is the first
             // word of the only bridge, and ten words follow the count.
             test::write_file(map / "bridge.dat", test::le32({1, 0x7FC00000, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
         }},
        {"cuts beyond the road table",
         ROAD_OUTLINE_PATH,
         {},
         [](const fs::path& map) {
             // One straight two-point road along x from 0 to 10000. Each of the 256 bridges has
             // its ends at x 50 and x 60 on that road.
             test::make_road_file(map, {{0, 0, {{0, 0}, {10000, 0}}}});
             std::string bridges = test::le32({256});
             for (int k = 0; k < 256; ++k) {
                 for (float value : {50.0f, 0.0f, 0.0f, 60.0f, 0.0f, 0.0f}) bridges += le_float_word(value);
                 bridges += test::le32({0, 0, 0, 0});
             }
             test::write_file(map / "bridge.dat", bridges);
         }},
        {"outline corner beyond centimetres",
         ROAD_OUTLINE_PATH,
         {},
         [road_file_of_far_road](const fs::path& map) {
             // The captured bytes replace Grand.ROAD on each call.
             test::write_file(map / "Grand.ROAD", road_file_of_far_road);
         }},
        {"sector heights outside the file",
         SECTOR_EXPORT_PATH,
         {"1", "2"},
         [](const fs::path& map) { patch_i32(map / "default.sec", sector_record(1, 2) + 16, -5); }},
        {"sector polygon codes past the end",
         SECTOR_EXPORT_PATH,
         {"5", "5"},
         [](const fs::path& map) {
             // The polygon codes of sector (5, 5) are made to start three bytes before the end of
             // terrain.ffp, so they cannot fit.
             patch_i32(map / "default.sec", sector_record(5, 5) + 28,
                       static_cast<std::int32_t>(fs::file_size(map / "terrain.ffp") - 3));
         }},
        {"sector point out of range",
         SECTOR_EXPORT_PATH,
         {"3", "1"},
         [](const fs::path& map) { patch_u16(map / "default.sec", sector_record(3, 1), 7); }},
        {"sector table cut short",
         SECTOR_EXPORT_PATH,
         {"0", "0"},
         [](const fs::path& map) { truncate_file(map / "default.sec", sector_record(1, 1) + 20); }},
        {"sector table header cut short",
         SECTOR_EXPORT_PATH,
         {"0", "0"},
         [](const fs::path& map) { truncate_file(map / "default.sec", 10); }},
        {"empty terrain file",
         SECTOR_EXPORT_PATH,
         {"0", "0"},
         [](const fs::path& map) { test::write_file(map / "terrain.ffp", std::string()); }},
        {"no colour file",
         SECTOR_EXPORT_PATH,
         {"0", "0"},
         [](const fs::path& map) { fs::remove(map / "default.rgb"); }},
        {"outline file too short",
         MAP_PREVIEW_PATH,
         {},
         [](const fs::path& map) { test::write_file(map / "map.LCOV", test::le32({5})); }},
        {"outline cut inside a record",
         MAP_PREVIEW_PATH,
         {},
         [](const fs::path& map) {
             // Compared with the negative-count case below, the fourth word is the vertex count.
             // Here it is 4, but only two zero words follow it.
             test::write_file(map / "map.LCOV", test::le32({1, 10, 0x4080, 4, 0, 0}));
         }},
        {"node file cut short",
         ROAD_NET_REPORT_PATH,
         {},
         [](const fs::path& map) { truncate_file(map / "ROADS.NDE", 30); }},
        {"negative path count",
         ROAD_NET_REPORT_PATH,
         {},
         [](const fs::path& map) { patch_i32(map / "ROADS.WP", 0, -4); }},
        {"path cut short",
         ROAD_NET_REPORT_PATH,
         {},
         [](const fs::path& map) { truncate_file(map / "ROADS.WP", 100); }},
        {"road graph without nodes",
         ROAD_NET_REPORT_PATH,
         {},
         [](const fs::path& map) {
             // Three zero words make a road graph with no nodes.
             test::write_file(map / "roads.dat", test::le32({0, 0, 0}));
         }},
        {"road node number out of range",
         ROAD_NET_REPORT_PATH,
         {},
         [](const fs::path& map) {
             // The same one-node layout as the two cases below, with 20000 where they have node
             // number 3.
             test::write_file(map / "roads.dat", test::le32({0, 0, 1, 20000, 0, 0}));
         }},
        {"link out of range",
         ROAD_NET_REPORT_PATH,
         {},
         [](const fs::path& map) {
             // One node whose single link is -2.
             test::write_file(map / "roads.dat", test::le32({0, 0, 1, 3, 0, 1, -2, 5}));
         }},
        {"road node of too many links",
         ROAD_NET_REPORT_PATH,
         {},
         [](const fs::path& map) {
             // One node that declares 128 links, with none following.
             test::write_file(map / "roads.dat", test::le32({0, 0, 1, 3, 0, 128}));
         }},
        {"no road graph",
         ROAD_NET_REPORT_PATH,
         {},
         [](const fs::path& map) { fs::remove(map / "roads.dat"); }},
        {"outline with a negative vertex count",
         MAP_PREVIEW_PATH,
         {},
         [](const fs::path& map) {
             // The record's vertex count is -2.
             test::write_file(map / "map.LCOV", test::le32({1, 10, 0x4080, -2}));
         }},
    };
}

TEST(MapCheck, EveryRefusalIsAmongItsErrorsInTheProgramsWords) {
    // Each case gets its own temporary folder, so faults never add up across cases.
    for (const refusal_case& item : refusal_cases()) {
        SCOPED_TRACE(item.name);
        test::temp_dir work;
        const fs::path map = work.path / "map";
        // Only the sample map is written, without the demo outputs, since only the program under
        // test has to refuse.
        write_sample_map(map);
        item.make_fault(map);
        const std::string message = refusal(item.program, map, item.arguments);
        // An ASSERT here ends the whole test, so the remaining cases do not run after an empty
        // message.
        ASSERT_FALSE(message.empty());
        const test::run_result result = run_check(map);
        EXPECT_EQ(result.exit_code, 1) << result.out;
        // The program's own message must be one of map_check's errors, exactly once.
        EXPECT_EQ(finding_lines(result.out, "error", message), 1) << message << "\n" << result.out;
    }
}

/// road_merge's refusals, with its drive C: the "drive_c" of the one map folder it is built
/// for.
TEST(MapCheck, RoadMergeRefusalsAreAmongItsErrors) {
    // A fixed folder rather than a temporary one. road_merge reads its drive C: from there,
    // wherever it is run.
    const fs::path map = DRIVE_MAP_DIR;
    struct merge_case {
        const char* name;
        std::function<void(const fs::path&)> make_fault;
    };
    const std::vector<merge_case> cases = {
        {"no room for the marker road",
         [](const fs::path& dir) {
             std::vector<test::road_fixture> roads(256, test::road_fixture{1, 2, {{100, 200}, {300, 400}}});
             test::write_file(dir / "drive_c" / "aGrand" / "Grand.ROAD", test::road_file_bytes(roads));
         }},
        {"marker beyond the road file",
         [](const fs::path& dir) {
             test::write_file(dir / "drive_c" / "Hollowmere" / "vantrel" / "scrnshot" / "IMAGE002.TXT",
                              test::marker_file_text({"1e30", "0", "12", "0", "0"}, "\r\n"));
         }},
        {"road file of the drive cut short",
         [](const fs::path& dir) { truncate_file(dir / "drive_c" / "aGrand" / "Grand.ROAD", 21); }},
    };
    for (const merge_case& item : cases) {
        SCOPED_TRACE(item.name);
        // Removed and rebuilt for every case, so each fault starts from a clean sample map.
        fs::remove_all(map);
        fs::create_directories(map.parent_path());
        write_sample_map(map);
        item.make_fault(map);
        test::temp_dir out;
        // road_merge runs in an empty temporary folder, because its inputs come from the drive and
        // not from its working folder.
        const std::string message = refusal(ROAD_MERGE_PATH, out.path, {});
        const test::run_result result = run_check(map);
        EXPECT_EQ(result.exit_code, 1) << result.out;
        // road_merge names drive C: as its build spells it (with backslashes on Windows);
        // map_check as the map folder's "drive_c", with slashes.
        std::string expected = message;
        // The path ends at the first ": ". Searching back from there for "drive_c" drops
        // everything before the map folder's drive.
        const std::size_t path_end = expected.find(": ");
        const std::size_t drive = expected.rfind("drive_c", path_end);
        if (path_end != std::string::npos && drive != std::string::npos) {
            std::string path = expected.substr(drive, path_end - drive);
            std::replace(path.begin(), path.end(), '\\', '/');
            // For example, "X\drive_c\aGrand\Grand.ROAD: cut" becomes "drive_c/aGrand/Grand.ROAD:
            // cut". A message without "drive_c" before its first ": " is compared unchanged.
            expected = path + expected.substr(path_end);
        }
        EXPECT_EQ(finding_lines(result.out, "error", expected), 1) << expected << "\n" << result.out;
    }
    // Removes the shared folder so later runs start from nothing.
    fs::remove_all(map);
}

TEST(MapCheck, UsageFaultsEndWithStatusTwo) {
    test::temp_dir work;
    // An unknown flag, two folders, and --unit-metres that is missing its value, given 0, or given
    // a non-number.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"a", "b"}, {"--unit-metres"}, {"--unit-metres", "0"}, {"--unit-metres", "x"}}) {
        const test::run_result result = run_check(work.path, arguments);
        EXPECT_EQ(result.exit_code, 2) << arguments.front();
        // Each usage fault prints only the usage line.
        EXPECT_EQ(result.out, "usage: map_check [--json] [--unit-metres X] [DIR]\n");
    }
    const test::run_result missing = run_check(work.path, {"no_such_folder"});
    EXPECT_EQ(missing.exit_code, 2);
    // Only the start of the message is fixed, since the text in brackets comes from the system.
    EXPECT_EQ(missing.out.rfind("cannot open folder no_such_folder (", 0), 0u) << missing.out;
    // A failed run leaves the working folder empty.
    EXPECT_TRUE(test::file_names(work.path).empty());
}

TEST(MapCheck, RoadsBeyondTheTerrainInItsUnits) {
    test::temp_dir work;
    const fs::path map = work.path / "map";
    write_sample_map_with_outputs(map);
    // Terrain units of ten centimetres: the 5760-unit terrain is 576 m wide, and most roads
    // lie beyond it.
    const test::run_result result = run_check(map, {"--unit-metres", "0.1"});
    // Roads beyond the terrain are warnings only, so the status stays 0.
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_NE(result.out.find("  warning: Grand.ROAD: road 0 has "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("outside the terrain (x 0 to 576 m, z 0 to 576 m)"), std::string::npos)
        << result.out;
}

TEST(MapCheck, RoadsThatTurnBackAndRoadsWithoutSections) {
    test::temp_dir work;
    // Road 0 reaches (10000, 0), repeats it as point 2, then heads back to (5000, 0), reversing at
    // point 2. Road 1 has one point. Road 2 is straight and should give no finding.
    test::make_road_file(work.path, {{0, 0, {{0, 0}, {10000, 0}, {10000, 0}, {5000, 0}, {5000, 5000}}},
                                     {0, 0, {{100, 100}}},
                                     {0, 0, {{0, 0}, {10000, 0}, {20000, 0}}}});
    // The folder holds only Grand.ROAD, and the result shows no errors for it.
    const test::run_result result = run_check(work.path);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(
        finding_lines(result.out, "warning",
                      "Grand.ROAD: road 0 turns straight back at point 2: its outline stays open there"),
        1)
        << result.out;
    EXPECT_EQ(finding_lines(result.out, "warning",
                            "Grand.ROAD: road 1 has 1 point: it has no section and no outline"),
              1);
    // Exactly the two warnings above: the straight road gives none.
    EXPECT_EQ(last_line(result.out), "0 errors, 2 warnings") << result.out;
}

}  // namespace
