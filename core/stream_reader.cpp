/*
 * Reads a binary file front to back through the reader's buffer, with the file's size taken once
 * at open by seeking to its end. take_bytes and the typed takers go through fill, which moves
 * unread bytes to the buffer's front and refills it. seek_to and skip_bytes move within the buffer
 * when they can; otherwise they reposition the file and empty the buffer. A failed read or seek is
 * recorded once in error and turns later reads into zeros, which report_read_error turns into a
 * problem.
 */
#include "stream_reader.hpp"

#include <bit>
#include <cerrno>
#include <cstring>

#include "byte_order.hpp"
#include "fail.hpp"
#include "file_io.hpp"

#if defined(_WIN32)
// 64-bit seek and tell, so positions past 2 GiB stay exact where long is 32 bits.
#define map_fseek _fseeki64
#define map_ftell _ftelli64
#else
#define map_fseek fseeko
#define map_ftell ftello
#endif

namespace {

/// The reason of the failure just seen, never "success".
int last_error() { return errno != 0 ? errno : EIO; }

/// Makes `count` (at most the buffer's size) bytes available at `next`; after a failed read,
/// zeros.
void fill(stream_reader& reader, std::size_t count) {
    // Counts are checked against the size taken at open, not against what the file holds now.
    if (bytes_left(reader) < count) fail("%s: file ends early", reader.name);
    std::size_t kept = reader.buffered - reader.next;
    if (kept >= count) return;
    // Unread bytes move to the front so that the count asked for lies in one piece from index 0;
    // with buffered 65536 and next 65530, 6 bytes move and up to 65530 more are read after them.
    std::memmove(reader.buffer, reader.buffer + reader.next, kept);
    reader.next = 0;
    reader.buffered = kept;
    if (reader.error == 0) {
        std::uint64_t unread = bytes_left(reader) - kept;
        std::size_t room = sizeof reader.buffer - kept;
        // Reads no further than the size recorded at open, even if the file has grown since.
        std::size_t wanted = unread < room ? static_cast<std::size_t>(unread) : room;
        errno = 0;
        std::size_t got = std::fread(reader.buffer + kept, 1, wanted, reader.file);
        reader.buffered += got;
        if (reader.buffered >= count) return;
        // The file got shorter after it was opened.
        if (!std::ferror(reader.file)) fail("%s: file ends early", reader.name);
        reader.error = last_error();
    }
    // After any failure the missing bytes are zeros, so the caller still gets count bytes.
    std::memset(reader.buffer + reader.buffered, 0, count - reader.buffered);
    reader.buffered = count;
}

}  // namespace

const unsigned char* take_bytes(stream_reader& reader, std::size_t count) {
    fill(reader, count);
    const unsigned char* bytes = reader.buffer + reader.next;
    reader.next += count;
    reader.position += count;
    return bytes;
}

bool open_stream_reader(stream_reader& reader, const char* name) {
    reader.name = name;
    reader.position = 0;
    reader.buffered = 0;
    reader.next = 0;
    reader.error = 0;
    reader.file = open_input_file(name);
    if (reader.file == nullptr) return false;
    errno = 0;
    if (map_fseek(reader.file, 0, SEEK_END) != 0) fail("cannot read %s (%s)", name, std::strerror(errno));
    const auto end = map_ftell(reader.file);
    if (end < 0 || map_fseek(reader.file, 0, SEEK_SET) != 0) {
        fail("cannot read %s (%s)", name, std::strerror(errno));
    }
    reader.size = static_cast<std::uint64_t>(end);
    return true;
}

std::int32_t take_i32_le(stream_reader& reader) { return get_i32_le(take_bytes(reader, 4)); }

float take_f32_le(stream_reader& reader) { return std::bit_cast<float>(get_u32_le(take_bytes(reader, 4))); }

void skip_bytes(stream_reader& reader, std::uint64_t count) {
    const std::uint64_t left = bytes_left(reader);
    seek_to(reader, reader.position + (count < left ? count : left));
}

void seek_to(stream_reader& reader, std::uint64_t position) {
    if (position > reader.size) position = reader.size;
    // Within the buffer, move inside it; elsewhere start again from the file.
    const std::uint64_t buffer_start = reader.position - reader.next;
    // The end of the buffered bytes counts as inside: next then equals buffered, and the next take
    // refills the buffer.
    if (position >= buffer_start && position <= buffer_start + reader.buffered) {
        reader.next = static_cast<std::size_t>(position - buffer_start);
        reader.position = position;
        return;
    }
    errno = 0;
    // Once an error is recorded no further seek is tried, but the position still moves, so
    // bytes_left stays consistent.
    if (reader.error == 0 && map_fseek(reader.file, static_cast<long long>(position), SEEK_SET) != 0) {
        reader.error = last_error();
    }
    reader.position = position;
    reader.buffered = 0;
    reader.next = 0;
}

void close_stream_reader(stream_reader& reader) {
    if (reader.file != nullptr) std::fclose(reader.file);
    reader.file = nullptr;
}

bool report_read_error(const stream_reader& reader, problem_list& problems) {
    if (reader.error == 0) return false;
    add_problem(problems, "cannot read %s (%s)", reader.name, std::strerror(reader.error));
    return true;
}
