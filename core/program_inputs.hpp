#pragma once

#include <cstddef>

#include "byte_order.hpp"
#include "stream_reader.hpp"

// How a program opens the input files of its working folder: a file that opens prints
// "<name> opened", one that cannot be opened ends the run with "cannot open <name>".

/// True when there is anything by that name, or a name the file system cannot answer for:
/// the reader then says what is wrong with it.
bool input_present(const char* name);

/// Reads the input `name`, at most `max_bytes` of it (the most its format can use).
byte_buffer read_input_file(const char* name, std::size_t max_bytes);

/// Opens the input `name` to be read front to back through a buffer, not whole.
void open_input_stream(const char* name, stream_reader& reader);

/// For an input that a program reads when it is there: true when it is; otherwise prints
/// "<name> absent" and returns false.
bool announce_optional_input(const char* name);

/// For inputs read only together (the terrain's three files): true when all three are there;
/// otherwise prints, for each, "<name> absent" or "<name> not read: the <what> needs A, B
/// and C", and returns false.
bool announce_input_trio(const char* const (&names)[3], const char* what);
