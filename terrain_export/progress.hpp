#pragma once

#include <cstddef>

// A progress count on standard error, "<what> <done>/<total>" rewritten in place with a
// carriage return, shown only when standard error is a terminal and the run has taken more
// than a second. Nothing of it reaches standard output, so the console stays as documented.

/// Starts counting `total` steps of `what`; the clock of the run starts at the first call.
void start_progress(const char* what, std::size_t total);

/// Reports `done` steps (shown at most a few times a second).
void show_progress(std::size_t done);

/// Ends the count: a shown line is completed with its final figure and a line feed.
void end_progress();
