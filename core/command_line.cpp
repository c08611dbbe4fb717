/*
 * Answers the options every program shares, --help, -h and --version, and refuses any argument for
 * programs that take none.
 */
#include "command_line.hpp"

#include <cstdio>
#include <cstring>

#include "fail.hpp"

#if !defined(MAP_TOOLS_VERSION)
#error "MAP_TOOLS_VERSION is set by the build"
#endif

const char* map_tools_version() { return MAP_TOOLS_VERSION; }

bool answer_help_or_version(int argc, char** argv, const program_description& program) {
    // Every argument is scanned and the first match wins: for "x --version -h", the version is
    // printed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s\n%s", program.usage, program.help);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program.name, map_tools_version());
            return true;
        }
    }
    return false;
}

void refuse_arguments(int argc, char**, const program_description& program) {
    // fail prints the usage line and ends the run with status 1.
    if (argc > 1) fail("%s", program.usage);
}
