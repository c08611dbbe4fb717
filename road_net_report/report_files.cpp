/*
 * Creates a report, ending the run with its name when that fails.
 */
#include "report_files.hpp"

#include <cstdio>

#include "fail.hpp"

void open_network_report(report_writer& report, const char* name) {
    if (!open_report(report, name)) fail("cannot open %s", name);
    std::printf("%s opened\n", name);
}
