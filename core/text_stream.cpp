/*
 * Reads a whole file, up to a byte cap, into memory and hands it out one character at a time under
 * Windows text-mode rules. cut records that the cap was reached, so that reading or skipping past
 * the kept bytes ends the run instead of looking like end of file.
 */
#include "text_stream.hpp"

#include "fail.hpp"
#include "file_io.hpp"

bool open_text_stream(const char* path, text_stream& stream, std::size_t max_bytes) {
    stream.position = 0;
    stream.name = path;
    // One byte more than is kept tells whether the file goes on.
    if (!read_whole_file(path, path, stream.bytes, max_bytes + 1)) return false;
    stream.cut = stream.bytes.size() > max_bytes;
    if (stream.cut) stream.bytes.resize(max_bytes);
    return true;
}

namespace {

[[noreturn]] void fail_cut(const text_stream& stream) {
    fail("%s: the text runs on past the first %zu bytes, the most that are read of it", stream.name,
         stream.bytes.size());
}

}  // namespace

int text_getc(text_stream& stream) {
    while (stream.position < stream.bytes.size()) {
        unsigned char c = stream.bytes[stream.position];
        if (c == ctrl_z) return text_end_of_file;
        ++stream.position;
        // A carriage return is skipped and the loop takes the byte after it, so "a\r\nb" reads as
        // a, line feed, b.
        if (c != '\r') return c;
    }
    if (stream.cut) fail_cut(stream);
    return text_end_of_file;
}

void text_skip(text_stream& stream, std::size_t count) {
    std::size_t left = stream.bytes.size() - stream.position;
    if (count > left && stream.cut) fail_cut(stream);
    stream.position += count < left ? count : left;
}
