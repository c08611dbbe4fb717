#include "node_path_report.hpp"

#include <algorithm>
#include <string_view>

#include "fixed_format.hpp"
#include "formats/network_files.hpp"
#include "helper_thread.hpp"
#include "point_distance.hpp"
#include "problems.hpp"
#include "program_inputs.hpp"
#include "report_files.hpp"

report_writer node_report;
report_writer path_report;

namespace {

// The inputs, each read front to back through its own buffer, and what is read of them.
stream_reader node_input;
stream_reader path_input;
node_table nodes;
path_table paths;

// Room for the lines of one point: a point line is at most 11 + 3 * (2 + 48) + 1 characters,
// a distance line 1 + 20 + 8.
constexpr std::size_t max_point_lines_length = 256;

/// "%d  %f  %f  %f\n" at `out`: the columns are X, Z, Y, not the file's order.
char* format_point_line(char* out, std::int32_t index, const network_point& point) {
    out = format_integer(out, index);
    out = put_text(out, "  ");
    out = format_fixed_float(out, point.x);
    out = put_text(out, "  ");
    out = format_fixed_float(out, point.z);
    out = put_text(out, "  ");
    out = format_fixed_float(out, point.y);
    return put_text(out, "\n");
}

void report_point_line(report_writer& report, std::int32_t index, const network_point& point) {
    report_wrote(report, format_point_line(report_space(report, max_point_lines_length), index, point));
}

/// The whole metres of a coordinate of a path the reader has checked.
inline std::int32_t checked_whole_metres(float metres) { return static_cast<std::int32_t>(metres); }

/// The lines of point `i` of a checked path at `out`: for i > 0 first "\t%d meters\n" with the
/// distance from point i - 1, then the point line.
char* format_point_lines(char* out, const path_record& path, std::int32_t i) {
    const network_point& point = path.points[i];
    if (i > 0) {
        const network_point& earlier = path.points[i - 1];
        out = put_text(out, "\t");
        out = format_integer(out,
                             point_distance(checked_whole_metres(earlier.x), checked_whole_metres(point.x),
                                            checked_whole_metres(earlier.z), checked_whole_metres(point.z)));
        out = put_text(out, " meters\n");
    }
    return format_point_line(out, i, point);
}

// A long path's lines are formatted on two threads: the points go in pairs of chunks, the
// main thread formatting the first chunk of a pair into the report while a helper formats
// the second into a buffer of its own, which the main thread then writes. Formatting is most
// of the work of a large report. The main thread alone reads, checks and writes, so the
// report, the console and every failure are what they would be with one thread.
constexpr std::int32_t points_per_chunk = 4096;

struct line_chunk {
    const path_record* path;
    std::int32_t first;  // points [first, last)
    std::int32_t last;
    char* end;  // of the text, once formatted
    char text[points_per_chunk * max_point_lines_length];
};

line_chunk helper_chunk;
helper_thread line_formatter;

void format_chunk(void* argument) {
    line_chunk& chunk = *static_cast<line_chunk*>(argument);
    char* out = chunk.text;
    for (std::int32_t i = chunk.first; i < chunk.last; ++i) out = format_point_lines(out, *chunk.path, i);
    chunk.end = out;
}

void report_point_lines(const path_record& path, std::int32_t first, std::int32_t last) {
    for (std::int32_t i = first; i < last; ++i) {
        report_wrote(path_report,
                     format_point_lines(report_space(path_report, max_point_lines_length), path, i));
    }
}

void report_point_lines(const path_record& path) {
    if (path.count <= points_per_chunk) {
        report_point_lines(path, 0, path.count);
        return;
    }
    for (std::int32_t first = 0; first < path.count; first += 2 * points_per_chunk) {
        const std::int32_t middle = std::min(path.count - first, points_per_chunk) + first;
        if (middle == path.count) {
            report_point_lines(path, first, middle);
            break;
        }
        helper_chunk.path = &path;
        helper_chunk.first = middle;
        helper_chunk.last = std::min(path.count - middle, points_per_chunk) + middle;
        start_job(line_formatter, format_chunk, &helper_chunk);
        report_point_lines(path, first, middle);
        finish_job(line_formatter);
        report_text(path_report,
                    std::string_view(helper_chunk.text,
                                     static_cast<std::size_t>(helper_chunk.end - helper_chunk.text)));
    }
}

}  // namespace

void report_path_count(void*, std::int32_t count) {
    report_text(path_report, "number of paths = ");
    report_int(path_report, count);
    report_text(path_report, "\n\n");
}

void report_path(void*, std::int32_t p, const path_record& path) {
    report_text(path_report, "path ");
    report_int(path_report, p);
    report_text(path_report, "  from node ");
    report_int(path_report, path.from_node);
    report_text(path_report, "  to node ");
    report_int(path_report, path.to_node);
    report_text(path_report, "  type = ");
    report_int(path_report, path.type);
    report_text(path_report, "  count = ");
    report_int(path_report, path.count);
    report_text(path_report, "\n\npoints  X  Z  Y\n  Distance\n\n");
    report_point_lines(path);
    report_text(path_report, "\n");
}

void report_nodes(const node_table& table) {
    report_text(node_report, "number of nodes = ");
    report_int(node_report, table.count);
    report_text(node_report, "\n\nnode  X  Z  Y\n\n");
    for (std::int32_t k = 0; k < table.count; ++k) report_point_line(node_report, k, table.positions[k]);
}

void stop_path_formatter() { stop_helper(line_formatter); }

void open_node_and_path_reports() {
    open_network_report(node_report, "road_node_text.log");
    open_network_report(path_report, "road_path_text.log");
}

void write_node_report() {
    open_input_stream(node_file_name, node_input);
    problem_list problems;
    read_node_table(node_input, nodes, problems);
    fail_on_problems(problems);
    close_stream_reader(node_input);
    report_nodes(nodes);
    free_node_table(nodes);
}

void write_path_report() {
    open_input_stream(path_file_name, path_input);
    problem_list problems;
    path_handlers handlers;
    handlers.on_count = report_path_count;
    handlers.on_path = report_path;
    read_paths(path_input, paths, handlers, problems);
    fail_on_problems(problems);
    close_stream_reader(path_input);
    stop_path_formatter();
    free_path_table(paths);
}

void close_node_and_path_reports() {
    close_report(node_report);
    close_report(path_report);
}
