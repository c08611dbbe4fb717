#pragma once

#include <cstdarg>
#include <string>

#include "fail.hpp"

/// Appends "%f" of `value` (see fixed_format.hpp).
void append_fixed(std::string& out, double value);

/// Appends printf-style formatted text to `out`, however long the result.
void append_format(std::string& out, const char* format, ...) MAP_PRINTF_FORMAT(2, 3);

/// `append_format` for a caller of its own that takes `...`.
void append_format_list(std::string& out, const char* format, std::va_list args);

/// Printf-style formatted text, however long.
std::string formatted_text(const char* format, ...) MAP_PRINTF_FORMAT(1, 2);
