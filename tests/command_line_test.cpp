// What every program does with --help, -h, --version and an argument it does not take: it
// answers on standard output, ends with status 0 (or 1 for a refusal) and touches no file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;

struct program_case {
    const char* name;
    std::string path;
    std::string usage;
    /// Arguments the program does not take, each refused with its usage line.
    std::vector<std::vector<std::string>> refused;
};

std::vector<program_case> programs() {
    const std::string sample_map_usage =
        "usage: sample_map DIR [--scale N] [--grid G]  (N from 1 to 10000, default 1; G sectors per side, 1 "
        "to "
        "400, default from N)";
    return {
        {"road_report",
         ROAD_REPORT_PATH,
         "usage: road_report (run in a map folder; no arguments)",
         {{"--bogus"}}},
            {"road_merge",
             ROAD_MERGE_PATH,
             "usage: road_merge (run in the folder to write Grand.ROAD into; no arguments)",
             {{"--bogus"}}},
            {"road_outline",
             ROAD_OUTLINE_PATH,
             "usage: road_outline (run in a map folder; no arguments)",
             {{"x"}}},
            {"sector_export",
             SECTOR_EXPORT_PATH,
             "usage: sector_export ROW COLUMN",
             {{"5"}, {"0", "0", "0"}}},
            {"road_net_report",
             ROAD_NET_REPORT_PATH,
             "usage: road_net_report (run in a map folder; no arguments)",
             {{"--bogus"}}},
            {"terrain_export",
             TERRAIN_EXPORT_PATH,
             "usage: terrain_export [ROW COLUMN [LAST_ROW LAST_COLUMN]] [--unit-metres X]  (run in a map "
             "folder)",
             {{"--bogus"}, {"1"}, {"1", "2", "3"}}},
#if defined(MAP_EXPORT_PATH)
            {"map_export",
             MAP_EXPORT_PATH,
             "usage: map_export [--format DRIVER] [--unit-metres X] [OUTPUT] (run in a map folder)",
             {{"--bogus"}, {"a.gpkg", "b.gpkg"}}},
#endif
            {"map_preview",
             MAP_PREVIEW_PATH,
             "usage: map_preview (run in a map folder; no arguments)",
             {{"-v"}}},
            {"map_check",
             MAP_CHECK_PATH,
             "usage: map_check [--json] [--unit-metres X] [DIR]",
             {{"--bogus"}, {"map", "other"}, {"--unit-metres"}}},
            // An option sample_map does not know is refused wherever it stands, the folder's place
            // included, and is never taken for a folder's name.
            {"sample_map",
             SAMPLE_MAP_PATH,
             sample_map_usage,
             {{"--bogus"},
              {"--scale"},
              {"-"},
              {"map", "--bogus", "1"},
              {"map", "--scale"},
              {"map", "--scale", "0"}}},
    };
}

/// The status of a refused argument: 1, but 2 for map_check, whose status 1 says that the map
/// has errors.
int refusal_status(const program_case& program) { return std::string(program.name) == "map_check" ? 2 : 1; }

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

/// A folder that holds one file, a road file, so that a program that ran instead of
/// answering would have something to read and write.
struct work_folder {
    test::temp_dir dir;
    std::string sentinel = test::road_file_bytes({{1, 2, {{100, 200}, {300, 400}}}});
    work_folder() { test::write_file(dir.path / "Grand.ROAD", sentinel); }

    void expect_untouched() const {
        EXPECT_EQ(test::file_names(dir.path), std::vector<std::string>{"Grand.ROAD"});
        EXPECT_TRUE(test::same_bytes(test::read_file(dir.path / "Grand.ROAD"), sentinel));
    }
};

TEST(CommandLine, HelpAndVersionAnswerAndTouchNothing) {
    for (const program_case& program : programs()) {
        SCOPED_TRACE(program.name);
        const std::vector<std::vector<std::string>> help_arguments = {
            {"--help"}, {"-h"}, {"0", "0", "--help"}};
        for (const std::vector<std::string>& arguments : help_arguments) {
            SCOPED_TRACE(arguments.back());
            work_folder work;

            test::run_result run = test::run_program(program.path, work.dir.path, {.arguments = arguments});

            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(first_line(run.out), program.usage);
            // It says what the program reads and writes, and ends by pointing to the README.
            const std::string last = "More in README.md, section " + std::string(program.name) + ".\n";
            ASSERT_GT(run.out.size(), program.usage.size() + last.size());
            EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
            EXPECT_EQ(run.err, "");
            work.expect_untouched();
        }

        work_folder work;
        test::run_result run = test::run_program(program.path, work.dir.path, {.arguments = {"--version"}});

        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, std::string(program.name) + " " + MAP_TOOLS_VERSION_EXPECTED + "\n");
        EXPECT_EQ(run.err, "");
        work.expect_untouched();
    }
}

TEST(CommandLine, ArgumentsAProgramDoesNotTakeAreRefusedBeforeAnyFile) {
    for (const program_case& program : programs()) {
        SCOPED_TRACE(program.name);
        for (const std::vector<std::string>& arguments : program.refused) {
            SCOPED_TRACE(arguments.size() == 1 ? arguments[0] : arguments[0] + " " + arguments[1] + " ...");
            work_folder work;

            test::run_result run = test::run_program(program.path, work.dir.path, {.arguments = arguments});

            EXPECT_EQ(run.exit_code, refusal_status(program));
            EXPECT_EQ(run.out, program.usage + "\n");
            EXPECT_EQ(run.err, "");
            work.expect_untouched();
        }
    }
}

}  // namespace
