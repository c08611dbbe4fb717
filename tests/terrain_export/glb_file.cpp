/*
 * Decodes a binary glTF file for the tests. read_glb checks the header and the JSON and BIN chunk
 * headers with gtest expectations, parses the JSON chunk and keeps the BIN data. vec3_accessor and
 * index_accessor then read little-endian values from that data through an accessor's buffer view,
 * and accessor_start finds and checks that view. node_named searches the parsed nodes, and
 * find_on_path looks for an executable in the PATH directories. All byte reads go through
 * std::string::at, so a truncated file throws std::out_of_range instead of reading past the end.
 */
#include "glb_file.hpp"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace glb_test {

namespace {

std::uint32_t u32_at(const std::string& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    // The loop shifts in the bytes from offset+3 down to offset, so the byte at offset ends up
    // lowest (little-endian). For example, the bytes 02 00 00 00 give 2.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(offset + i));
    return v;
}

// Reads a little-endian 16-bit value widened to 32 bits. For example, the bytes 0x34 0x12 give
// 0x1234.
std::uint32_t u16_at(const std::string& bytes, std::size_t offset) {
    return static_cast<unsigned char>(bytes.at(offset)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + 1))) << 8;
}

/// The bytes offset of accessor `index`'s data in the BIN chunk, checking its view.
std::size_t accessor_start(const glb_file& file, const nlohmann::json& accessor, std::size_t element_size) {
    // The view must hold exactly count elements with no slack, and the accessor must have no
    // byteOffset of its own, so the data starts at the view's byteOffset.
    const nlohmann::json& view = file.json.at("bufferViews").at(accessor.at("bufferView").get<std::size_t>());
    const std::size_t start = view.at("byteOffset").get<std::size_t>();
    EXPECT_EQ(view.at("byteLength").get<std::size_t>(),
              accessor.at("count").get<std::size_t>() * element_size);
    EXPECT_FALSE(accessor.contains("byteOffset"));
    return start;
}

}  // namespace

glb_file read_glb(const std::string& bytes) {
    glb_file file;
    // Twenty bytes are the 12-byte file header plus the JSON chunk's 8-byte header. Shorter input
    // records a failure and returns a file whose json is null.
    if (bytes.size() < 20) {
        ADD_FAILURE() << "a .glb of " << bytes.size() << " bytes";
        return file;
    }
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_EQ(u32_at(bytes, 4), 2u);
    // The header word at 8 is the total file length, and the word at 12 is the JSON chunk length.
    EXPECT_EQ(u32_at(bytes, 8), bytes.size());
    const std::size_t json_size = u32_at(bytes, 12);
    EXPECT_EQ(bytes.substr(16, 4), "JSON");
    EXPECT_EQ(json_size % 4, 0u);
    const std::string text = bytes.substr(20, json_size);
    file.json = nlohmann::json::parse(text);
    // Spaces pad the JSON text, and nothing else follows it.
    const std::size_t text_end = text.find_last_not_of(' ') + 1;
    EXPECT_GE(text_end + 3, text.size());
    EXPECT_EQ(text[text_end - 1], '}');

    const std::size_t bin_at = 20 + json_size;
    // A file without a BIN chunk ends right after the JSON chunk, and its JSON must then declare
    // no buffers.
    if (bin_at == bytes.size()) {
        EXPECT_FALSE(file.json.contains("buffers"));
        return file;
    }
    const std::size_t bin_size = u32_at(bytes, bin_at);
    // The chunk type is "BIN" followed by a NUL byte. The length-4 constructor keeps that NUL,
    // where a plain literal would stop before it.
    EXPECT_EQ(bytes.substr(bin_at + 4, 4), std::string("BIN\0", 4));
    EXPECT_EQ(bin_at + 8 + bin_size, bytes.size());
    EXPECT_EQ(bin_size % 4, 0u);
    file.bin = bytes.substr(bin_at + 8, bin_size);
    EXPECT_EQ(file.json.at("buffers").size(), 1u);
    EXPECT_EQ(file.json.at("buffers")[0].at("byteLength").get<std::size_t>(), bin_size);
    // The views follow one another on 4-byte boundaries and fill the buffer; the bytes
    // between a view's end and the next boundary are zeros.
    std::size_t end = 0;
    for (const nlohmann::json& view : file.json.at("bufferViews")) {
        const std::size_t offset = view.at("byteOffset").get<std::size_t>();
        const std::size_t length = view.at("byteLength").get<std::size_t>();
        EXPECT_EQ(offset, end);
        EXPECT_EQ(offset % 4, 0u);
        EXPECT_EQ(view.at("buffer").get<int>(), 0);
        // This rounds up to the next multiple of 4. For example, offset 0 and length 6 give end 8,
        // so bytes 6 and 7 must be zero and the next view must start at 8.
        end = (offset + length + 3) / 4 * 4;
        EXPECT_LE(end, bin_size);
        // The check i < bin_size keeps the padding check inside the chunk when a view's end
        // already runs past it.
        for (std::size_t i = offset + length; i < end && i < bin_size; ++i) EXPECT_EQ(file.bin[i], '\0');
    }
    EXPECT_EQ(end, bin_size);
    return file;
}

std::vector<std::array<float, 3>> vec3_accessor(const glb_file& file, std::size_t index) {
    const nlohmann::json& accessor = file.json.at("accessors").at(index);
    // In glTF, 5126 is a 32-bit float component; 5123 and 5125 below are unsigned 16-bit and
    // 32-bit integers.
    EXPECT_EQ(accessor.at("componentType").get<int>(), 5126);
    EXPECT_EQ(accessor.at("type").get<std::string>(), "VEC3");
    const std::size_t start = accessor_start(file, accessor, 12);
    std::vector<std::array<float, 3>> values(accessor.at("count").get<std::size_t>());
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t k = 0; k < 3; ++k)
            values[i][k] = std::bit_cast<float>(u32_at(file.bin, start + 12 * i + 4 * k));
    }
    return values;
}

std::vector<std::uint32_t> index_accessor(const glb_file& file, std::size_t index) {
    const nlohmann::json& accessor = file.json.at("accessors").at(index);
    EXPECT_EQ(accessor.at("type").get<std::string>(), "SCALAR");
    const int component = accessor.at("componentType").get<int>();
    EXPECT_TRUE(component == 5123 || component == 5125) << component;
    const std::size_t size = component == 5123 ? 2 : 4;
    const std::size_t start = accessor_start(file, accessor, size);
    std::vector<std::uint32_t> values(accessor.at("count").get<std::size_t>());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = size == 2 ? u16_at(file.bin, start + 2 * i) : u32_at(file.bin, start + 4 * i);
    return values;
}

nlohmann::json node_named(const glb_file& file, const std::string& name) {
    for (const nlohmann::json& node : file.json.at("nodes")) {
        // Returns the first node with that name. nullptr becomes a JSON null, which callers test
        // with is_null.
        if (node.at("name") == name) return node;
    }
    return nullptr;
}

#if defined(_WIN32)

// Always returns "" on Windows.
std::string find_on_path(const std::string&) { return ""; }

#else

std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "");
    std::string directory;
    // PATH is split on ':' and empty entries are skipped. The first candidate that access reports
    // as executable is returned, and an unset PATH yields "".
    while (std::getline(directories, directory, ':')) {
        if (directory.empty()) continue;
        const std::filesystem::path candidate = std::filesystem::path(directory) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

#endif

}  // namespace glb_test
