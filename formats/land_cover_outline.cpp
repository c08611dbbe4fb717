/*
 * Reads and writes the land-cover outline file. read_land_cover_outline walks one byte_reader
 * through the count, then each record's 12-byte header and its x, z pairs, and stops at the first
 * problem, keeping the records already read. The writers only append: a caller puts the count
 * first with put_outline_count, then one put_outline_record per outline. outline_centimetres turns
 * metres into the stored whole centimetres, or refuses them.
 */
#include "land_cover_outline.hpp"

#include "byte_reader.hpp"

std::vector<outline_record> read_land_cover_outline(std::span<const unsigned char> bytes,
                                                    problem_list& problems) {
    const char* name = outline_file_name;
    std::vector<outline_record> outlines;
    byte_reader reader = make_byte_reader(bytes, name);
    auto left = [&] { return bytes_left(reader); };
    auto take = [&] { return take_i32_le(reader); };
    if (left() < 4) {
        add_problem(problems, "%s: file ends before the road count", name);
        return outlines;
    }
    const std::int32_t count = take();
    if (count < 0) {
        add_problem(problems, "%s: road count %d is negative", name, count);
        return outlines;
    }
    // Every record takes at least its 12 header bytes; checked before anything is allocated.
    if (left() / outline_header_bytes < static_cast<std::size_t>(count)) {
        add_problem(problems, "%s: file too short for %d outlines", name, count);
        return outlines;
    }
    outlines.reserve(static_cast<std::size_t>(count));
    for (std::int32_t r = 0; r < count; ++r) {
        if (left() < outline_header_bytes) {
            add_problem(problems, "%s: file ends inside outline %d", name, r);
            return outlines;
        }
        outline_record outline;
        outline.code = take();
        // The four outline bytes are copied straight from the reader's data; the 12-byte check
        // above guarantees they are there, between the code and the vertex count.
        for (unsigned char& byte : outline.bytes) byte = reader.data[reader.position++];
        const std::int32_t vertices = take();
        if (vertices < 0) {
            add_problem(problems, "%s: outline %d has a negative vertex count (%d)", name, r, vertices);
            return outlines;
        }
        // Divide, don't multiply: the count is checked against the bytes actually there.
        if (left() / outline_vertex_bytes < static_cast<std::size_t>(vertices)) {
            add_problem(problems, "%s: file ends inside outline %d", name, r);
            return outlines;
        }
        // The vector is sized only after that check, so a huge vertex count never allocates more
        // than the bytes left can back: 80 bytes left allow at most 10 vertices.
        outline.vertices.resize(static_cast<std::size_t>(vertices));
        for (outline_vertex& vertex : outline.vertices) {
            vertex.x = take();
            vertex.z = take();
        }
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

std::optional<std::int32_t> outline_centimetres(double metres) {
    const double centimetres = metres * 100.0;
    // Truncation keeps everything strictly between -2^31 - 1 and 2^31; false for NaN too.
    if (!(centimetres > -2147483649.0 && centimetres < 2147483648.0)) return std::nullopt;
    // The cast truncates toward zero: -1.239 m gives -123.9 and is stored as -123.
    return static_cast<std::int32_t>(centimetres);
}

void put_outline_count(byte_buffer& out, std::int32_t count) { put_i32_le(out, count); }

void put_outline_record(byte_buffer& out, std::span<const outline_vertex> vertices) {
    put_i32_le(out, outline_code);
    out.insert(out.end(), outline_bytes, outline_bytes + sizeof outline_bytes);
    // The vertex count is taken from the span's size, so it matches the pairs written after it.
    put_i32_le(out, static_cast<std::int32_t>(vertices.size()));
    for (const outline_vertex& vertex : vertices) {
        put_i32_le(out, vertex.x);
        put_i32_le(out, vertex.z);
    }
}
