#pragma once

#include "report_writer.hpp"
#include "stream_reader.hpp"

// How road_net_report opens its reports: a report that cannot be created ends the run with
// "cannot open <name>", one that opens prints "<name> opened". Its inputs open as every
// program's do (program_inputs.hpp): read front to back through a buffer, not whole, so what
// a report keeps of a file is all the memory it takes.

/// Creates the report `name` in the working directory.
void open_network_report(report_writer& report, const char* name);
