#pragma once

// The options every program answers the same way: --help (or -h) and --version. Each
// program describes itself once; its entry point asks `answer_help_or_version` first and
// returns 0 when that printed something, before it touches any file.

struct program_description {
    /// The program's name, as installed: "road_report".
    const char* name;
    /// Its usage line, printed first by --help and by every refusal of its arguments:
    /// "usage: road_report (run in a map folder; no arguments)".
    const char* usage;
    /// What --help prints after the usage line: what the program reads and writes, and
    /// where README.md tells more. Ends with a line feed.
    const char* help;
};

/// The project's version, one for every program (set in CMake).
const char* map_tools_version();

/// When one of the arguments is "--help" or "-h", prints the usage line and the help text
/// on standard output and returns true; when one is "--version", prints "NAME VERSION" and
/// returns true. Otherwise prints nothing and returns false.
bool answer_help_or_version(int argc, char** argv, const program_description& program);

/// For a program that takes no arguments: any argument ends the run with the usage line
/// and exit status 1.
void refuse_arguments(int argc, char** argv, const program_description& program);
