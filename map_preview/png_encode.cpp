/*
 * Encodes an RGBA picture as a PNG in memory with libpng. The write callback appends each piece
 * that libpng produces to a std::string. Flushing does nothing, warnings are dropped, and errors
 * end the run through fail.
 */
#include "png_encode.hpp"

#include <png.h>

#include <csetjmp>

#include "fail.hpp"

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

// libpng needs its error handler not to return. fail ends the run, so no setjmp recovery point is
// set.
void on_error(png_structp, png_const_charp message) { fail("cannot encode the terrain image: %s", message); }

void on_warning(png_structp, png_const_charp) {}

}  // namespace

std::string encode_png_rgba(int width, int height, const std::vector<unsigned char>& rgba) {
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (png == nullptr) fail("cannot encode the terrain image: no memory");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) fail("cannot encode the terrain image: no memory");
    png_set_write_fn(png, &file, append_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < height; ++row) {
        // Row r starts 4 * width * r bytes into the buffer: with width 100, row 2 starts at byte
        // 800. Both factors are widened to size_t before the multiplication.
        png_write_row(png, rgba.data() + static_cast<std::size_t>(row) * 4 * static_cast<std::size_t>(width));
    }
    png_write_end(png, nullptr);
    // Frees both libpng structures; the encoded bytes stay in file.
    png_destroy_write_struct(&png, &info);
    return file;
}
