/*
 * Builds problem messages printf-style into a list and turns the first one into a fatal failure;
 * print_progress_line writes one progress line to standard output.
 */
#include "problems.hpp"

#include <cstdarg>
#include <cstdio>

#include "text_format.hpp"

void add_problem(problem_list& problems, const char* format, ...) {
    std::string message;
    std::va_list args;
    va_start(args, format);
    append_format_list(message, format, args);
    va_end(args);
    problems.messages.push_back(std::move(message));
}

void fail_on_problems(const problem_list& problems) {
    if (has_problems(problems)) fail("%s", problems.messages.front().c_str());
}

void print_progress_line(const char* line) { std::printf("%s\n", line); }
