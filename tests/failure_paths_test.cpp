// The last failure paths, end to end: inputs that never end or claim the largest counts,
// reports whose names lead elsewhere or would block, a run that fails half-way through its
// outputs, allocations that fail, and runs ended by a signal. Every case ends with its
// message and exit status, leaves every file that was there before byte-identical and no
// temporary file behind, and writes nothing outside the working directory.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fail.hpp"
#include "file_io.hpp"
#include "formats/network_files.hpp"
#include "formats/road_graph_file.hpp"
#include "test_support.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

#if !defined(_WIN32)

const std::string test_drive = TEST_DRIVE_ROOT;

/// Every entry below `dir` (links and FIFOs too, not followed), with the bytes of each
/// regular file (of a huge one its size and start) and a tag for anything else.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(dir)) return entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).generic_string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file() && entry.file_size() > (std::uintmax_t{1} << 24)) {
            // The sparse inputs: their size and start stand for them.
            std::string start(64, '\0');
            std::FILE* file = std::fopen(entry.path().c_str(), "rb");
            if (file != nullptr) {
                start.resize(std::fread(start.data(), 1, start.size(), file));
                std::fclose(file);
            }
            entries[name] = std::to_string(entry.file_size()) + " bytes from " + start;
        } else if (entry.is_regular_file()) {
            entries[name] = read_file(entry.path());
        } else {
            entries[name] = entry.is_directory() ? "folder" : "special";
        }
    }
    return entries;
}

std::string last_line(const std::string& console) {
    std::string text = console;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

/// A file of `size` bytes that holds `start` and then zeros, taking no disk beyond `start`.
void sparse_file(const fs::path& path, const std::string& start, std::uintmax_t size) {
    write_file(path, start);
    fs::resize_file(path, size);
}

constexpr std::uintmax_t eight_gib = std::uintmax_t{8} << 30;

/// A file outside every working directory, which no run may change.
struct outside_file {
    test::temp_dir dir;
    fs::path path = dir.path / "victim";
    outside_file() { write_file(path, "a file outside the map folder\n"); }
};

struct failure_case {
    const char* what;
    std::string program;
    void (*setup)(const fs::path& dir, const fs::path& outside);
    int exit_code;
    std::string last_line;
    // The output a successful run writes, and its bytes; empty when the run fails.
    std::string output;
    std::string output_bytes;
};

void old_outputs(const fs::path& dir) {
    write_file(dir / "ROAD.log", "old road log\n");
    write_file(dir / "quad_points_text.log", "old quad log\n");
    write_file(dir / "map.LCOV", "old outline");
    write_file(dir / "map_preview.svg", "old picture\n");
}

void one_road(const fs::path& dir) { test::make_road_file(dir, {{1, 2, {{0, 0}, {10000, 0}}}}); }

void network(const fs::path& dir) {
    // A small complete network: no nodes, no paths, one road node without links.
    write_file(dir / "ROADS.NDE", encode_node_position_file({}));
    write_file(dir / "ROADS.WP", encode_path_file({}));
    write_file(dir / "roads.dat", encode_road_graph_file(road_graph_entry{100.0f, 200.0f, {{0, 0, {}}}}));
}

std::vector<failure_case> failure_cases() {
    const std::string road_report = ROAD_REPORT_PATH;
    const std::string road_outline = ROAD_OUTLINE_PATH;
    const std::string road_merge = ROAD_MERGE_PATH;
    const std::string road_net_report = ROAD_NET_REPORT_PATH;
    const std::string map_preview = MAP_PREVIEW_PATH;
    std::vector<failure_case> cases = {
        {"a road file that is /dev/zero reads as 0 roads", road_report,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             fs::create_symlink("/dev/zero", dir / "Grand.ROAD");
         },
         0, "ROAD.log opened", "ROAD.log", "0 roads\n\n"},
        {"a sparse 8 GiB road file claiming the most roads", road_report,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             sparse_file(dir / "Grand.ROAD", test::le32({2147483647}), eight_gib);
         },
         1, "Grand.ROAD: 2147483647 roads, more than the 256 the road table holds", "", ""},
        {"a sparse 8 GiB road file of a full table", road_report,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             sparse_file(dir / "Grand.ROAD", test::le32({256, 0, 0, 512}), eight_gib);
         },
         0, "ROAD.log opened", "", ""},
        {"a bridge file that is /dev/zero holds no bridge", road_outline,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             one_road(dir);
             fs::create_symlink("/dev/zero", dir / "bridge.dat");
         },
         0, "map.LCOV opened", "", ""},
        {"a sparse 8 GiB bridge file claiming more bridges than the table", road_outline,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             one_road(dir);
             sparse_file(dir / "bridge.dat", test::le32({257}), eight_gib);
         },
         1, "bridge.dat: 257 bridges, more than the 256 the bridge table holds", "", ""},
        {"a folder at map.LCOV: the quad log is not replaced either", road_outline,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             fs::remove(dir / "map.LCOV");
             fs::create_directory(dir / "map.LCOV");
             one_road(dir);
         },
         1, "map.LCOV", "", ""},
        {"an outline file that is /dev/zero holds no outline", map_preview,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             fs::remove(dir / "map.LCOV");
             fs::create_symlink("/dev/zero", dir / "map.LCOV");
         },
         0, "map_preview.svg opened", "", ""},
        {"a sparse 8 GiB outline file claiming the most outlines", map_preview,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             fs::remove(dir / "map.LCOV");
             sparse_file(dir / "map.LCOV", test::le32({2147483647}), eight_gib);
         },
         1, "map.LCOV: file too short for 2147483647 outlines", "", ""},
        {"a road file that is a FIFO reads as empty, without waiting", map_preview,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             ASSERT_EQ(mkfifo((dir / "Grand.ROAD").c_str(), 0644), 0);
         },
         1, "Grand.ROAD: file ends before the road count", "", ""},
        {"temporary names of earlier versions in the way", road_report,
         [](const fs::path& dir, const fs::path&) {
             old_outputs(dir);
             one_road(dir);
             write_file(dir / "ROAD.log.tmp", "left over\n");
             for (int k = 1; k < 100; ++k)
                 write_file(dir / ("ROAD.log.tmp" + std::to_string(k)), "left over\n");
         },
         0, "ROAD.log opened", "", ""},
        {"a link at a replaced output is replaced, not followed", road_report,
         [](const fs::path& dir, const fs::path& outside) {
             one_road(dir);
             fs::create_symlink(outside, dir / "ROAD.log");
         },
         0, "ROAD.log opened", "ROAD.log",
         "1 roads\n\nroad 0 has 2 points\n\n  0.000000   0.000000 \n  100.000000   0.000000 \n\n"},
    };
    // road_merge reads its marker files from drive C:.
    cases.push_back({"a marker file that is /dev/zero", road_merge,
                     [](const fs::path& dir, const fs::path&) {
                         write_file(dir / "Grand.ROAD", "old merged road file");
                         fs::remove_all(test_drive);
                         const fs::path screenshots = fs::path(test_drive) / "Hollowmere/vantrel/scrnshot";
                         fs::create_directories(screenshots);
                         fs::create_directories(fs::path(test_drive) / "aGrand");
                         one_road(fs::path(test_drive) / "aGrand");
                         fs::create_symlink("/dev/zero", screenshots / "IMAGE000.TXT");
                     },
                     1,
                     test_drive +
                         "/Hollowmere/vantrel/scrnshot/IMAGE000.TXT: the text runs on past the first "
                         "1048576 bytes, the most that are read of it",
                     "", ""});
    // Each report of road_net_report, with a link or a FIFO in its place.
    for (const char* report : {"road_node_text.log", "road_path_text.log", "road_data_text.log"}) {
        cases.push_back({"a link at a report", road_net_report, nullptr, 1,
                         std::string("cannot open ") + report, report, ""});
        cases.push_back({"a FIFO at a report", road_net_report, nullptr, 1,
                         std::string("cannot open ") + report, report, "fifo"});
    }
    return cases;
}

TEST(FailurePaths, EachEndsInItsMessageAndKeepsEveryFile) {
    for (const failure_case& c : failure_cases()) {
        SCOPED_TRACE(std::string(c.what) + " " + c.last_line);
        test::temp_dir dir;
        outside_file outside;
        if (c.setup != nullptr) {
            c.setup(dir.path, outside.path);
        } else {
            // A report case: `output` is the report, `output_bytes` says which kind of fault.
            network(dir.path);
            if (c.output_bytes == "fifo") {
                ASSERT_EQ(mkfifo((dir.path / c.output).c_str(), 0644), 0);
            } else {
                fs::create_symlink(outside.path, dir.path / c.output);
            }
        }
        const std::map<std::string, std::string> before = snapshot(dir.path);
        const std::map<std::string, std::string> drive_before = snapshot(test_drive);

        const auto started = std::chrono::steady_clock::now();
        const test::run_result run = test::run_program(c.program, dir.path);
        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
        EXPECT_EQ(last_line(run.out), c.last_line) << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_LT(seconds, 10.0) << "a device or a sparse file must end at once";
        EXPECT_EQ(read_file(outside.path), "a file outside the map folder\n");
        const std::map<std::string, std::string> after = snapshot(dir.path);
        const bool replaced_output = c.setup != nullptr && !c.output.empty();
        for (const auto& [name, bytes] : before) {
            auto found = after.find(name);
            if (c.exit_code == 0 && (name == "ROAD.log" || name == "quad_points_text.log" ||
                                     name == "map.LCOV" || name == "map_preview.svg"))
                continue;  // a successful run replaces its outputs
            if (c.setup == nullptr && name.starts_with("road_") && name != c.output)
                continue;  // reports before the faulty one are written in place
            ASSERT_NE(found, after.end()) << name << " is gone";
            EXPECT_TRUE(test::same_bytes(found->second, bytes)) << name;
        }
        if (replaced_output) {
            EXPECT_EQ(after.at(c.output), c.output_bytes);
        }
        // Nothing new but the outputs of a successful run (and the reports written before a
        // faulty one): no temporary file.
        for (const auto& [name, bytes] : after) {
            if (before.count(name)) continue;
            const bool output = name == "ROAD.log" || name == "quad_points_text.log" || name == "map.LCOV" ||
                                name == "map_preview.svg" || name.starts_with("road_");
            EXPECT_TRUE(output && (c.exit_code == 0 || name.starts_with("road_"))) << "stray " << name;
        }
        EXPECT_EQ(snapshot(test_drive), drive_before);
    }
    fs::remove_all(test_drive);
}

#if defined(MAP_TOOLS_SANITIZE)
TEST(FailurePaths, OutOfMemoryIsARefusal) {
    GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here would allow";
}
#else
TEST(FailurePaths, OutOfMemoryIsARefusal) {
    // A map large enough that map_preview needs more than the smallest address space it
    // starts in. At every limit from there up the run ends with status 0, or 1 with a
    // message ("out of memory" or a reader's own), never with a signal, and an old picture
    // stays as it was whenever the run fails.
    test::temp_dir dir;
    ASSERT_EQ(
        test::run_program(SAMPLE_MAP_PATH, dir.path, {.arguments = {"map", "--scale", "300"}}).exit_code, 0);
    const fs::path map = dir.path / "map";
    write_file(map / "map_preview.svg", "old picture\n");
    int out_of_memory = 0;
    int started = 0;
    for (long megabytes = 8; megabytes <= 256; megabytes += 8) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB of address space");
        const test::run_result run = test::run_program(
            MAP_PREVIEW_PATH, map,
            {.arguments = {}, .file_size_limit = 0, .address_space_limit = megabytes << 20});
        // Below some size the program cannot even be loaded (the loader says so, status 127).
        if (run.exit_code == 127 || run.exit_code == 128 + SIGSEGV) {
            EXPECT_EQ(started, 0) << "a run failed to start above a limit where one started";
            continue;
        }
        ++started;
        ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.exit_code << "\n" << run.out << run.err;
        EXPECT_EQ(run.err, "");
        if (run.exit_code == 1) {
            if (last_line(run.out) == "out of memory") ++out_of_memory;
            EXPECT_EQ(read_file(map / "map_preview.svg"), "old picture\n") << last_line(run.out);
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(map))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
        if (run.exit_code == 0) break;
    }
    EXPECT_GT(out_of_memory, 0) << "no limit made an allocation fail";
}
#endif

/// The names in `dir` that are neither `kept` nor an output the program is writing.
std::vector<std::string> names_in(const fs::path& dir) { return test::file_names(dir); }

TEST(FailurePaths, SignalsRemoveTheTemporaryFileAndEndTheRun) {
    // map_preview writes its picture while it formats it: a scale-300 map gives a window of
    // some tens of milliseconds in which the output is under way. The signal is sent as soon
    // as the process holds the output open (/proc shows the file it writes).
    test::temp_dir dir;
    ASSERT_EQ(
        test::run_program(SAMPLE_MAP_PATH, dir.path, {.arguments = {"map", "--scale", "300"}}).exit_code, 0);
    const fs::path map = dir.path / "map";
    write_file(map / "map_preview.svg", "old picture\n");
    const std::vector<std::string> before = names_in(map);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        const pid_t child = test::start_program(MAP_PREVIEW_PATH, map);
        const fs::path descriptors = "/proc/" + std::to_string(child) + "/fd";
        bool writing = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!writing && std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator(descriptors, error)) {
                const std::string target = fs::read_symlink(entry.path(), error).string();
                if (target.starts_with(map.string() + "/") &&
                    target.find("map_preview") == std::string::npos && target.find("#") != std::string::npos)
                    writing = true;  // an unnamed file in the map folder
                if (target.find(".map_preview.svg.tmp-") != std::string::npos) writing = true;
            }
        }
        ASSERT_TRUE(writing) << "the run never got to its output";
        kill(child, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(read_file(map / "map_preview.svg"), "old picture\n");
        EXPECT_EQ(names_in(map), before);
    }
}

TEST(FailurePaths, NamedTemporariesGoOnSignalAndFailure) {
    // Where the system has no unnamed files, the temporary file has a name from its open on:
    // a signal removes it and ends the process by that signal, `fail` removes it, and a run
    // holding two outputs leaves both old files when it fails.
    test::temp_dir dir;
    write_file(dir.path / "a.txt", "old a\n");
    write_file(dir.path / "b.txt", "old b\n");
    enum ending { by_signal, by_fail, held_then_fail };
    for (ending how : {by_signal, by_fail, held_then_fail}) {
        SCOPED_TRACE(how);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            use_named_temporaries();
            if (how == held_then_fail) hold_outputs();
            output_file a = open_output("a.txt", "a.txt");
            write_output(a, "new a\n", 6);
            if (how == held_then_fail) {
                commit_output(a);
                output_file b = open_output("b.txt", "b.txt");
                write_output(b, "new b\n", 6);
                commit_output(b);
                if (!fs::exists(dir.path / b.temporary_path)) _exit(125);
                fail("a later stage fails");
            }
            if (!fs::exists(dir.path / a.temporary_path)) _exit(125);
            if (how == by_signal) raise(SIGTERM);
            fail("a later stage fails");
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (how == by_signal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        }
        EXPECT_EQ(read_file(dir.path / "a.txt"), "old a\n");
        EXPECT_EQ(read_file(dir.path / "b.txt"), "old b\n");
        EXPECT_EQ(test::file_names(dir.path), (std::vector<std::string>{"a.txt", "b.txt"}));
    }
}

#else

TEST(FailurePaths, PosixOnly) {
    GTEST_SKIP() << "devices, FIFOs, symbolic links, signals and address-space limits are POSIX matters";
}

#endif

}  // namespace
