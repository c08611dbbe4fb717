/*
 * Writes a rectangle of terrain sectors as one binary glTF file, making two passes over the
 * sectors. The first pass checks every sector and records its point count, its triangle count per
 * terrain type and the bounds of its positions. From those records alone, the binary chunk's size
 * and the complete JSON chunk are built, so the file length is known and tested against the u32
 * limit before the output is opened. The second pass rereads each sector that has triangles and
 * streams its positions, averaged normals and per-type index arrays through a one-mebibyte buffer.
 * The bytes come out in exactly the order the JSON's buffer views describe, and sectors without
 * triangles become mesh-less nodes that take no bytes.
 */
#include "terrain_glb.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "command_line.hpp"
#include "fail.hpp"
#include "file_io.hpp"
#include "progress.hpp"

namespace {

constexpr std::uint32_t glb_magic = 0x46546C67;        // "glTF"
constexpr std::uint32_t json_chunk_type = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t bin_chunk_type = 0x004E4942;   // "BIN\0"
// The file header holds three u32 values (magic, version and total length); each chunk header
// holds two (length and type).
constexpr std::uint64_t glb_header_size = 12;
constexpr std::uint64_t chunk_header_size = 8;
// The file's length is a u32 of its header.
constexpr std::uint64_t largest_glb = 0xFFFFFFFF;

// The component types and buffer view targets of the format.
constexpr int component_float = 5126;
constexpr int component_u16 = 5123;
constexpr int component_u32 = 5125;
constexpr int target_vertices = 34962;
constexpr int target_indices = 34963;

constexpr std::size_t largest_u16_point_count = 65535;  // index 65535 is not a valid u16 index
constexpr std::uint64_t vec3_size = 12;

// Rounds up to a multiple of 4, as chunks must be and as this file keeps every buffer view: 10
// gives 12, and 12 stays 12.
std::uint64_t padded_to_4(std::uint64_t size) { return (size + 3) & ~std::uint64_t{3}; }

/// How terrain points become metres in the file's axes.
struct position_scale {
    double unit_metres;
    double height_min;
    double height_range;  // height_max - height_min
};

// x is the stored value times unit_metres. y maps the stored height range 0 to 32767 linearly onto
// height_min to height_max, so 0 gives height_min. z is negated so that the map's z becomes glTF's
// -Z with +Y up. With unit_metres 2, a point at x 10, z 10 lands at 20 and -20.
std::array<float, 3> position_of(const terrain_point& point, const position_scale& scale) {
    const double x = point.x * scale.unit_metres;
    const double y = scale.height_min + point.height * scale.height_range / 32767;
    // 0 - ... rather than a negation, so that z = 0 gives +0.
    const double z = 0.0 - point.z * scale.unit_metres;
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

struct type_triangles {
    int type;
    std::uint32_t triangles;
};

/// What the first pass learns of one sector: all the JSON needs, and the buffer's layout.
struct sector_plan {
    int row;
    int column;
    std::uint32_t points;
    std::vector<type_triangles> types;  // ascending, only types with triangles
    std::array<float, 3> min;
    std::array<float, 3> max;
};

// Indices are u16 while every point number stays below 65535, otherwise u32: 65535 points give 2
// bytes per index, 65536 give 4.
std::uint64_t index_size(const sector_plan& sector) {
    return sector.points <= largest_u16_point_count ? 2 : 4;
}

// A sector without triangles gets no bytes. Otherwise it gets positions and normals (12 bytes per
// point each), then one index array per type, each padded to 4. With 100 points and one type of 5
// triangles, that is 2400 + padded(30) = 2432.
std::uint64_t sector_bin_size(const sector_plan& sector) {
    if (sector.types.empty()) return 0;
    std::uint64_t size = 2 * vec3_size * sector.points;
    for (const type_triangles& t : sector.types) size += padded_to_4(3 * index_size(sector) * t.triangles);
    return size;
}

/// The first pass: checks each sector (ending the run at the first that cannot be exported)
/// and counts its points and triangles per type, and the bounds of its positions.
std::vector<sector_plan> plan_sectors(const sector_selection& selection, const position_scale& scale) {
    std::vector<sector_plan> plans;
    // Both ends of the selection count, so rows 5 to 9 and columns 12 to 20 give 5 × 9 = 45
    // sectors.
    const std::size_t total = static_cast<std::size_t>(selection.last_row - selection.first_row + 1) *
                              static_cast<std::size_t>(selection.last_column - selection.first_column + 1);
    plans.reserve(total);
    start_progress("sectors checked", total);
    std::vector<terrain_point> points;
    for (int row = selection.first_row; row <= selection.last_row; ++row) {
        for (int column = selection.first_column; column <= selection.last_column; ++column) {
            // This ends the run at the first sector that cannot be exported, before any of its
            // arrays is read.
            check_export_sector(row, column);
            sector_plan plan{row, column, 0, {}, {}, {}};
            read_sector_points(row, column, points);
            plan.points = static_cast<std::uint32_t>(points.size());
            std::array<std::uint32_t, terrain_type_limit> counts{};
            visit_sector_triangles(row, column, [&counts](std::span<const terrain_triangle> triangles) {
                for (const terrain_triangle& t : triangles) ++counts[t.type];
            });
            // Scanning the counts by type index puts `types` in ascending type order. Both
            // scene_json and write_sector walk that same list, which keeps the index accessors,
            // buffer views and written stretches in step.
            for (int type = 0; type < terrain_type_limit; ++type) {
                if (counts[type] > 0) plan.types.push_back({type, counts[type]});
            }
            // Bounds are taken only where a positions accessor will exist. They cover every point
            // of the sector, starting from the first point's position.
            if (!plan.types.empty()) {
                plan.min = plan.max = position_of(points[0], scale);
                for (const terrain_point& point : points) {
                    const std::array<float, 3> p = position_of(point, scale);
                    for (int k = 0; k < 3; ++k) {
                        plan.min[k] = std::min(plan.min[k], p[k]);
                        plan.max[k] = std::max(plan.max[k], p[k]);
                    }
                }
            }
            plans.push_back(std::move(plan));
            show_progress(plans.size());
        }
    }
    end_progress();
    return plans;
}

// The JSON chunk. Numbers are integers or the shortest decimal text of a double that reads
// back as exactly that double; an f32 is written as the double it converts to exactly, so
// that a reader gets the very value of the buffer whether it parses to f32 or to double.

void append_number(std::string& json, double value) {
    // Without a precision, to_chars writes the shortest text that reads back as the same double;
    // 0.1f widened to double prints 0.10000000149011612, which fits the 32 bytes with room to
    // spare.
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    json.append(text, result.ptr);
}

void append_integer(std::string& json, std::uint64_t value) {
    // A u64 has at most 20 decimal digits, so 24 bytes always suffice.
    char text[24];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    json.append(text, result.ptr);
}

void append_vec3(std::string& json, const std::array<float, 3>& v) {
    json += '[';
    for (int k = 0; k < 3; ++k) {
        if (k > 0) json += ',';
        append_number(json, static_cast<double>(v[k]));
    }
    json += ']';
}

/// The type table's colours are display colours (sRGB); a base colour factor is linear.
double linear_from_srgb(unsigned char byte) {
    // This is the sRGB decoding curve: byte 10 takes the linear segment and gives about 0.0030,
    // byte 128 gives about 0.216, and byte 255 gives 1.
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::string scene_json(const std::vector<sector_plan>& plans, std::uint64_t bin_size) {
    // Each type that any sector uses gets a material number, numbered in ascending type order. If
    // only types 3 and 7 occur, they become materials 0 and 1, and every other type keeps -1.
    std::array<int, terrain_type_limit> material_of{};
    material_of.fill(-1);
    for (const sector_plan& sector : plans) {
        for (const type_triangles& t : sector.types) material_of[t.type] = 0;
    }
    int material_count = 0;
    for (int& material : material_of) {
        if (material == 0) material = material_count++;
    }

    std::string json;
    json.reserve(256 + plans.size() * 200);
    json += "{\"asset\":{\"version\":\"2.0\",\"generator\":\"terrain_export ";
    json += map_tools_version();
    json += "\"},\"scene\":0,\"scenes\":[{\"nodes\":[";
    // There is one node per sector in selection order, including sectors without triangles, so
    // each sector keeps its name in the scene.
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (i > 0) json += ',';
        append_integer(json, i);
    }
    json += "]}],\"nodes\":[";
    std::uint64_t mesh = 0;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (i > 0) json += ',';
        json += "{\"name\":\"" + sector_name(plans[i].row, plans[i].column) + '"';
        // Only sectors with triangles take a mesh, numbered in plan order; that is the same order
        // the meshes array is written in below.
        if (!plans[i].types.empty()) {
            json += ",\"mesh\":";
            append_integer(json, mesh++);
        }
        json += '}';
    }
    json += ']';
    // With no triangle anywhere, the JSON stops after the nodes, with no meshes, materials,
    // accessors or buffer, and the writer then adds no binary chunk.
    if (mesh == 0) return json + '}';

    // Accessor n reads buffer view n; per sector: positions, normals, then one per type.
    json += ",\"meshes\":[";
    std::uint64_t accessor = 0;
    bool first = true;
    for (const sector_plan& sector : plans) {
        if (sector.types.empty()) continue;
        if (!first) json += ',';
        first = false;
        json += "{\"name\":\"" + sector_name(sector.row, sector.column) + "\",\"primitives\":[";
        // All primitives of a sector share two accessors, positions then normals, and each type
        // takes the next accessor for its indices. For example, a first sector with two types uses
        // 0 and 1 for vertices and 2 and 3 for indices, and the next sector starts at 4.
        const std::uint64_t positions = accessor;
        accessor += 2;
        for (std::size_t t = 0; t < sector.types.size(); ++t) {
            if (t > 0) json += ',';
            json += "{\"attributes\":{\"POSITION\":";
            append_integer(json, positions);
            json += ",\"NORMAL\":";
            append_integer(json, positions + 1);
            json += "},\"indices\":";
            append_integer(json, accessor++);
            json += ",\"material\":";
            append_integer(json, static_cast<std::uint64_t>(material_of[sector.types[t].type]));
            json += '}';
        }
        json += "]}";
    }

    json += "],\"materials\":[";
    first = true;
    for (int type = 0; type < terrain_type_limit; ++type) {
        if (material_of[type] < 0) continue;
        if (!first) json += ',';
        first = false;
        unsigned char colour[3];
        terrain_type_colour(type, colour);
        json += "{\"name\":\"terrain type ";
        append_integer(json, static_cast<std::uint64_t>(type));
        json += "\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[";
        for (int k = 0; k < 3; ++k) {
            append_number(json, linear_from_srgb(colour[k]));
            json += ',';
        }
        // The colour's alpha is 1 and the surface is non-metallic and fully rough, so only the
        // base colour distinguishes types.
        json += "1],\"metallicFactor\":0,\"roughnessFactor\":1}}";
    }

    // Accessors and buffer views are built side by side in two strings and joined afterwards,
    // because accessor n reads view n and both lists must follow the byte order that write_sector
    // produces.
    std::string views;
    json += "],\"accessors\":[";
    views += "],\"bufferViews\":[";
    std::uint64_t offset = 0;
    first = true;
    // Opens an accessor object, which the caller closes after adding anything else, and appends
    // its buffer view at the running offset. The offset then moves by the padded length, just as
    // write_sector pads: indices of 5 u16 triangles have length 30 and move the next view 32 bytes
    // on.
    auto add = [&](int component, std::uint64_t count, const char* type, std::uint64_t length, int target) {
        if (!first) {
            json += ',';
            views += ',';
        }
        first = false;
        json += "{\"bufferView\":";
        append_integer(json, accessor++);
        json += ",\"componentType\":";
        append_integer(json, static_cast<std::uint64_t>(component));
        json += ",\"count\":";
        append_integer(json, count);
        json += ",\"type\":\"";
        json += type;
        json += '"';
        views += "{\"buffer\":0,\"byteOffset\":";
        append_integer(views, offset);
        views += ",\"byteLength\":";
        append_integer(views, length);
        views += ",\"target\":";
        append_integer(views, static_cast<std::uint64_t>(target));
        views += '}';
        offset += padded_to_4(length);
    };
    // This restarts the count so that each accessor's bufferView equals its own index, the
    // numbering the meshes above already used.
    accessor = 0;
    for (const sector_plan& sector : plans) {
        if (sector.types.empty()) continue;
        // Only the positions accessor carries min and max, taken from the first pass; the normals
        // accessor is closed without them.
        add(component_float, sector.points, "VEC3", vec3_size * sector.points, target_vertices);
        json += ",\"min\":";
        append_vec3(json, sector.min);
        json += ",\"max\":";
        append_vec3(json, sector.max);
        json += '}';
        add(component_float, sector.points, "VEC3", vec3_size * sector.points, target_vertices);
        json += '}';
        const std::uint64_t size = index_size(sector);
        for (const type_triangles& t : sector.types) {
            add(size == 2 ? component_u16 : component_u32, 3 * std::uint64_t{t.triangles}, "SCALAR",
                3 * size * t.triangles, target_indices);
            json += '}';
        }
    }
    json += views;
    json += "],\"buffers\":[{\"byteLength\":";
    append_integer(json, bin_size);
    json += "}]}";
    return json;
}

/// The output, written a mebibyte at a time.
struct buffered_output {
    output_file& out;
    std::vector<unsigned char> bytes;
    std::size_t used = 0;

    explicit buffered_output(output_file& file) : out(file), bytes(std::size_t{1} << 20) {}

    // This writes out whatever is held and empties the buffer. Nothing flushes on destruction, so
    // the final call at the end of export_terrain_glb is what writes the tail.
    void flush() {
        write_output(out, bytes.data(), used);
        used = 0;
    }
    // Bytes go out little-endian whatever the host, as the format requires; the buffer is flushed
    // first when fewer than 4 bytes remain.
    void put_u32(std::uint32_t v) {
        if (bytes.size() - used < 4) flush();
        unsigned char* p = bytes.data() + used;
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v >> 16);
        p[3] = static_cast<unsigned char>(v >> 24);
        used += 4;
    }
    void put_u16(std::uint32_t v) {
        if (bytes.size() - used < 2) flush();
        bytes[used] = static_cast<unsigned char>(v);
        bytes[used + 1] = static_cast<unsigned char>(v >> 8);
        used += 2;
    }
    void put_f32(float v) { put_u32(std::bit_cast<std::uint32_t>(v)); }
    void put_bytes(const std::string& text) {
        for (char c : text) {
            if (used == bytes.size()) flush();
            bytes[used++] = static_cast<unsigned char>(c);
        }
    }
    // `size` is the length already written; bytes are added until it reaches a multiple of 4, so
    // 30 gets 2 bytes and 32 gets none.
    void put_padding(std::uint64_t size, unsigned char byte) {
        for (; size % 4 != 0; ++size) {
            if (used == bytes.size()) flush();
            bytes[used++] = byte;
        }
    }
};

/// The second pass for one sector with triangles: its positions, normals and indices.
struct sector_arrays {
    // One set of these vectors is reused for every sector, so their capacity carries over and a
    // sector of similar size allocates nothing new.
    std::vector<terrain_point> points;
    std::vector<float> positions;  // x, y, z per point
    // Sums are kept in double so that many small face normals add up without losing precision
    // before they are normalised.
    std::vector<double> normals;   // sums of face normals, x, y, z per point
    std::vector<std::uint32_t> indices;
};

void write_sector(buffered_output& out, const sector_plan& sector, const position_scale& scale,
                  sector_arrays& arrays) {
    read_sector_points(sector.row, sector.column, arrays.points);
    const std::size_t n = arrays.points.size();
    arrays.positions.resize(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::array<float, 3> p = position_of(arrays.points[i], scale);
        for (int k = 0; k < 3; ++k) arrays.positions[3 * i + k] = p[k];
    }

    // Each type's indices go to its own stretch of `indices`, in the order of `types`.
    std::array<std::size_t, terrain_type_limit> next{};
    // These are the start offsets of each type's stretch: with types 2 (4 triangles) and 5 (3
    // triangles), type 2 fills indices 0 to 11 and type 5 fills 12 to 20.
    std::size_t total = 0;
    for (const type_triangles& t : sector.types) {
        next[t.type] = total;
        total += 3 * std::size_t{t.triangles};
    }
    arrays.indices.resize(total);
    // The assignment zeroes every sum, clearing what the previous sector left in the reused
    // vector.
    arrays.normals.assign(3 * n, 0.0);
    const float* pos = arrays.positions.data();
    double* normals = arrays.normals.data();
    std::uint32_t* indices = arrays.indices.data();
    visit_sector_triangles(sector.row, sector.column, [&](std::span<const terrain_triangle> triangles) {
        for (const terrain_triangle& t : triangles) {
            // Seen from above after z becomes -Z, the object's corner order a, b, c runs
            // clockwise on the map's ground; a, c, b runs counter-clockwise, which is the
            // front face here, so the second and third corners are exchanged.
            const std::uint32_t corner[3] = {t.a, t.c, t.b};
            double p[3][3];
            for (int j = 0; j < 3; ++j) {
                for (int k = 0; k < 3; ++k) p[j][k] = pos[3 * corner[j] + k];
            }
            const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            // This is the unnormalised cross product, whose length is twice the triangle's area,
            // so larger triangles weigh more in each corner's averaged normal.
            const double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
            // A reference, so that each stored index advances that type's write position.
            std::size_t& at = next[t.type];
            for (int j = 0; j < 3; ++j) {
                double* sum = normals + 3 * std::size_t{corner[j]};
                sum[0] += face[0];
                sum[1] += face[1];
                sum[2] += face[2];
                indices[at++] = corner[j];
            }
        }
    });

    // Positions, then normals, then each type's indices in `types` order: the layout that
    // sector_bin_size counts and the buffer views describe.
    for (float v : arrays.positions) out.put_f32(v);
    for (std::size_t i = 0; i < n; ++i) {
        const double* sum = normals + 3 * i;
        const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        // A point in no triangle, or only in degenerate ones, has a zero sum and is given straight
        // up, (0, 1, 0); a non-finite length falls back the same way.
        if (length > 0 && std::isfinite(length)) {
            for (int k = 0; k < 3; ++k) out.put_f32(static_cast<float>(sum[k] / length));
        } else {
            out.put_f32(0.0f);
            out.put_f32(1.0f);
            out.put_f32(0.0f);
        }
    }
    std::size_t at = 0;
    for (const type_triangles& t : sector.types) {
        const std::size_t count = 3 * std::size_t{t.triangles};
        if (index_size(sector) == 2) {
            for (std::size_t i = 0; i < count; ++i) out.put_u16(indices[at + i]);
            // Only u16 arrays can end off a 4-byte boundary (an odd triangle count), so they alone
            // get zero padding.
            out.put_padding(2 * count, 0);
        } else {
            for (std::size_t i = 0; i < count; ++i) out.put_u32(indices[at + i]);
        }
        at += count;
    }
}

/// Ends the run unless every height the bounds give is a finite f32.
void check_height_bounds(const terrain_grid& grid) {
    // This is the height position_of gives for the highest stored value, computed in the same
    // order, so the check matches what is really written.
    const double top = grid.height_min + 32767 * (grid.height_max - grid.height_min) / 32767;
    const double largest = std::numeric_limits<float>::max();
    if (!std::isfinite(grid.height_min) || !std::isfinite(grid.height_max) || std::fabs(top) > largest) {
        fail("default.sec: the height bounds %g and %g give no heights a 32-bit float can hold",
             grid.height_min, grid.height_max);
    }
}

}  // namespace

void export_terrain_glb(const terrain_grid& grid, const sector_selection& selection, double unit_metres,
                        const std::string& file_name) {
    check_height_bounds(grid);
    const position_scale scale{unit_metres, grid.height_min, grid.height_max - grid.height_min};
    const std::vector<sector_plan> plans = plan_sectors(selection, scale);

    std::uint64_t bin_size = 0;
    // The binary chunk is the sum of the per-sector sizes, each already a multiple of 4.
    for (const sector_plan& sector : plans) bin_size += sector_bin_size(sector);
    const std::string json = scene_json(plans, bin_size);
    const std::uint64_t json_size = padded_to_4(json.size());
    // For example, a JSON of 1001 bytes pads to 1004, and with bin_size 2432 the file is 12 + 8 +
    // 1004 + 8 + 2432 = 3464 bytes.
    const std::uint64_t file_size =
        glb_header_size + chunk_header_size + json_size + (bin_size > 0 ? chunk_header_size + bin_size : 0);
    // The test comes before the output is opened, so an oversized request writes nothing.
    if (file_size > largest_glb) {
        fail("%s would be %llu bytes, more than the %llu a .glb can hold: export the terrain in rectangles",
             file_name.c_str(), static_cast<unsigned long long>(file_size),
             static_cast<unsigned long long>(largest_glb));
    }

    output_file file = open_output(file_name.c_str(), file_name.c_str());
    std::printf("%s opened ...\n", file_name.c_str());
    buffered_output out(file);
    out.put_u32(glb_magic);
    // The header holds the container version 2, then the total length, which the test above
    // guarantees fits a u32.
    out.put_u32(2);
    out.put_u32(static_cast<std::uint32_t>(file_size));
    out.put_u32(static_cast<std::uint32_t>(json_size));
    out.put_u32(json_chunk_type);
    out.put_bytes(json);
    // The JSON chunk is padded with spaces, which a JSON parser skips, up to the padded length
    // given in its header.
    out.put_padding(json.size(), ' ');
    if (bin_size > 0) {
        out.put_u32(static_cast<std::uint32_t>(bin_size));
        out.put_u32(bin_chunk_type);
        // Declared once outside the loop so its vectors are reused across sectors.
        sector_arrays arrays;
        start_progress("sectors written", plans.size());
        std::size_t done = 0;
        for (const sector_plan& sector : plans) {
            if (!sector.types.empty()) write_sector(out, sector, scale, arrays);
            // Every sector counts towards progress, even one skipped for having no triangles, so
            // the count reaches plans.size().
            show_progress(++done);
        }
        end_progress();
    }
    // The last buffered bytes must be written before the output is committed.
    out.flush();
    commit_output(file);
}
