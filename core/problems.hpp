#pragma once

#include <string>
#include <vector>

#include "fail.hpp"

// What a reader found wrong with a file, as values: each message names the file and the
// entry in the words a program prints when it refuses that file ("Grand.ROAD: file ends
// inside road 3"). Readers never print and never end the process; the programs turn the
// first problem into `fail`.
//
// A list that does not keep going (every program's) makes a reader return at its first
// problem. A list that keeps going (the map checker's) lets the reader go on wherever the
// file still says where the next entry lies, so that one faulty sector, path or road does
// not hide the next. Either way a reader hands entries to its caller only while the list
// holds no problem, so a caller never sees an entry after a fault.
struct problem_list {
    bool keep_going = false;
    std::vector<std::string> messages;
};

/// An empty list that keeps going.
inline problem_list problems_that_keep_going() {
    problem_list problems;
    problems.keep_going = true;
    return problems;
}

inline bool has_problems(const problem_list& problems) { return !problems.messages.empty(); }

/// True once reading should stop: a problem was found and the list does not keep going.
inline bool should_stop(const problem_list& problems) {
    return !problems.keep_going && has_problems(problems);
}

/// Adds one message, printf-style.
void add_problem(problem_list& problems, const char* format, ...) MAP_PRINTF_FORMAT(2, 3);

/// Ends the run with the first problem's message, when there is one.
void fail_on_problems(const problem_list& problems);

/// Prints `line` and a line feed on standard output: the progress callback of a reader
/// whose steps a program reports.
void print_progress_line(const char* line);
