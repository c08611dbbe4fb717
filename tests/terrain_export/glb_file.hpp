#pragma once

// Test code: a binary glTF file taken apart with plain byte decoding, its JSON chunk parsed
// with nlohmann-json. `read_glb` checks the container itself (gtest failures): the header,
// the two chunks and their padding, and that every buffer view lies in the buffer on a
// 4-byte boundary.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace glb_test {

struct glb_file {
    nlohmann::json json;
    std::string bin;  // the BIN chunk's data, padding included
};

glb_file read_glb(const std::string& bytes);

/// Accessor `index` of VEC3 floats, read through its buffer view.
std::vector<std::array<float, 3>> vec3_accessor(const glb_file& file, std::size_t index);

/// Accessor `index` of u16 or u32 scalars, read through its buffer view.
std::vector<std::uint32_t> index_accessor(const glb_file& file, std::size_t index);

/// The JSON of the node named `name` (null when there is none).
nlohmann::json node_named(const glb_file& file, const std::string& name);

/// The path of `program` on PATH, or "" where it is not found (always "" on Windows: the
/// readers are programs of the build machine).
std::string find_on_path(const std::string& program);

}  // namespace glb_test
