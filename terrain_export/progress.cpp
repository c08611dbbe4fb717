/*
 * Keeps one progress count at a time in file-scope state. start_progress sets what is counted and,
 * on its first call of the run, decides once whether standard error is a terminal and starts the
 * run's clock. show_progress always records the count, but it prints only after the first second
 * of the run and at most once every 200 milliseconds while a line is open. end_progress reprints a
 * shown line with its last figure and ends it.
 */
#include "progress.hpp"

#include <chrono>
#include <cstdio>

#include "fail.hpp"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using progress_clock = std::chrono::steady_clock;

bool stderr_is_terminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

bool enabled = false;
bool started = false;
bool line_open = false;  // a count is on the terminal's line, not yet ended
progress_clock::time_point run_start;
progress_clock::time_point last_shown;
const char* current_what = "";
std::size_t current_total = 0;
std::size_t current_done = 0;

void print_count() {
    std::fprintf(stderr, "\r%s %zu/%zu", current_what, current_done, current_total);
    std::fflush(stderr);
    line_open = true;
}

/// A message of `fail` goes to the start of a line of its own.
void close_line_on_failure() {
    if (line_open) std::fputc('\n', stderr);
    line_open = false;
}

}  // namespace

void start_progress(const char* what, std::size_t total) {
    if (!started) {
        started = true;
        enabled = stderr_is_terminal();
        run_start = progress_clock::now();
        // Registered once, and only when counts can be shown, so that a failure message written
        // while a count sits on the line starts on a fresh line.
        if (enabled) add_fail_cleanup(close_line_on_failure);
    }
    current_what = what;
    current_total = total;
    current_done = 0;
}

void show_progress(std::size_t done) {
    current_done = done;
    if (!enabled) return;
    const progress_clock::time_point now = progress_clock::now();
    if (now - run_start < std::chrono::seconds(1)) return;
    // The first print after the one-second mark is never held back, because line_open is still
    // false then.
    if (line_open && now - last_shown < std::chrono::milliseconds(200)) return;
    last_shown = now;
    print_count();
}

void end_progress() {
    if (!line_open) return;
    print_count();
    std::fputc('\n', stderr);
    line_open = false;
}
