/*
 * Table tests of two readers of screenshot marker text: read_value_line, which copies one line of
 * a text_stream into a fixed buffer, and marker_coordinate, which turns a line into a whole-number
 * coordinate or refuses it.
 */
#include "screenshot_markers.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each case gets its own stream read from position 0.
text_stream stream_of(const std::string& bytes) {
    return text_stream{byte_buffer(bytes.begin(), bytes.end()), 0};
}

TEST(MarkerValueLine, KeepsWhatFitsAndReadsPastTheRest) {
    struct {
        std::string bytes;
        std::size_t capacity;
        std::string line;
        std::string left;  // what the next reads see
    } cases[] = {
        {"12\nrest", 16, "12\n", "rest"},
        {"12\r\nrest", 16, "12\n", "rest"},
        {"123456789012345678\nrest", 16, "123456789012345", "rest"},
        {"12345678\nrest", 8, "1234567", "rest"},
        {"123456\nrest", 8, "123456\n", "rest"},
        {"12", 16, "12", ""},
        {"12\x1A"
         "3\n",
         16, "12",
         "\x1A"
         "3\n"},
        {"", 8, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        text_stream stream = stream_of(c.bytes);
        char buffer[32];
        // Filling with '?' shows where the terminator lands and, at buffer[capacity], any byte
        // written past the capacity the reader was given.
        std::memset(buffer, '?', sizeof buffer);
        read_value_line(stream, buffer, c.capacity);
        EXPECT_EQ(std::string(buffer), c.line);
        EXPECT_EQ(buffer[c.capacity], '?') << "written past the buffer";
        // A line too long for the buffer is still consumed to its end, while a 0x1A byte stops the
        // read and stays unread.
        EXPECT_EQ(std::string(stream.bytes.begin() + static_cast<std::ptrdiff_t>(stream.position),
                              stream.bytes.end()),
                  c.left);
    }
}

// Truncation comes before the range check: 21474836.9 becomes 21474836, whose 2147483600
// hundredths fit an int32, while 21474837 gives 2147483700 and is refused.
TEST(MarkerValueLine, CoordinateIsTheLeadingNumberTruncated) {
    struct {
        const char* line;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"  -1234.9\n", -1234},
        {"1234.9 m\n", 1234},
        {"Position\n", 0},
        {"\n", 0},
        {"0.99\n", 0},
        {"-0.99\n", 0},
        {"+12e2x\n", 1200},
        {"21474836.9\n", 21474836},
        {"-21474836.9\n", -21474836},
        // The road file stores a marker's metres times 100 in an int32.
        {"21474837\n", std::nullopt},
        {"1e300\n", std::nullopt},
        {"-inf\n", std::nullopt},
        {"nan\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(marker_coordinate(c.line), c.value);
    }
}

}  // namespace
