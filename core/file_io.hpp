#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "byte_order.hpp"

/// Opens `path` for reading as a binary stream; null when it cannot be opened. The open never
/// waits: a FIFO without a writer opens and reads as an empty file, where a plain fopen would
/// block until someone writes to it.
std::FILE* open_input_file(const char* path);

/// Reads the file at `path` into `bytes`, at most `max_bytes` of it, the most the file's
/// format can use: the rest of a longer file is never read. Returns false, with errno saying
/// why, when the file cannot be opened; a read that fails after the open ends the run with
/// "cannot read <name>". `name` is the file name the messages use, which may differ from the
/// path opened. Reads in chunks until the end or the limit and does not go
/// by the size the file system states, so a device, an endless stream or a huge sparse file
/// costs at most `max_bytes` of memory and ends at once.
bool read_whole_file(const char* path, const char* name, byte_buffer& bytes, std::size_t max_bytes);

/// True when an open of `path` for reading finds something there: a file that can be opened,
/// or a directory, which POSIX opens and Windows does not (reading one then fails with the
/// same message on both, as `read_whole_file` shows).
bool can_open_for_reading(const char* path);

/// An output that replaces a file only once it is complete. The data goes to a new
/// temporary file beside the target; `commit_output` flushes it to disk and renames it over
/// the target, so a run that fails at any point leaves the old file exactly as it was.
///
/// Where the system offers it (Linux, O_TMPFILE), the temporary file has no name at all
/// until it is complete: it gets a unique temporary name just before the rename, so even a
/// process killed outright (SIGKILL, power loss) leaves nothing behind. Elsewhere it is a new
/// file named ".NAME.tmp-<process>-<counter>" beside the target, created exclusively, so it
/// never meets a leftover or a file of the user's. SIGINT, SIGTERM and SIGHUP remove the
/// temporary files of the run before the process ends as the signal would, and so does
/// `fail`. A symbolic link at the target's name is replaced itself, never followed: nothing
/// is written where it points.
struct output_file {
    std::FILE* stream;
    std::string path;
    std::string temporary_path;  // of a named temporary file; empty while it has no name
    std::string name;
    int slot = -1;        // in the table of outputs under way (file_io.cpp)
    std::string refusal;  // why `try_open_output` said no, when there is more to say
};

/// Starts the output that will replace `path`. When the file cannot be created (or an
/// existing file there cannot be opened for writing) the run ends with "cannot open <name>".
output_file open_output(const char* path, const char* name);

/// As `open_output`, but returns false instead of ending the run when the output cannot be
/// started, so that the caller can say so in its own words.
bool try_open_output(const char* path, const char* name, output_file& out);

/// Writes `size` bytes; a failed write removes the temporary file and ends the run with
/// "cannot write <name>".
void write_output(output_file& out, const void* data, std::size_t size);

/// Flushes, syncs and closes the output and renames it into place; any failure removes the
/// temporary file and ends the run with "cannot write <name>". While outputs are held
/// (`hold_outputs`), the output is flushed and synced but waits for `commit_held_outputs`.
void commit_output(output_file& out);

/// For a run that replaces several files: from now on `commit_output` completes each output
/// but renames none, so that a failure anywhere later leaves every old file as it was.
void hold_outputs();

/// Renames every held output into place, in the order they were opened.
void commit_held_outputs();

/// For a program that builds its output in a temporary place of its own (a library writes it
/// by name): `path`, a file or a folder that is empty by then, is removed when SIGINT,
/// SIGTERM or SIGHUP ends the run, after the paths given before it. False when the table of
/// such paths (64) is full or the path too long.
bool remove_on_signal(const std::string& path);

/// Forgets every path given to `remove_on_signal`, once the program has removed or renamed
/// them itself.
void forget_removals_on_signal();

/// From now on every temporary file is a named one, as on a system without unnamed files:
/// for the tests of that way on a system that has them.
void use_named_temporaries();
