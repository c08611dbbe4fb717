/*
 * Collects findings for each file into a check_report and renders the report as text or JSON.
 * section_of finds or appends a file's section, so files appear in the order they are first
 * mentioned. add_finding counts errors and warnings and, when no entry is given, takes one from
 * the message with entry_of_message. A file whose summary is empty is shown as absent.
 */
#include "findings.hpp"

#include <nlohmann/json.hpp>
#include <regex>

namespace {

const char* severity_name(severity level) { return level == severity::error ? "error" : "warning"; }

std::string plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Checks whether the message already begins with the file name, so the text report does not repeat
// it. For example, file "ROAD.log" and message "ROAD.log no longer matches ..." match.
bool starts_with_file(const std::string& message, const std::string& file) {
    return message.size() > file.size() && message.compare(0, file.size(), file) == 0 &&
           (message[file.size()] == ':' || message[file.size()] == ' ');
}

}  // namespace

file_section& section_of(check_report& report, const std::string& file) {
    for (file_section& section : report.files) {
        if (section.file == file) return section;
    }
    report.files.push_back({file, std::string(), {}});
    return report.files.back();
}

void set_summary(check_report& report, const std::string& file, const std::string& summary) {
    section_of(report, file).summary = summary;
}

void add_finding(check_report& report, const std::string& file, severity level, const std::string& message,
                 const std::string& entry) {
    section_of(report, file)
        .findings.push_back({file, entry.empty() ? entry_of_message(message) : entry, level, message});
    if (level == severity::error) {
        ++report.errors;
    } else {
        ++report.warnings;
    }
}

void add_problem_errors(check_report& report, const std::string& file, const problem_list& problems) {
    // Every problem message becomes one error, with its entry taken from the message.
    for (const std::string& message : problems.messages) add_finding(report, file, severity::error, message);
}

std::string entry_of_message(const std::string& message) {
    // The most particular first: a point of a path before the path.
    static const std::regex patterns[] = {
        std::regex(R"(point \d+ of (path|road) \d+)"),
        std::regex(R"(link \d+ of road node \d+)"),
        std::regex(R"(polygon \d+ of sector row \d+, column \d+)"),
        std::regex(R"(sector (at )?row -?\d+, column -?\d+)"),
        std::regex(R"(road node \d+)"),
        std::regex(R"(node position \d+)"),
        std::regex(R"(the outline of road \d+)"),
        std::regex(R"((road|bridge|path|outline|marker|node|sector) \d+)"),
        std::regex(R"(the [xz] value)"),
    };
    std::smatch match;
    for (const std::regex& pattern : patterns) {
        if (std::regex_search(message, match, pattern)) {
            std::string entry = match.str();
            // "the outline of road 4" gives "road 4", "the x value" gives "x value", and "sector
            // at row 2, column 5" gives "sector row 2, column 5".
            if (entry.rfind("the outline of ", 0) == 0) entry = entry.substr(15);
            if (entry.rfind("the ", 0) == 0) entry = entry.substr(4);
            if (entry.rfind("sector at row", 0) == 0) entry = "sector row" + entry.substr(13);
            return entry;
        }
    }
    return std::string();
}

std::string format_text_report(const check_report& report) {
    std::string text;
    for (const file_section& section : report.files) {
        text += section.file;
        // An empty summary is what marks a file as absent, in this report and in the JSON one.
        text += section.summary.empty() ? std::string(" absent") : ": " + section.summary;
        text += '\n';
        for (const finding& item : section.findings) {
            text += "  ";
            text += severity_name(item.level);
            text += ": ";
            if (!starts_with_file(item.message, item.file)) text += item.file + ": ";
            text += item.message;
            text += '\n';
        }
    }
    // For example, 1 error and 3 warnings give "1 error, 3 warnings".
    text += plural(report.errors, "error", "errors") + ", " + plural(report.warnings, "warning", "warnings") +
            "\n";
    return text;
}

std::string format_json_report(const check_report& report) {
    // ordered_json keeps keys in insertion order, so the output's field order is fixed.
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    nlohmann::ordered_json findings = nlohmann::ordered_json::array();
    for (const file_section& section : report.files) {
        files.push_back(
            {{"file", section.file}, {"present", !section.summary.empty()}, {"summary", section.summary}});
        for (const finding& item : section.findings) {
            findings.push_back({{"file", item.file},
                                {"entry", item.entry},
                                {"severity", severity_name(item.level)},
                                {"message", item.message}});
        }
    }
    nlohmann::ordered_json document = {
        {"files", files}, {"findings", findings}, {"errors", report.errors}, {"warnings", report.warnings}};
    // Invalid UTF-8 in a message (a file name) is replaced rather than refused.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
