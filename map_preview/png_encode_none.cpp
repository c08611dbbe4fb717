#include "png_encode.hpp"

// A build without libpng: no terrain image.
std::string encode_png_rgba(int, int, const std::vector<unsigned char>&) { return {}; }
