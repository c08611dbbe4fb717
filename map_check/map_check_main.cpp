/*
 * Parses the command line, moves into the folder given, runs check_map and writes its report to
 * standard output as text or, with --json, as JSON. Options and the folder may come in any order,
 * but at most one folder is taken. The exit status is 2 for a usage fault or a folder that cannot
 * be opened, 1 when the report counts any error or standard output cannot be flushed, and 0
 * otherwise, warnings included.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "command_line.hpp"
#include "map_check.hpp"

namespace {

const program_description program{
    "map_check", "usage: map_check [--json] [--unit-metres X] [DIR]",
    "Reads every map file in DIR (default: the working folder) and lists, per file, what it holds and\n"
    "every problem: errors (what a program of the map refuses, in its words) and warnings (bridges\n"
    "that cut nothing, roads that turn straight back, points beyond the terrain, outputs that no\n"
    "longer match their inputs). Writes nothing. --json prints the same as one JSON document;\n"
    "--unit-metres X takes a terrain unit as X metres (default 1).\n"
    "Exit status 0 without errors (warnings allowed), 1 with any error, 2 for a usage fault.\n"
    "More in README.md, section map_check.\n"};

/// A usage fault: one line, the usage line unless `message` says more, and status 2.
int refuse_usage(const std::string& message = std::string()) {
    // Usage faults go to standard output, like the report itself.
    std::printf("%s\n", message.empty() ? program.usage : message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (answer_help_or_version(argc, argv, program)) return 0;
    bool json = false;
    check_options options;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json") {
            json = true;
        } else if (argument == "--unit-metres") {
            // "--unit-metres" as the last argument has no value to take.
            if (i + 1 >= argc) return refuse_usage();
            const char* text = argv[++i];
            char* end = nullptr;
            // errno is cleared so that an ERANGE seen below comes from this strtod call. Refused
            // are an empty number, trailing text ("2m" stops end at 'm'), overflow, infinity or
            // NaN, and zero or negative values; "1.5" is accepted.
            errno = 0;
            const double value = std::strtod(text, &end);
            if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value <= 0)
                return refuse_usage();
            options.unit_metres = value;
        } else if (!argument.empty() && argument[0] == '-') {
            // Any other argument that starts with a dash, a lone "-" included, is an unknown
            // option.
            return refuse_usage();
        } else if (folder != nullptr) {
            // A second folder argument is refused.
            return refuse_usage();
        } else {
            folder = argv[i];
        }
    }
    // check_map reads the working folder, so the folder is made the working folder before the
    // check starts.
    if (folder != nullptr) {
        std::error_code error;
        std::filesystem::current_path(folder, error);
        if (error)
            return refuse_usage(std::string("cannot open folder ") + folder + " (" + error.message() + ")");
    }
    const check_report report = check_map(options);
    const std::string text = json ? format_json_report(report) : format_text_report(report);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // A failed flush, such as on a full disk, gives status 1 even when the report counts no
    // errors.
    if (std::fflush(stdout) != 0) return 1;
    return report.errors > 0 ? 1 : 0;
}
