/*
 * Appends printf-style text to a std::string without a length limit. append_format_list formats
 * once into a 256-byte stack buffer. Only when the result does not fit does it format again,
 * straight into the string, at the length the first call reported. The other functions are
 * variadic fronts over it.
 */
#include "text_format.hpp"

#include <cstdarg>
#include <cstdio>

#include "fixed_format.hpp"

void append_fixed(std::string& out, double value) {
    char text[max_fixed_length];
    out.append(text, format_fixed(text, value));
}

void append_format_list(std::string& out, const char* format, std::va_list args) {
    char small[256];
    std::va_list again;
    // The list is copied before the first vsnprintf consumes it, because the second pass needs it
    // unused.
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        fail("cannot format text");
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        out.append(small, static_cast<std::size_t>(length));
    } else {
        // "%f" of a large double runs to hundreds of digits: format in place at full size.
        std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, again);
        out.resize(start + static_cast<std::size_t>(length));
    }
    va_end(again);
}

void append_format(std::string& out, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    append_format_list(out, format, args);
    va_end(args);
}

std::string formatted_text(const char* format, ...) {
    std::string text;
    std::va_list args;
    va_start(args, format);
    append_format_list(text, format, args);
    va_end(args);
    return text;
}
