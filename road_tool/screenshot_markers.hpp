#pragma once

#include "formats/marker_file.hpp"

// The road tool's stage over the screenshot marker files (their layout:
// formats/marker_file.hpp).

/// Stage: reads the marker files from number 0 up to the first number that has no file
/// into `markers` and `marker_count`.
void read_screenshot_markers();

/// True when the file at `path` can be opened for reading, or is a directory, which then
/// stops the run as a file that cannot be read (on every platform).
bool file_exists(const char* path);
