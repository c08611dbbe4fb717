#include "report_writer.hpp"

#include <cerrno>
#include <cstring>

#include "fail.hpp"
#include "fixed_format.hpp"

#if defined(_WIN32)
#include <filesystem>
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The reports open at one time; a program keeps a handful at most.
constexpr int max_open_reports = 8;
report_writer* open_reports[max_open_reports];

// Room for any one number of a report.
constexpr std::size_t max_number_length = max_fixed_length;

/// The reason of the failure just seen, never "success".
int last_error() { return errno != 0 ? errno : EIO; }

void forget_report(report_writer& report) {
    for (report_writer*& slot : open_reports) {
        if (slot == &report) slot = nullptr;
    }
}

/// Writes out the buffer; the errno of a failure, or 0.
int write_buffer(report_writer& report) {
    std::size_t size = report.used;
    report.used = 0;
    if (report.sink != nullptr) {
        if (size > 0) report.sink(report.sink_context, report.buffer, size);
        return 0;
    }
    errno = 0;
    if (size > 0 && std::fwrite(report.buffer, 1, size, report.stream) != size) return last_error();
    // The stream's own buffer is flushed too: nothing is left for the process end, whose
    // flush nobody checks.
    if (std::fflush(report.stream) != 0) return last_error();
    return 0;
}

/// Writes out and closes; the errno of the first failure, or 0.
int finish_report(report_writer& report) {
    forget_report(report);
    if (report.sink != nullptr) {
        write_buffer(report);
        report.sink = nullptr;
        return 0;
    }
    int error = write_buffer(report);
    std::FILE* stream = report.stream;
    report.stream = nullptr;
    errno = 0;
    if (std::fclose(stream) != 0 && error == 0) error = last_error();
    return error;
}

[[noreturn]] void abandon_report(report_writer& report, int error) {
    forget_report(report);
    std::fclose(report.stream);
    report.stream = nullptr;
    fail("cannot write %s (%s)", report.name, std::strerror(error));
}

/// What `fail` runs before the process ends: every open report is written out and closed.
void finish_open_reports() {
    for (report_writer* report : open_reports) {
        if (report == nullptr) continue;
        const char* name = report->name;
        if (int error = finish_report(*report))
            std::printf("cannot write %s (%s)\n", name, std::strerror(error));
    }
}

/// Creates or empties the report `name`, which must be a regular file or nothing: a symbolic
/// link (which would lead the writes elsewhere), a FIFO (whose open would wait for a
/// reader), a device or a folder is refused before anything is written, and the open never
/// waits.
std::FILE* create_report_file(const char* name) {
#if defined(_WIN32)
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(name, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return nullptr;
    return std::fopen(name, "wb");
#else
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    struct stat status;
    const int flags = fcntl(descriptor, F_GETFL);
    std::FILE* stream = nullptr;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && flags != -1 &&
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0 && ftruncate(descriptor, 0) == 0) {
        stream = fdopen(descriptor, "wb");
    }
    if (stream == nullptr) close(descriptor);
    return stream;
#endif
}

void make_room(report_writer& report, std::size_t size) {
    if (sizeof report.buffer - report.used >= size) return;
    if (int error = write_buffer(report)) abandon_report(report, error);
}

}  // namespace

bool open_report(report_writer& report, const char* name) {
    report.name = name;
    report.used = 0;
    report.sink = nullptr;
    report.sink_context = nullptr;
    report.stream = create_report_file(name);
    if (report.stream == nullptr) return false;
    // The report's own buffer is the only one: each block goes to the file in one write.
    std::setvbuf(report.stream, nullptr, _IONBF, 0);
    for (report_writer*& slot : open_reports) {
        if (slot == nullptr) {
            slot = &report;
            add_fail_cleanup(finish_open_reports);
            return true;
        }
    }
    fail("cannot open %s (too many reports open)", name);
}

void open_report_to_sink(report_writer& report, const char* name, report_sink sink, void* context) {
    report.name = name;
    report.used = 0;
    report.stream = nullptr;
    report.sink = sink;
    report.sink_context = context;
}

void report_text(report_writer& report, std::string_view text) {
    if (text.size() > sizeof report.buffer) {
        make_room(report, sizeof report.buffer);
        if (report.sink != nullptr) {
            report.sink(report.sink_context, text.data(), text.size());
            return;
        }
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), report.stream) != text.size())
            abandon_report(report, last_error());
        return;
    }
    make_room(report, text.size());
    std::memcpy(report.buffer + report.used, text.data(), text.size());
    report.used += text.size();
}

void report_int(report_writer& report, std::int64_t value) {
    make_room(report, max_number_length);
    char* start = report.buffer + report.used;
    report.used += static_cast<std::size_t>(format_integer(start, value) - start);
}

void report_fixed(report_writer& report, double value) {
    make_room(report, max_number_length);
    char* start = report.buffer + report.used;
    report.used += static_cast<std::size_t>(format_fixed(start, value) - start);
}

char* report_space_after_flush(report_writer& report, std::size_t size) {
    make_room(report, size);
    return report.buffer + report.used;
}

void close_report(report_writer& report) {
    const char* name = report.name;
    if (int error = finish_report(report)) fail("cannot write %s (%s)", name, std::strerror(error));
}
