#pragma once
// The texts the program prints on standard output: usage, help, the usage
// hint, the version and the credits. Each print_ procedure writes the text
// its _text companion builds; a failed write throws an error whose message
// begins "error writing to output file: ".
#include <string>
#include <string_view>
#include <vector>

#include "resource/path_parser.h"
#include "base/result.h"

namespace zelvar::zelvar_main {

inline constexpr std::string_view try_help_text = "Try 'zelvar --help' for more information.";

std::string usage_text();
std::string help_text();
std::string usage_hint_text();
std::string version_text(bool debug);
std::string credits_text();

// One help entry: two blanks, the option column padded to column 30 (at
// least one blank), the first help line; every further line indented to
// column 30.
std::string option_help_text(std::string_view column, const std::vector<std::string_view>& lines);
std::string help_line_text(std::string_view text);

void print_usage();
void print_help();
void print_usage_hint();
void print_version(bool debug);
void print_credits();
void print_option_help(std::string_view column, const std::vector<std::string_view>& lines);
void print_help_line(std::string_view text);

// Writes text to standard output, throwing on failure.
void print_text(std::string_view text);

// ---- the program's entry ----

// Runs the whole program for the argument list (argv[0] first) and gives
// the process exit status.
int main(std::string_view program_name, const std::vector<std::string>& argv);

// The directory of the program's own file, ending in its separator: the
// real location of the running executable when the system tells it, else
// the invoked path without its last component, else ".".
std::string program_directory(std::string_view invoked_path);

// The current directory as a parsed path, or the text to report.
result<path_parser::parsed_path> current_directory();

}  // namespace zelvar::zelvar_main
