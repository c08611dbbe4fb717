#include "problems.hpp"

#include <cstdarg>
#include <cstdio>

void add_problem(problem_list& problems, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);
    problems.messages.push_back(std::move(message));
}

void fail_on_problems(const problem_list& problems) {
    if (has_problems(problems)) fail("%s", problems.messages.front().c_str());
}

void print_progress_line(const char* line) { std::printf("%s\n", line); }
