/*
 * Compares bytes held in memory with a file's content, piece by piece, through a file_comparison.
 * begin_comparison opens the file and resets the state, compare_bytes reads and matches chunks no
 * larger than the buffer, and end_comparison requires the file to end there and closes it.
 */
#include "file_compare.hpp"

#include <cstring>

bool begin_comparison(file_comparison& comparison, const char* path) {
    comparison.file = std::fopen(path, "rb");
    comparison.same = true;
    comparison.compared = 0;
    return comparison.file != nullptr;
}

void compare_bytes(file_comparison& comparison, const char* bytes, std::size_t size) {
    while (comparison.same && size > 0) {
        // A short read counts as a mismatch. After the first mismatch, later calls return at once.
        const std::size_t chunk = size < sizeof comparison.buffer ? size : sizeof comparison.buffer;
        if (std::fread(comparison.buffer, 1, chunk, comparison.file) != chunk ||
            std::memcmp(comparison.buffer, bytes, chunk) != 0) {
            comparison.same = false;
            return;
        }
        comparison.compared += chunk;
        bytes += chunk;
        size -= chunk;
    }
}

void compare_sink(void* context, const char* bytes, std::size_t size) {
    compare_bytes(*static_cast<file_comparison*>(context), bytes, size);
}

bool end_comparison(file_comparison& comparison) {
    // A file that never opened compares as different.
    if (comparison.file == nullptr) return false;
    // The file must end where the bytes end, and must have been read without an error.
    const bool same =
        comparison.same && std::fgetc(comparison.file) == EOF && std::ferror(comparison.file) == 0;
    std::fclose(comparison.file);
    comparison.file = nullptr;
    return same;
}

bool file_holds(const char* path, const void* bytes, std::size_t size) {
    // static keeps the 64 KiB buffer off the stack, and every call reuses it.
    static file_comparison comparison;
    if (!begin_comparison(comparison, path)) return false;
    compare_bytes(comparison, static_cast<const char*>(bytes), size);
    return end_comparison(comparison);
}
