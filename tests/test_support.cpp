/*
 * Test helpers for running and checking the map tools: temporary directories that are removed with
 * their contents, whole-file byte reads and writes, little-endian encoding, and road, marker and
 * land cover fixtures built through the tools' own writers and reader. set_roads and
 * clear_road_table overwrite the global road table (road_count, roads), so each test that uses it
 * starts by resetting it. run_program captures a child's standard output, standard error and exit
 * code. On Windows this goes through files in a separate temporary directory and turns CR LF back
 * into LF; on POSIX it forks, applies resource limits in the child and drains two pipes with poll.
 */
#include "test_support.hpp"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "formats/marker_file.hpp"
#include "road_file.hpp"
#include "road_table.hpp"

namespace test {

#if defined(_WIN32)

temp_dir::temp_dir() {
    // No mkdtemp here: a name from the process id, a counter and the clock, taken only if
    // no directory has it yet.
    static unsigned counter = 0;
    // Up to 100 names are tried. create_directory returns false when the name already exists, so a
    // taken name moves on to the next one, and the static counter keeps names apart within one
    // process. Other filesystem errors throw from create_directory itself.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() /
                             ("map_tools_test_" + std::to_string(GetCurrentProcessId()) + "_" +
                              std::to_string(++counter) + "_" + std::to_string(GetTickCount64() % 100000));
        if (fs::create_directory(candidate)) {
            path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

#else

temp_dir::temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "map_tools_test_XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer in place, so after success `pattern`
    // holds the name of the directory it created.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

#endif

temp_dir::~temp_dir() {
    std::error_code ignored;
    // Owner permissions are added back on the directory itself first, so a test that took them
    // away can still be cleaned up. Errors are collected and ignored, so the destructor never
    // throws.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The file is read whole and in binary, with no newline translation; a file that cannot be
    // opened throws instead of giving an empty string.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The file is truncated first. A failed open leaves the stream failed, so the one check after
    // flush catches both a failed open and a failed write.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void write_file(const fs::path& path, const std::vector<unsigned char>& bytes) {
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> file_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so sorting makes comparisons stable. The listing is
    // not recursive and includes the names of subdirectories.
    std::sort(names.begin(), names.end());
    return names;
}

std::string le32(const std::vector<std::int32_t>& words) {
    std::string bytes;
    for (std::int32_t word : words) {
        // The word is cast to unsigned so that the shifts are well defined for negative values: -2
        // becomes 0xFFFFFFFE and gives the bytes FE FF FF FF.
        std::uint32_t v = static_cast<std::uint32_t>(word);
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((v >> shift) & 0xFF);
    }
    return bytes;
}

std::string as_text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<unsigned char> as_bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string road_file_bytes(const std::vector<road_fixture>& roads) {
    byte_buffer out;
    put_road_count(out, static_cast<std::int32_t>(roads.size()));
    for (const road_fixture& road : roads) {
        std::vector<road_file_point> points;
        // put_road_entry takes a pointer and a count, so the pairs are first copied into a
        // contiguous array of road_file_point.
        for (auto [x, z] : road.points) points.push_back({x, z});
        put_road_entry(out, road.attribute_1, road.attribute_2, points.data(),
                       static_cast<std::int32_t>(points.size()));
    }
    return std::string(out.begin(), out.end());
}

std::string make_road_file(const fs::path& dir, const std::vector<road_fixture>& roads) {
    std::string bytes = road_file_bytes(roads);
    // The file name is always "Grand.ROAD", so a second call in the same directory overwrites the
    // first file.
    write_file(dir / "Grand.ROAD", bytes);
    return bytes;
}

std::string marker_file_text(const std::vector<std::string>& value_lines, const std::string& eol) {
    byte_buffer bytes = encode_marker_file(value_lines, eol);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<outline_record> read_outlines(const std::vector<unsigned char>& bytes) {
    problem_list problems;
    std::vector<outline_record> outlines = read_land_cover_outline(bytes, problems);
    // EXPECT_EQ rather than ASSERT_EQ: a reported problem fails the test, but the outlines are
    // still returned so the caller's checks go on.
    EXPECT_EQ(problems.messages, std::vector<std::string>{});
    return outlines;
}

void clear_road_table() { reset_road_table(); }

void set_roads(const std::vector<road_points>& table) {
    reset_road_table();
    road_count = static_cast<std::int32_t>(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        road_record& road = roads[i];
        road.point_count = static_cast<std::int32_t>(table[i].size());
        // Sections join consecutive points, so 3 points give 2 sections; an empty point list gives
        // -1.
        road.section_count = road.point_count - 1;
        for (std::size_t j = 0; j < table[i].size(); ++j)
            road.points[j] = {table[i][j].first, table[i][j].second, 0};
    }
}

#if defined(_WIN32)

namespace {

/// `argument` quoted for a command line that the C runtime splits back into the same
/// argument: backslashes are literal except before a double quote.
std::wstring quoted_argument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, with one more to escape the quote itself. For
        // a\"b this gives "a\\\"b" inside the outer quotes.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

/// An inheritable handle for a child's standard stream.
HANDLE inheritable_file(const fs::path& path, DWORD access, DWORD disposition) {
    // bInheritHandle is TRUE, so these handles reach the child, since CreateProcessW is called
    // with handle inheritance on.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE handle = CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    return handle;
}

/// The console text a program printed, from the bytes of its text-mode standard stream: each
/// line feed arrives as carriage return and line feed, and goes back to a line feed.
std::string console_text(const std::string& bytes, const char* stream_name) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR is dropped only when an LF follows it, so a lone CR stays in the text. "a\r\nb\n"
        // becomes "a\nb\n", and its final bare LF fails the test but is still kept.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            ADD_FAILURE() << stream_name << " has a line feed without a carriage return at byte " << i
                          << ": the console stream is not in text mode";
        }
        text += bytes[i];
    }
    return text;
}

}  // namespace

run_result run_program(const std::string& program, const fs::path& work_dir, const run_options& options) {
    // A file-size limit has no Windows equivalent; tests that need one skip themselves here.
    if (options.file_size_limit > 0) throw std::runtime_error("no file-size limit on Windows");
    if (options.address_space_limit > 0) throw std::runtime_error("no address-space limit on Windows");
    // Capture files go in their own temporary directory, so the work directory shows only what the
    // program wrote; they are removed when this function returns.
    temp_dir capture;
    fs::path out_path = capture.path / "stdout";
    fs::path err_path = capture.path / "stderr";

    // A relative application name would be resolved against the test's current directory, not
    // work_dir, so it is made absolute first.
    const fs::path program_path = fs::absolute(fs::path(program));
    std::wstring command_line = quoted_argument(program_path.wstring());
    for (const std::string& argument : options.arguments) {
        command_line += L' ' + quoted_argument(fs::path(argument).wstring());
    }

    HANDLE input = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE output = inheritable_file(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE error = inheritable_file(err_path, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    // Pending C stdio output is flushed so that test output written before the start is not mixed
    // into or out of order with the child's.
    std::fflush(nullptr);
    // Wine now and then refuses a start with an internal error when many processes come and
    // go; that is the test machine's hiccup, not the program's, so the start is tried again.
    BOOL started = FALSE;
    DWORD start_error = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        started = CreateProcessW(program_path.wstring().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                 0, nullptr, work_dir.wstring().c_str(), &startup, &process);
        start_error = GetLastError();
        if (started || start_error != ERROR_INTERNAL_ERROR) break;
        Sleep(100);
    }
    // The parent's copies are closed whether or not the start succeeded; the child keeps its own
    // inherited handles.
    CloseHandle(input);
    CloseHandle(output);
    CloseHandle(error);
    if (!started) {
        throw std::runtime_error("cannot start " + program_path.string() + " (error " +
                                 std::to_string(start_error) + ")");
    }
    CloseHandle(process.hThread);
    DWORD exit_code = 0;
    bool finished = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    if (!finished) throw std::runtime_error("cannot wait for " + program_path.string());
    return {console_text(read_file(out_path), "standard output"),
            console_text(read_file(err_path), "standard error"), static_cast<int>(exit_code)};
}

#else

run_result run_program(const std::string& program, const fs::path& work_dir, const run_options& options) {
    // The console comes through pipes, not files: a pipe is outside the working directory,
    // which must show only what the program wrote, and a file-size limit does not cut it.
    int out_pipe[2];
    int err_pipe[2];
    // The console comes through pipes here; poll below drains both so that a child filling one
    // pipe cannot block while the parent waits on the other.
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    // Without this flush, stdio buffers would be copied into the child by fork and could be
    // printed twice.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        // The original pipe ends are closed so that only stdout and stderr hold the write ends;
        // the parent then sees end-of-file when the child exits.
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        // 126 marks a failure to set up the child and 127 a failed exec, both before the program
        // runs.
        if (chdir(work_dir.c_str()) != 0) _exit(126);
        if (options.file_size_limit > 0) {
            // An ignored signal disposition survives execv, so an over-long write fails with EFBIG
            // instead of ending the program.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (options.address_space_limit > 0) {
            rlimit limit{static_cast<rlim_t>(options.address_space_limit),
                         static_cast<rlim_t>(options.address_space_limit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : options.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so `program` must be a path; argv[0] is that same string.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // If the parent kept its write ends, read would never return 0 and the loop below would never
    // end.
    close(out_pipe[1]);
    close(err_pipe[1]);
    run_result result{"", "", -1};
    pollfd streams[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open_streams = 2;
    while (open_streams > 0) {
        if (poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char chunk[65536];
            // A hang-up shows as revents without data; read then returns 0, and the stream is
            // closed and marked with -1 so poll skips it.
            const ssize_t got = read(streams[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[i]->append(chunk, static_cast<std::size_t>(got));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                close(streams[i].fd);
                streams[i].fd = -1;
                --open_streams;
            }
        }
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other failure throws.
    while (waitpid(child, &status, 0) != child) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    // A program killed by a signal reports 128 plus its number, so SIGKILL (9) gives 137. If
    // neither macro applies, the exit code stays -1.
    if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
    return result;
}

// Standard error is inherited and no arguments are passed. Nothing here waits for the child, so
// reaping it is left to the caller.
int start_program(const std::string& program, const fs::path& work_dir) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || chdir(work_dir.c_str()) != 0) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

#endif

::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    // The offset is that of the first unequal byte. When one string is a prefix of the other, it
    // is the shorter size: "abc" against "abd" gives 2, and so does "ab" against "abc".
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t offset = 0;
    while (offset < actual.size() && offset < expected.size() && actual[offset] == expected[offset]) ++offset;
    return ::testing::AssertionFailure() << "first difference at byte " << offset << " (actual size "
                                         << actual.size() << ", expected " << expected.size() << ")";
}

}  // namespace test
