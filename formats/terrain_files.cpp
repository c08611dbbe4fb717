#include "terrain_files.hpp"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "byte_order.hpp"
#include "file_io.hpp"
#include "mapped_file.hpp"

std::span<const unsigned char> terrain_data;
std::span<const unsigned char> rgb_data;
std::uint16_t row_length = 0;
std::uint16_t row_count = 0;
float height_min = 0;
float height_max = 0;
terrain_sector** terrain_sectors = nullptr;

namespace {

mapped_file terrain_file;
mapped_file rgb_file;

/// The header fields the tools use; the leading word is not interpreted.
struct sector_file_header {
    std::uint16_t row_length;
    std::uint16_t row_count;
    float height_min;
    float height_max;
};

sector_file_header decode_header(const unsigned char* header) {
    return {get_u16_le(header + 4), get_u16_le(header + 6), get_f32_le(header + 8), get_f32_le(header + 12)};
}

/// data + offset, or null when the offset lies outside data (its end still counts as inside).
const unsigned char* reference_into(std::span<const unsigned char> data, std::int32_t offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) > data.size()) return nullptr;
    return data.data() + offset;
}

terrain_sector decode_record(const unsigned char* record) {
    terrain_sector sector{};
    sector.number_of_points = get_u16_le(record);
    sector.aux_words[0] = get_u16_le(record + 2);
    sector.number_of_polygons = get_u16_le(record + 4);
    sector.aux_words[1] = get_u16_le(record + 6);
    sector.aux_words[2] = get_u16_le(record + 8);
    sector.aux_words[3] = get_u16_le(record + 10);
    sector.aux_words[4] = get_u16_le(record + 12);
    // The word at offset 14 is dropped.
    sector.heights = reference_into(terrain_data, get_i32_le(record + 16));
    sector.point_xz = reference_into(terrain_data, get_i32_le(record + 20));
    sector.vertex_indices = reference_into(terrain_data, get_i32_le(record + 24));
    sector.polygon_codes = reference_into(terrain_data, get_i32_le(record + 28));
    sector.type_runs = reference_into(terrain_data, get_i32_le(record + 32));
    sector.aux_block = reference_into(terrain_data, get_i32_le(record + 36));
    sector.rgb_offset_1 = get_i32_le(record + 40);
    sector.rgb_offset_2 = get_i32_le(record + 44);
    sector.rgb_block_1 = reference_into(rgb_data, sector.rgb_offset_1);
    sector.rgb_block_2 = reference_into(rgb_data, sector.rgb_offset_2);
    return sector;
}

void record_cut_short(problem_list& problems, int row, int column) {
    add_problem(problems, "%s: file ends before the record of sector row %d, column %d is complete",
                sector_table_file_name, row, column);
}

/// Checked before anything is allocated, so that a short file announcing a huge grid
/// allocates nothing. `file_size` is at least the header's size.
bool check_records_present(std::uintmax_t file_size, sector_file_header header, problem_list& problems) {
    std::uintmax_t announced = std::uintmax_t{header.row_count} * header.row_length;
    // Divide, don't multiply: the count of whole records that are there.
    std::uintmax_t present = (file_size - sector_header_size) / sector_record_size;
    if (present < announced) {
        record_cut_short(problems, static_cast<int>(present / header.row_length),
                         static_cast<int>(present % header.row_length));
        return false;
    }
    return true;
}

void say(terrain_progress progress, const char* line) {
    if (progress != nullptr) progress(line);
}

bool allocate_sector_table(sector_file_header header, problem_list& problems, terrain_progress progress) {
    say(progress, "Allocating memory for sectors ...");
    // A request for no bytes counts as a failed allocation: a map without rows or columns
    // has no sector to export.
    if (header.row_count > 0) terrain_sectors = new (std::nothrow) terrain_sector*[header.row_count]();
    if (terrain_sectors == nullptr) {
        add_problem(problems, "No memory for terrain_sectors ...");
        return false;
    }
    row_count = header.row_count;
    row_length = header.row_length;
    height_min = header.height_min;
    height_max = header.height_max;
    for (int row = 0; row < row_count; ++row) {
        if (row_length > 0) terrain_sectors[row] = new (std::nothrow) terrain_sector[row_length];
        if (terrain_sectors[row] == nullptr) {
            add_problem(problems, "No memory for terrain_sectors[%d]", row);
            return false;
        }
    }
    say(progress, "Memory for sectors allocated ...");
    return true;
}

/// Decodes the records row after row; `next_record` yields each record's 48 bytes, or null
/// when it cannot (and has said why).
template <typename next_record_function>
bool fill_sector_table(next_record_function next_record) {
    for (int row = 0; row < row_count; ++row) {
        for (int column = 0; column < row_length; ++column) {
            const unsigned char* record = next_record(row, column);
            if (record == nullptr) return false;
            terrain_sectors[row][column] = decode_record(record);
        }
    }
    return true;
}

/// Closes the sector table's stream and the mapped files' descriptors however the load ends.
struct terrain_file_closer {
    std::FILE* sector_file = nullptr;
    ~terrain_file_closer() {
        close_mapped_file(terrain_file);
        if (sector_file != nullptr) std::fclose(sector_file);
        close_mapped_file(rgb_file);
    }
};

}  // namespace

bool load_terrain(problem_list& problems, terrain_progress progress) {
    terrain_file_closer files;
    auto refuse = [&](const char* format, const char* name) {
        add_problem(problems, format, name);
        return false;
    };
    files.sector_file = open_input_file(sector_table_file_name);
    if (files.sector_file == nullptr) return refuse("cannot open %s", sector_table_file_name);
    say(progress, "default.sec opened");
    if (!open_mapped_file(terrain_file_name, terrain_file))
        return refuse("cannot open %s", terrain_file_name);
    say(progress, "terrain.ffp opened");
    if (!open_mapped_file(rgb_file_name, rgb_file)) return refuse("cannot open %s", rgb_file_name);
    say(progress, "default.rgb opened");

    // The geometry and colour files can be gigabytes and a run exports one sector, so they
    // are mapped rather than read: a page costs time and memory only once it is touched.
    // An empty file cannot be mapped and fails as an allocation of no bytes would.
    say(progress, "Allocating memory for terrain data ...");
    if (!map_whole_file(terrain_file)) return refuse("%s", "No memory for terrain data ...");
    say(progress, "Reading terrain data ...");
    terrain_data = terrain_file.bytes;

    say(progress, "Allocating memory for rgb data ...");
    if (!map_whole_file(rgb_file)) return refuse("%s", "No memory for rgb data ...");
    say(progress, "Reading rgb data ...");
    rgb_data = rgb_file.bytes;

    unsigned char header[sector_header_size];
    if (std::fread(header, 1, sizeof header, files.sector_file) != sizeof header) {
        if (std::ferror(files.sector_file)) return refuse("cannot read %s", sector_table_file_name);
        return refuse("%s: file ends inside the header", sector_table_file_name);
    }
    std::error_code error;
    std::uintmax_t file_size = std::filesystem::file_size(sector_table_file_name, error);
    if (error) {
        add_problem(problems, "cannot read %s (%s)", sector_table_file_name, error.message().c_str());
        return false;
    }
    sector_file_header sizes = decode_header(header);
    if (!check_records_present(file_size, sizes, problems)) return false;
    if (!allocate_sector_table(sizes, problems, progress)) return false;

    // The records go through the stream one at a time, so the table is all that stays.
    unsigned char record[sector_record_size];
    const bool filled = fill_sector_table([&](int row, int column) -> const unsigned char* {
        if (std::fread(record, 1, sizeof record, files.sector_file) != sizeof record) {
            if (std::ferror(files.sector_file)) {
                add_problem(problems, "cannot read %s", sector_table_file_name);
            } else {
                record_cut_short(problems, row, column);
            }
            return nullptr;
        }
        return record;
    });
    if (!filled) return false;
    say(progress, "3d terrain loaded ...");
    return true;
}

bool load_terrain_from_bytes(std::span<const unsigned char> sector_file,
                             std::span<const unsigned char> terrain, std::span<const unsigned char> rgb,
                             problem_list& problems) {
    free_terrain();
    terrain_data = terrain;
    rgb_data = rgb;
    if (sector_file.size() < sector_header_size) {
        add_problem(problems, "%s: file ends inside the header", sector_table_file_name);
        return false;
    }
    sector_file_header sizes = decode_header(sector_file.data());
    if (!check_records_present(sector_file.size(), sizes, problems)) return false;
    if (!allocate_sector_table(sizes, problems, nullptr)) return false;
    std::size_t position = sector_header_size;
    return fill_sector_table([&](int, int) {
        const unsigned char* record = sector_file.data() + position;
        position += sector_record_size;
        return record;
    });
}

void free_terrain() {
    if (terrain_sectors != nullptr) {
        for (int row = 0; row < row_count; ++row) delete[] terrain_sectors[row];
        delete[] terrain_sectors;
    }
    terrain_sectors = nullptr;
    row_count = 0;
    row_length = 0;
    height_min = 0;
    height_max = 0;
    terrain_data = {};
    rgb_data = {};
    unmap_file(terrain_file);
    unmap_file(rgb_file);
}

namespace {

/// False, with the problem, unless `size` bytes from `start` lie inside "terrain.ffp".
/// `what` names the array in the message; an empty array lies anywhere.
bool terrain_bytes_present(const unsigned char* start, std::size_t size, const char* what, int row,
                           int column, problem_list& problems) {
    if (size == 0) return true;
    if (start == nullptr) {
        add_problem(problems, "%s: the %s of sector row %d, column %d start outside the file",
                    terrain_file_name, what, row, column);
        return false;
    }
    std::size_t offset = static_cast<std::size_t>(start - terrain_data.data());
    if (terrain_data.size() - offset < size) {
        // Both fit an int: the offset was read as an int32, and an array is at most 65535
        // polygons of 127 two-byte entries.
        add_problem(
            problems,
            "%s: the %s of sector row %d, column %d (%d bytes at offset %d) run past the end of the file",
            terrain_file_name, what, row, column, static_cast<int>(size), static_cast<int>(offset));
        return false;
    }
    return true;
}

/// Surfaces, and so valid types of a polygon that gives triangles, are 1 to 61.
constexpr unsigned last_surface_type = terrain_type_count - 1;

}  // namespace

std::string sector_name(int row, int column) {
    // Three digits at least; an int has at most eleven characters.
    char name[32];
    std::snprintf(name, sizeof name, "%03dx%03d", row, column);
    return name;
}

sector_span sector_span_of(const sector_view& sector) {
    sector_span span{true, 0, 0, 0, 0};
    if (sector.number_of_points == 0) return span;
    // Only the positions: a pass over the points of every sector of a large map.
    const unsigned char* xz = sector.point_xz;
    span = {false, static_cast<std::int16_t>(get_u16_le(xz)), static_cast<std::int16_t>(get_u16_le(xz)),
            static_cast<std::int16_t>(get_u16_le(xz + 2)), static_cast<std::int16_t>(get_u16_le(xz + 2))};
    for (std::size_t i = 1; i < sector.number_of_points; ++i) {
        const int x = static_cast<std::int16_t>(get_u16_le(xz + 4 * i));
        const int z = static_cast<std::int16_t>(get_u16_le(xz + 4 * i + 2));
        span.min_x = x < span.min_x ? x : span.min_x;
        span.max_x = x > span.max_x ? x : span.max_x;
        span.min_z = z < span.min_z ? z : span.min_z;
        span.max_z = z > span.max_z ? z : span.max_z;
    }
    return span;
}

std::uint32_t sector_triangle_count(const sector_view& sector) {
    std::uint32_t triangles = 0;
    for (int k = 0; k < sector.number_of_polygons; ++k) {
        const unsigned vertex_count = sector.polygon_codes[k] & polygon_vertex_count_bits;
        if (vertex_count >= 3) triangles += vertex_count - 2;
    }
    return triangles;
}

std::optional<sector_view> check_sector(int row, int column, sector_check what, problem_list& problems) {
    if (row < 0 || row >= row_count || column < 0 || column >= row_length) {
        add_problem(problems, "no sector at row %d, column %d: the map has %d rows of %d sectors", row,
                    column, row_count, row_length);
        return std::nullopt;
    }
    const terrain_sector& sector = terrain_sectors[row][column];
    const std::size_t points = sector.number_of_points;
    if (!terrain_bytes_present(sector.heights, 2 * points, "heights", row, column, problems) ||
        !terrain_bytes_present(sector.point_xz, 4 * points, "point positions", row, column, problems)) {
        return std::nullopt;
    }
    sector_view view{row,
                     column,
                     sector.number_of_points,
                     sector.number_of_polygons,
                     sector.heights,
                     sector.point_xz,
                     sector.polygon_codes,
                     sector.vertex_indices,
                     sector.type_runs};
    if (what == sector_check::points) return view;

    if (!terrain_bytes_present(sector.polygon_codes, sector.number_of_polygons, "polygon codes", row, column,
                               problems)) {
        return std::nullopt;
    }
    // The counts are at most 65535 polygons of 127 vertices, far from any overflow.
    std::size_t vertex_entries = 0;
    std::size_t runs_opened = 0;
    for (int k = 0; k < sector.number_of_polygons; ++k) {
        vertex_entries += sector.polygon_codes[k] & polygon_vertex_count_bits;
        if ((sector.polygon_codes[k] & polygon_new_run_bit) != 0) ++runs_opened;
    }
    if (!terrain_bytes_present(sector.vertex_indices, vertex_entries * sector_vertex_entry_size(points),
                               "vertex lists", row, column, problems)) {
        return std::nullopt;
    }
    // Run 0 and one more for every code with bit 7 set; without polygons nothing is read.
    if (!terrain_bytes_present(sector.type_runs, sector.number_of_polygons > 0 ? runs_opened + 1 : 0,
                               "type runs", row, column, problems)) {
        return std::nullopt;
    }

    bool sound = true;
    for_each_sector_polygon(
        view, [&](int k, std::size_t type_position, std::size_t first_entry, unsigned vertex_count) {
            if (!sound || vertex_count < 3) return;
            // Surface numbers start at 1 and the surface list ends at 61: type 0 or a type past
            // the table would name no surface, and readers of an object would then read past
            // their surface list.
            const unsigned type = sector.type_runs[type_position];
            if (type < 1 || type > last_surface_type) {
                add_problem(
                    problems,
                    "terrain.ffp: polygon %d of sector row %d, column %d has terrain type %u, which names "
                    "no surface (types 1 to %u do)",
                    k, row, column, type, last_surface_type);
                sound = false;
                return;
            }
            // The entry size decided once a polygon, not once a vertex: every vertex of every
            // sector of a large map passes here.
            const bool byte_entries = sector_vertex_entry_size(points) == 1;
            const unsigned char* entries = sector.vertex_indices + first_entry * (byte_entries ? 1 : 2);
            for (unsigned j = 0; j < vertex_count; ++j) {
                const unsigned vertex = byte_entries ? entries[j] : get_u16_le(entries + 2 * j);
                if (vertex >= points) {
                    add_problem(
                        problems,
                        "terrain.ffp: polygon %d of sector row %d, column %d uses point %u, but the sector "
                        "has only %d points",
                        k, row, column, vertex, sector.number_of_points);
                    sound = false;
                    return;
                }
            }
        });
    if (!sound) return std::nullopt;
    return view;
}
