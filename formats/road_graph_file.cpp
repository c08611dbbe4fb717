#include "road_graph_file.hpp"

#include <new>

namespace {

static_assert(sizeof(graph_link) == 8, "a link is two 32-bit words");
static_assert(sizeof(graph_node) == 8 + sizeof(graph_link*), "a node is two 32-bit words and a reference");

/// One heap table of `count` zeroed records. Counts are checked against the bytes of the
/// file before they get here, so a table is never much larger than its share of the file.
/// Null, with a problem, when the allocation fails.
template <typename T>
T* allocate_table(std::size_t count, const char* what, problem_list& problems) {
    T* table = new (std::nothrow) T[count]();
    if (table == nullptr) add_problem(problems, "%s: no memory for %zu %s", graph_file_name, count, what);
    return table;
}

bool in_node_range(std::int32_t number) { return number >= 0 && number <= max_graph_node_number; }

/// Reads map size `which` into `size`; false, with a problem, when the file ends first or
/// cannot be read.
bool read_map_size(stream_reader& reader, int which, float& size, problem_list& problems) {
    if (bytes_left(reader) < 4) {
        add_problem(problems, "%s: file ends before map size %d", graph_file_name, which);
        return false;
    }
    size = take_f32_le(reader);
    return !report_read_error(reader, problems);
}

/// Reads node entry `k`, links included. Every value is checked against the packed fields
/// before `record` is filled, so the stored values are the file's; a faulty entry leaves it
/// as it was, with one problem: its first fault, in file order. False when the reading stops: at a problem of
/// a list that does not keep going, or when the file no longer says where the next entry lies, or memory ran
/// out.
bool read_node_entry(stream_reader& reader, std::int32_t k, graph_node& record, problem_list& problems) {
    if (bytes_left(reader) < road_node_header_size) {
        add_problem(problems, "%s: file ends inside road node %d", graph_file_name, k);
        return false;
    }
    const std::int32_t node = take_i32_le(reader);
    take_i32_le(reader);  // ignored_value
    const std::int32_t links = take_i32_le(reader);
    bool sound = true;
    if (!in_node_range(node)) {
        add_problem(problems, "%s: road node %d has node number %d, outside 0 to %d", graph_file_name, k,
                    node, max_graph_node_number);
        if (should_stop(problems)) return false;
        sound = false;
    }
    if (links < 0) {
        add_problem(problems, "%s: road node %d has a negative number of links (%d)", graph_file_name, k,
                    links);
        return false;
    }
    if (links > max_number_of_links && sound) {
        add_problem(problems, "%s: road node %d has %d links, more than %d", graph_file_name, k, links,
                    max_number_of_links);
        if (should_stop(problems)) return false;
        sound = false;
    }
    if (bytes_left(reader) / road_link_size < static_cast<std::uint64_t>(links)) {
        add_problem(problems, "%s: file ends inside road node %d", graph_file_name, k);
        return false;
    }

    graph_link* stored = nullptr;
    if (sound) {
        stored = allocate_table<graph_link>(static_cast<std::size_t>(links) + 1u, "links", problems);
        if (stored == nullptr) return false;
    }
    for (std::int32_t j = 0; j < links; ++j) {
        const std::int32_t target = take_i32_le(reader);
        const std::int32_t cost = take_i32_le(reader);
        if (sound && !in_node_range(target)) {
            add_problem(problems, "%s: link %d of road node %d goes to node number %d, outside 0 to %d",
                        graph_file_name, j, k, target, max_graph_node_number);
            delete[] stored;
            stored = nullptr;
            sound = false;
            if (should_stop(problems)) return false;
        }
        if (sound) {
            graph_link& link = stored[j];
            link.node = static_cast<std::uint32_t>(target);
            link.cost = cost;
            link.link_preset_bits = 0;
        }
    }
    if (!sound) return true;
    record.node = static_cast<std::uint32_t>(node);
    record.safe_radius = safe_radius_value;
    record.number_of_links = static_cast<std::uint32_t>(links);
    record.node_preset_bits = node_preset_pattern;
    record.links = stored;
    return true;
}

}  // namespace

void read_road_graph(stream_reader& reader, road_graph& graph, const road_graph_handlers& handlers,
                     problem_list& problems) {
    if (!read_map_size(reader, 1, graph.map_size_1, problems)) return;
    if (handlers.on_map_size != nullptr && !has_problems(problems)) {
        handlers.on_map_size(handlers.context, 1, graph.map_size_1);
    }
    if (!read_map_size(reader, 2, graph.map_size_2, problems)) return;
    if (handlers.on_map_size != nullptr && !has_problems(problems)) {
        handlers.on_map_size(handlers.context, 2, graph.map_size_2);
    }

    if (bytes_left(reader) < 4) {
        add_problem(problems, "%s: file ends before the number of road nodes", graph_file_name);
        return;
    }
    const std::int32_t count = take_i32_le(reader);
    // A failed read ends the reading before what it took is trusted or handed over. Zeros
    // pass every check of a node entry, so each entry is checked for one after it is read.
    if (report_read_error(reader, problems)) return;
    if (count < 0) {
        add_problem(problems, "%s: number of road nodes %d is negative", graph_file_name, count);
        return;
    }
    // Every node entry is at least 12 bytes.
    if (bytes_left(reader) / road_node_header_size < static_cast<std::uint64_t>(count)) {
        add_problem(problems, "%s: file too short for %d road nodes", graph_file_name, count);
        return;
    }
    if (handlers.on_count != nullptr && !has_problems(problems)) handlers.on_count(handlers.context, count);

    graph.nodes = allocate_table<graph_node>(static_cast<std::size_t>(count), "road nodes", problems);
    if (graph.nodes == nullptr) return;
    graph.count = count;
    for (std::int32_t k = 0; k < count; ++k) {
        if (!read_node_entry(reader, k, graph.nodes[k], problems) || report_read_error(reader, problems))
            return;
        if (handlers.on_node != nullptr && !has_problems(problems)) {
            handlers.on_node(handlers.context, k, graph.nodes[k]);
        }
    }
}

void free_road_graph(road_graph& graph) {
    if (graph.nodes != nullptr) {
        for (std::int32_t k = 0; k < graph.count; ++k) delete[] graph.nodes[k].links;
    }
    delete[] graph.nodes;
    graph = road_graph{};
}

byte_buffer encode_road_graph_file(const road_graph_entry& graph) {
    byte_buffer out;
    put_f32_le(out, graph.map_size_1);
    put_f32_le(out, graph.map_size_2);
    put_i32_le(out, static_cast<std::int32_t>(graph.nodes.size()));
    for (const road_node_entry& node : graph.nodes) {
        put_i32_le(out, node.node);
        put_i32_le(out, node.ignored_value);
        put_i32_le(out, static_cast<std::int32_t>(node.links.size()));
        for (const road_link_entry& link : node.links) {
            put_i32_le(out, link.node);
            put_i32_le(out, link.cost);
        }
    }
    return out;
}
