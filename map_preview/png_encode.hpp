#pragma once

#include <string>
#include <vector>

/// A PNG file of `width` x `height` pixels (both above zero) of 8-bit red, green, blue and
/// alpha, row after row from the top at libpng's default compression. A failure of
/// the library ends the run with a message. Empty in a build without libpng.
std::string encode_png_rgba(int width, int height, const std::vector<unsigned char>& rgba);

/// Appends `bytes` in base64 (RFC 4648, with padding).
void append_base64(std::string& out, const std::string& bytes);
