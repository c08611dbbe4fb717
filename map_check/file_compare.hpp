#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Compares bytes made in memory with a file on disk as they come, chunk by chunk, so that
// a report of hundreds of megabytes is checked without being written or held whole.

struct file_comparison {
    std::FILE* file = nullptr;
    bool same = true;
    std::uint64_t compared = 0;
    char buffer[1 << 16];
};

/// Starts comparing with the file at `path`; false when it cannot be opened.
bool begin_comparison(file_comparison& comparison, const char* path);

/// The next `size` bytes of what the file should hold.
void compare_bytes(file_comparison& comparison, const char* bytes, std::size_t size);

/// A report sink (core/report_writer.hpp) that compares: `context` is a file_comparison.
void compare_sink(void* context, const char* bytes, std::size_t size);

/// True when everything given matched and the file holds nothing more; closes the file.
bool end_comparison(file_comparison& comparison);

/// Whether the file at `path` holds exactly `size` bytes from `bytes`.
bool file_holds(const char* path, const void* bytes, std::size_t size);
