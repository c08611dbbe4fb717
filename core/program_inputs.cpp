/*
 * Opens a program's input files by name and prints "<name> opened" or "<name> absent"; a file that
 * is present but cannot be read ends the run. The announce functions decide whether an optional
 * input, or a set of three, is read at all.
 */
#include "program_inputs.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "fail.hpp"
#include "file_io.hpp"

bool input_present(const char* name) {
    std::error_code error;
    // An error from exists counts as present, so the later open reports what is wrong instead of
    // the file passing for absent.
    return std::filesystem::exists(name, error) || error;
}

byte_buffer read_input_file(const char* name, std::size_t max_bytes) {
    byte_buffer bytes;
    if (!read_whole_file(name, name, bytes, max_bytes)) fail("cannot open %s", name);
    std::printf("%s opened\n", name);
    return bytes;
}

void open_input_stream(const char* name, stream_reader& reader) {
    if (!open_stream_reader(reader, name)) fail("cannot open %s", name);
    std::printf("%s opened\n", name);
}

bool announce_optional_input(const char* name) {
    if (input_present(name)) return true;
    std::printf("%s absent\n", name);
    return false;
}

bool announce_input_trio(const char* const (&names)[3], const char* what) {
    bool all = true;
    for (const char* name : names) all = all && input_present(name);
    if (all) return true;
    for (const char* name : names) {
        if (input_present(name)) {
            std::printf("%s not read: the %s needs %s, %s and %s\n", name, what, names[0], names[1],
                        names[2]);
        } else {
            std::printf("%s absent\n", name);
        }
    }
    return false;
}
