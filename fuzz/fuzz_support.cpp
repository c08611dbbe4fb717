/*
 * Runs each fuzz target inside a scratch directory of its own, rewrites libFuzzer's command line
 * so that relative paths keep pointing where the target was started, and records the streams that
 * stage code opens during one input so that leftovers can be closed afterwards.
 * enter_scratch_directory must run before anything else, because it reads the starting directory
 * before it leaves it. The fopen, fdopen and fclose wrappers share open_streams and the tracking
 * flag with input_scope: streams are recorded only while a scope is alive, and fclose removes a
 * stream from the list whether or not tracking is on. The take_* functions all advance one
 * input_parts cursor, so the order of the calls fixes the layout of an input.
 */
#include "fuzz_support.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The real functions, reached through the linker's --wrap.
extern "C" std::FILE* __real_fopen(const char* path, const char* mode);
// The scope's destructor closes leftover streams through this, not through __wrap_fclose, so
// open_streams is not erased from while it is being iterated.
extern "C" int __real_fclose(std::FILE* stream);
extern "C" std::FILE* __real_fdopen(int descriptor, const char* mode);

namespace {

namespace fs = std::filesystem;

// The streams opened during the current input and not closed yet; no input runs when
// `tracking` is false (libFuzzer opens files of its own between inputs).
bool tracking = false;
// std::erase in __wrap_fclose removes every equal entry, so a pointer value that the C library
// reuses after a close leaves no stale entry behind.
std::vector<std::FILE*> open_streams;

// Set once by enter_scratch_directory; remove_scratch_directory reads it at exit.
fs::path scratch_directory;

// The rewritten command line; its strings must live as long as the process.
std::vector<std::string> argument_storage;
// Points into the strings of argument_storage, so it is filled only after argument_storage has
// stopped growing; a later push_back could reallocate the strings and leave these pointers
// dangling.
std::vector<char*> argument_pointers;

// Steps out to the parent directory before removing the tree. Errors are ignored because this runs
// during exit, where nothing could act on them.
void remove_scratch_directory() {
    std::error_code ignored;
    fs::current_path(scratch_directory.parent_path(), ignored);
    fs::remove_all(scratch_directory, ignored);
}

// Aborts rather than returning, so a target never goes on without its scratch layout.
[[noreturn]] void give_up(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz target: %s: %s\n", what, detail.c_str());
    std::abort();
}

/// The flags of libFuzzer whose value is a path.
bool is_path_flag(const std::string& argument, std::string::size_type& value_start) {
    // The first matching prefix wins, and value_start becomes its length: "-dict=words.txt" gives
    // 6, so the value is "words.txt".
    for (const char* flag :
         {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=", "-features_dir="}) {
        if (argument.starts_with(flag)) {
            value_start = std::strlen(flag);
            return true;
        }
    }
    return false;
}

/// `path` made absolute against the starting directory; a prefix keeps a trailing slash.
std::string absolute_from(const fs::path& start, const std::string& path) {
    // Empty and absolute paths come back unchanged. With start "/home/u", "corpus/" joins to
    // "/home/u/corpus/"; the next check adds the slash only when the join has lost it, so a prefix
    // still names a directory.
    if (path.empty() || fs::path(path).is_absolute()) return path;
    std::string absolute = (start / path).string();
    if (path.back() == '/' && absolute.back() != '/') absolute += '/';
    return absolute;
}

}  // namespace

void enter_scratch_directory(int* argc, char*** argv) {
    std::error_code error;
    // Read before any change of directory; every relative argument is resolved against this.
    const fs::path start = fs::current_path(error);
    if (error) give_up("cannot read the working directory", error.message());

    bool has_artifact_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        std::string::size_type value_start = 0;
        // Index 0 is never rewritten.
        if (i == 0) {
            // The program's own name stays as it was given.
        } else if (is_path_flag(argument, value_start)) {
            // Notes that an artifact prefix was given, so the default one below is added only when
            // none was.
            has_artifact_prefix = has_artifact_prefix || argument.starts_with("-artifact_prefix=");
            // The flag text stays as it is and only its value is made absolute, e.g. "-dict=d.txt"
            // becomes "-dict=/home/u/d.txt".
            argument = argument.substr(0, value_start) + absolute_from(start, argument.substr(value_start));
        } else if (!argument.starts_with("-")) {
            argument = absolute_from(start, argument);
        }
        argument_storage.push_back(argument);
    }
    // The trailing slash makes libFuzzer put its findings inside the starting directory rather
    // than beside it.
    if (!has_artifact_prefix) argument_storage.push_back("-artifact_prefix=" + start.string() + "/");
    for (std::string& argument : argument_storage) argument_pointers.push_back(argument.data());
    // argv ends with a null pointer, which argc does not count.
    argument_pointers.push_back(nullptr);
    *argc = static_cast<int>(argument_storage.size());
    *argv = argument_pointers.data();

    // mkdtemp replaces the trailing XXXXXX in place, which is why the writable data() of a
    // std::string is passed to it.
    std::string pattern = (fs::temp_directory_path(error) / "map_tools_fuzz_XXXXXX").string();
    if (error) give_up("no temporary directory", error.message());
    // On failure the pattern is printed, still with its XXXXXX.
    if (mkdtemp(pattern.data()) == nullptr) give_up("cannot make a scratch directory", pattern);
    scratch_directory = pattern;
    fs::current_path(scratch_directory, error);
    if (error) give_up("cannot enter the scratch directory", error.message());
    // Registered only after the directory exists and has been entered. atexit handlers run on
    // normal exit; give_up's abort skips them.
    std::atexit(remove_scratch_directory);
}

// Only successful opens made while an input runs are recorded; libFuzzer's own files opened
// between inputs are not.
extern "C" std::FILE* __wrap_fopen(const char* path, const char* mode) {
    std::FILE* stream = __real_fopen(path, mode);
    if (stream != nullptr && tracking) open_streams.push_back(stream);
    return stream;
}

// The inputs are opened without waiting (open, then fdopen), so their streams come from here.
extern "C" std::FILE* __wrap_fdopen(int descriptor, const char* mode) {
    std::FILE* stream = __real_fdopen(descriptor, mode);
    if (stream != nullptr && tracking) open_streams.push_back(stream);
    return stream;
}

// A stream opened outside tracking is not in the list, so the erase is a no-op for it. The entry
// is removed before the real close.
extern "C" int __wrap_fclose(std::FILE* stream) {
    std::erase(open_streams, stream);
    return __real_fclose(stream);
}

// Each input starts with an empty list.
input_scope::input_scope() {
    open_streams.clear();
    tracking = true;
}

// Tracking is switched off first, so nothing this destructor triggers is recorded.
input_scope::~input_scope() {
    tracking = false;
    for (std::FILE* stream : open_streams) __real_fclose(stream);
    open_streams.clear();
}

// A missing file is not an error; the result of std::remove is ignored.
void remove_scratch_file(const char* name) { std::remove(name); }

// Removes and re-creates the file instead of truncating it, which avoids the wait described in the
// header.
void write_scratch_file(const char* name, std::span<const unsigned char> bytes) {
    remove_scratch_file(name);
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) give_up("cannot create", name);
    // An empty span skips fwrite altogether, so its data pointer is never passed on.
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is always closed before a failed write aborts the run.
    if (std::fclose(file) != 0 || !written) give_up("cannot write", name);
}

// Clamps the request to what is left: with 6 bytes left, asking for 4 gives 4 and leaves 2; asking
// for 4 again then gives those 2 and leaves 0.
std::span<const unsigned char> take_part(input_parts& input, std::size_t size) {
    if (size > input.size) size = input.size;
    std::span<const unsigned char> part(input.data, size);
    input.data += size;
    input.size -= size;
    return part;
}

std::span<const unsigned char> take_rest(input_parts& input) { return take_part(input, input.size); }

// Missing bytes stay zero, so an input that has run out yields 0.
std::int32_t take_part_i32(input_parts& input) {
    unsigned char word[4] = {0, 0, 0, 0};
    std::span<const unsigned char> part = take_part(input, 4);
    if (!part.empty()) std::memcpy(word, part.data(), part.size());
    return get_i32_le(word);
}

void put_length_prefixed(byte_buffer& out, const byte_buffer& part) {
    put_u32_le(out, static_cast<std::uint32_t>(part.size()));
    out.insert(out.end(), part.begin(), part.end());
}

// A length larger than what remains is clamped by take_part: a length of 1000 with 10 bytes left
// gives those 10 bytes and empties the cursor.
std::span<const unsigned char> take_length_prefixed(input_parts& input) {
    unsigned char word[4] = {0, 0, 0, 0};
    std::span<const unsigned char> length = take_part(input, 4);
    if (!length.empty()) std::memcpy(word, length.data(), length.size());
    return take_part(input, get_u32_le(word));
}
