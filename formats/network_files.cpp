#include "network_files.hpp"

#include <cmath>
#include <new>

namespace {

/// One heap table of `count` records, zeroed when `zeroed` (the point block is filled
/// completely before anything reads it, so it is not). Counts are checked against the bytes
/// of the file before they get here, so a table is never much larger than its share of the
/// file. Null, with a problem, when the allocation fails.
template <typename T>
T* allocate_table(std::size_t count, bool zeroed, const char* file_name, const char* what,
                  problem_list& problems) {
    T* table = zeroed ? new (std::nothrow) T[count]() : new (std::nothrow) T[count];
    if (table == nullptr) add_problem(problems, "%s: no memory for %zu %s", file_name, count, what);
    return table;
}

/// X, Y and Z of a node position or point; the caller has checked that 12 bytes are left.
network_point take_point(stream_reader& reader) {
    const unsigned char* bytes = take_buffered_bytes(reader, network_point_size);
    return network_point{get_f32_le(bytes), get_f32_le(bytes + 4), get_f32_le(bytes + 8)};
}

/// Reads the four header fields of path `p` and checks that its points are all there; false,
/// with a problem, when they are not.
bool read_path_header(stream_reader& reader, std::int32_t p, path_record& path, problem_list& problems) {
    if (bytes_left(reader) < path_header_size) {
        add_problem(problems, "%s: file ends inside path %d", path_file_name, p);
        return false;
    }
    path.from_node = take_i32_le(reader);
    path.to_node = take_i32_le(reader);
    path.type = take_i32_le(reader);
    path.count = take_i32_le(reader);
    if (path.count < 0) {
        add_problem(problems, "%s: path %d has a negative count (%d)", path_file_name, p, path.count);
        return false;
    }
    // Divide, don't multiply: the count is checked against the bytes actually there.
    if (bytes_left(reader) / network_point_size < static_cast<std::uint64_t>(path.count)) {
        add_problem(problems, "%s: file ends inside path %d", path_file_name, p);
        return false;
    }
    return true;
}

/// Whether the whole part of `metres` fits an int32: every float strictly between these
/// truncates into the int32 range; false for not-a-number and the infinities.
bool fits_whole_metres(float metres) { return metres > -2147483904.0f && metres < 2147483648.0f; }

/// Every point of a path of two or more points enters a distance, so its X and Z must have
/// whole parts that fit an int32. False, with a problem naming the first point that does
/// not, otherwise true.
bool check_distance_points(const path_record& path, std::int32_t p, problem_list& problems) {
    if (path.count < 2) return true;
    for (std::int32_t i = 0; i < path.count; ++i) {
        const float x = path.points[i].x;
        const float z = path.points[i].z;
        if (fits_whole_metres(x) && fits_whole_metres(z)) continue;
        const bool x_fits = fits_whole_metres(x);
        const char* axis = x_fits ? "Z" : "X";
        const float value = x_fits ? z : x;
        if (!std::isfinite(value)) {
            add_problem(problems, "%s: %s of point %d of path %d is not a finite number", path_file_name,
                        axis, i, p);
        } else {
            add_problem(problems, "%s: %s of point %d of path %d (%f) does not fit a 32-bit integer",
                        path_file_name, axis, i, p, static_cast<double>(value));
        }
        return false;
    }
    return true;
}

void put_point(byte_buffer& out, const network_point_entry& point) {
    put_f32_le(out, point.x);
    put_f32_le(out, point.y);
    put_f32_le(out, point.z);
}

}  // namespace

void read_node_table(stream_reader& reader, node_table& nodes, problem_list& problems) {
    if (bytes_left(reader) < 4) {
        add_problem(problems, "%s: file ends before the number of nodes", node_file_name);
        return;
    }
    const std::int32_t count = take_i32_le(reader);
    if (count < 0) {
        add_problem(problems, "%s: number of nodes %d is negative", node_file_name, count);
        return;
    }
    const std::uint64_t room = bytes_left(reader) / network_point_size;
    if (room < static_cast<std::uint64_t>(count)) {
        add_problem(problems, "%s: file ends inside node position %llu", node_file_name,
                    static_cast<unsigned long long>(room));
        return;
    }
    nodes.positions = allocate_table<network_point>(static_cast<std::size_t>(count), true, node_file_name,
                                                    "node positions", problems);
    if (nodes.positions == nullptr) return;
    nodes.count = count;
    for (std::int32_t k = 0; k < count; ++k) nodes.positions[k] = take_point(reader);
    // A failed read leaves zeros, which pass every check above.
    report_read_error(reader, problems);
}

void free_node_table(node_table& nodes) {
    delete[] nodes.positions;
    nodes = node_table{};
}

void read_paths(stream_reader& reader, path_table& paths, const path_handlers& handlers,
                problem_list& problems) {
    if (bytes_left(reader) < 4) {
        add_problem(problems, "%s: file ends before the number of paths", path_file_name);
        return;
    }
    const std::int32_t count = take_i32_le(reader);
    // A failed read ends the reading before what it took is trusted or handed over.
    if (report_read_error(reader, problems)) return;
    if (count < 0) {
        add_problem(problems, "%s: number of paths %d is negative", path_file_name, count);
        return;
    }
    if (bytes_left(reader) / path_header_size < static_cast<std::uint64_t>(count)) {
        add_problem(problems, "%s: file too short for %d paths", path_file_name, count);
        return;
    }
    paths.paths =
        allocate_table<path_record>(static_cast<std::size_t>(count), true, path_file_name, "paths", problems);
    if (paths.paths == nullptr) return;
    paths.count = count;
    if (handlers.on_count != nullptr && !has_problems(problems)) handlers.on_count(handlers.context, count);

    // First pass: the headers only, stepping over the points, to size the point block. A
    // header that is cut or holds a negative count leaves the paths after it out of reach; a
    // list that keeps going still hears of the points of the paths before it.
    const std::uint64_t first_path_offset = reader.position;
    std::uint64_t total = 0;
    std::int32_t whole = 0;  // paths with their points all there
    for (; whole < count; ++whole) {
        if (!read_path_header(reader, whole, paths.paths[whole], problems)) {
            paths.paths[whole] = path_record{};
            if (should_stop(problems)) return;
            break;
        }
        const auto points = static_cast<std::uint64_t>(paths.paths[whole].count);
        total += points;
        skip_bytes(reader, points * network_point_size);
    }
    if (report_read_error(reader, problems)) return;

    // Second pass: back to the first path, reading the points of each path into its slice.
    seek_to(reader, first_path_offset);
    paths.point_block = allocate_table<network_point>(static_cast<std::size_t>(total), false, path_file_name,
                                                      "points", problems);
    if (paths.point_block == nullptr) return;
    paths.number_of_points = static_cast<std::size_t>(total);
    network_point* next_free = paths.point_block;
    for (std::int32_t p = 0; p < whole; ++p) {
        path_record& path = paths.paths[p];
        take_buffered_bytes(reader, path_header_size);  // read in the first pass
        path.points = next_free;
        for (std::int32_t i = 0; i < path.count; ++i) path.points[i] = take_point(reader);
        next_free += path.count;
        if (report_read_error(reader, problems)) return;
        if (!check_distance_points(path, p, problems)) {
            if (should_stop(problems)) return;
        } else if (handlers.on_path != nullptr && !has_problems(problems)) {
            handlers.on_path(handlers.context, p, path);
        }
    }
}

void free_path_table(path_table& paths) {
    delete[] paths.paths;
    delete[] paths.point_block;
    paths = path_table{};
}

byte_buffer encode_node_position_file(const std::vector<network_point_entry>& nodes) {
    byte_buffer out;
    put_i32_le(out, static_cast<std::int32_t>(nodes.size()));
    for (const network_point_entry& node : nodes) put_point(out, node);
    return out;
}

byte_buffer encode_path_file(const std::vector<path_entry>& paths) {
    byte_buffer out;
    put_i32_le(out, static_cast<std::int32_t>(paths.size()));
    for (const path_entry& path : paths) {
        put_i32_le(out, path.from_node);
        put_i32_le(out, path.to_node);
        put_i32_le(out, path.type);
        put_i32_le(out, static_cast<std::int32_t>(path.points.size()));
        for (const network_point_entry& point : path.points) put_point(out, point);
    }
    return out;
}
