/*
 * Decodes and encodes the bridge file: a little-endian 32-bit count, then that many fixed-size
 * entries of two ends of three floats each and four trailing words. read_bridge_file checks the
 * count against the table limit and the bytes present. It decodes each entry that fits and passes
 * those with finite ends to visit while the problem list is still empty. It returns the count as
 * read, or -1 when no count can be had. encode_bridge_file writes the same layout back.
 */
#include "bridge_file.hpp"

#include <cmath>

namespace {

bool finite_end(float x, float z) { return std::isfinite(x) && std::isfinite(z); }

}  // namespace

std::int32_t read_bridge_file(std::span<const unsigned char> bytes, problem_list& problems,
                              const std::function<void(std::int32_t, const bridge_file_entry&)>& visit) {
    const char* name = bridge_file_name;
    if (bytes.size() < 4) {
        add_problem(problems, "%s: file ends before the bridge count", name);
        return -1;
    }
    const std::int32_t count = get_i32_le(bytes.data());
    if (count < 0) {
        add_problem(problems, "%s: bridge count %d is negative", name, count);
        return -1;
    }
    if (count > bridge_file_max_bridges) {
        add_problem(problems, "%s: %d bridges, more than the %d the bridge table holds", name, count,
                    bridge_file_max_bridges);
        // A list that keeps going reads on past the table's limit, so later entries are still
        // checked.
        if (should_stop(problems)) return count;
    }
    // Integer division drops a trailing partial entry, which the check below reports as the file
    // ending inside that entry.
    const std::size_t present = (bytes.size() - 4) / bridge_entry_bytes;
    if (present < static_cast<std::size_t>(count)) {
        add_problem(problems, "%s: file ends inside bridge %d", name, static_cast<int>(present));
        if (should_stop(problems)) return count;
    }
    // Only entries wholly in the file are decoded, even when the list keeps going past a short
    // file.
    const std::int32_t readable =
        present < static_cast<std::size_t>(count) ? static_cast<std::int32_t>(present) : count;
    for (std::int32_t k = 0; k < readable; ++k) {
        const unsigned char* entry = bytes.data() + 4 + bridge_entry_bytes * static_cast<std::size_t>(k);
        bridge_file_entry bridge{};
        bridge.end1_x = get_f32_le(entry);
        bridge.end1_y = get_f32_le(entry + 4);
        bridge.end1_z = get_f32_le(entry + 8);
        bridge.end2_x = get_f32_le(entry + 12);
        bridge.end2_y = get_f32_le(entry + 16);
        bridge.end2_z = get_f32_le(entry + 20);
        for (int word = 0; word < 4; ++word) bridge.trailing[word] = get_u32_le(entry + 24 + 4 * word);
        // A not-a-number end would lie in every box and cut every section.
        if (!finite_end(bridge.end1_x, bridge.end1_z) || !finite_end(bridge.end2_x, bridge.end2_z)) {
            add_problem(problems, "%s: bridge %d has an end that is not a finite number", name, k);
            if (should_stop(problems)) return count;
            continue;
        }
        // Once any problem is listed, later entries are still checked but none is handed on.
        if (!has_problems(problems)) visit(k, bridge);
    }
    return count;
}

byte_buffer encode_bridge_file(const std::vector<bridge_file_entry>& bridges) {
    byte_buffer out;
    put_i32_le(out, static_cast<std::int32_t>(bridges.size()));
    for (const bridge_file_entry& bridge : bridges) {
        put_f32_le(out, bridge.end1_x);
        put_f32_le(out, bridge.end1_y);
        put_f32_le(out, bridge.end1_z);
        put_f32_le(out, bridge.end2_x);
        put_f32_le(out, bridge.end2_y);
        put_f32_le(out, bridge.end2_z);
        // The trailing words are written back unchanged, so an encoded entry keeps bytes the
        // reader does not interpret.
        for (std::uint32_t word : bridge.trailing) put_u32_le(out, word);
    }
    return out;
}
