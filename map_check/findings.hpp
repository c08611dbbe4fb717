#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "problems.hpp"

// What map_check found: per file a summary line and the findings, each naming the file, the
// entry and what is wrong. Errors are what a program of the map refuses, warnings what it
// accepts but what is likely not meant (a bridge that cuts nothing, an output older than its
// inputs).

enum class severity { error, warning };

struct finding {
    std::string file;
    /// The entry the finding is about ("road 3", "sector row 2, column 5", "path 4"), empty
    /// for the file as a whole.
    std::string entry;
    severity level;
    /// In the words of the program that refuses, which name the file and the entry.
    std::string message;
};

struct file_section {
    std::string file;
    /// What the file holds: its entries, counts, extent. Empty for a file that is not there
    /// but is named by a finding.
    std::string summary;
    std::vector<finding> findings;
};

struct check_report {
    std::vector<file_section> files;
    std::int64_t errors = 0;
    std::int64_t warnings = 0;
};

/// The section of `file`, made at the end when there is none yet.
file_section& section_of(check_report& report, const std::string& file);

/// Sets the summary line of `file`.
void set_summary(check_report& report, const std::string& file, const std::string& summary);

/// Adds a finding; `entry` is taken from the message when not given.
void add_finding(check_report& report, const std::string& file, severity level, const std::string& message,
                 const std::string& entry = std::string());

/// Adds every problem of a reader as an error of `file`.
void add_problem_errors(check_report& report, const std::string& file, const problem_list& problems);

/// The entry a reader's message names: "road 3", "point 2 of path 7", "polygon 4 of sector
/// row 1, column 2", ...; empty when it names none.
std::string entry_of_message(const std::string& message);

/// The text form: per file its summary line and a line per finding ("  error: <message>",
/// with "<file>: " before the message when the message does not begin with the file's
/// name), then the line that counts errors and warnings.
std::string format_text_report(const check_report& report);

/// The same as one JSON document.
std::string format_json_report(const check_report& report);
